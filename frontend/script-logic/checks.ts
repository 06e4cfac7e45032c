// Running the script checks, sorting their findings, and applying their fixes.
import { applyEdits, getFormat, paginated, type Pagination, type ScriptDocument } from "../model";
import { checkRules } from "./checkRules";
import { severityOrder, type CheckContext, type CheckRule, type Issue, type IssueFix } from "./checkIssue";

export * from "./checkIssue";

export interface RunChecksOptions {
  pagination?: Pagination;
  skip?: readonly string[];
  rules?: readonly CheckRule[];
}

const fallbackFormat = getFormat("feature")!;

function checkContext(doc: ScriptDocument, given?: Pagination): CheckContext {
  let pagination = given;
  return {
    doc,
    format: getFormat(doc.format) ?? fallbackFormat,
    pagination: () => (pagination ??= paginated(doc)),
  };
}

/** The findings of the rules that apply to the document's format, sorted by block, then severity. */
export function runChecks(doc: ScriptDocument, options: RunChecksOptions = {}): Issue[] {
  const ctx = checkContext(doc, options.pagination);
  const skipped = new Set([...(ctx.format.disabledRules ?? []), ...(options.skip ?? [])]);
  const found: Issue[] = [];
  for (const rule of options.rules ?? checkRules) {
    if (skipped.has(rule.id)) continue;
    if (rule.appliesTo !== "all" && rule.appliesTo !== ctx.format.kind) continue;
    for (const issue of rule.check(ctx)) found.push(issue);
  }
  const position = new Map<string, number>();
  doc.blocks.forEach((b, i) => {
    if (!position.has(b.id)) position.set(b.id, i);
  });
  const keyed = found.map((issue, order) => ({
    issue,
    order,
    at: issue.blockId === undefined ? -1 : (position.get(issue.blockId) ?? 0),
  }));
  keyed.sort((a, b) => a.at - b.at || severityOrder[a.issue.severity] - severityOrder[b.issue.severity] || a.order - b.order);
  return keyed.map((k) => k.issue);
}

export function applyFix(doc: ScriptDocument, fix: IssueFix): ScriptDocument {
  return applyEdits(doc, fix.edits);
}

/** True for a finding auto-fix may apply: not a suggestion, and exactly one fix, not a review fix. */
export function isAutoFixable(issue: Issue): boolean {
  return issue.severity !== "suggestion" && issue.fixes.length === 1 && !issue.fixes[0].review;
}

/** The findings the fix-all command would take on, counted as its menu item shows them. */
export function autoFixableCount(issues: readonly Issue[]): number {
  let n = 0;
  for (const issue of issues) if (isAutoFixable(issue)) n++;
  return n;
}

const fixRules = (): CheckRule[] => checkRules.filter((r) => !r.suggestsOnly);

/** Applies the safe fixes one at a time, re-checking after each, until none is left or `max` were applied. */
export function autoFixIssues(
  doc: ScriptDocument,
  max = 500,
  rules: readonly CheckRule[] = fixRules(),
): { doc: ScriptDocument; fixed: Issue[] } {
  const done = new Set<string>();
  const fixed: Issue[] = [];
  let current = doc;
  while (fixed.length < max) {
    const next = runChecks(current, { rules }).find(
      (issue) => isAutoFixable(issue) && !done.has(`${issue.ruleId}\n${issue.blockId ?? ""}`),
    );
    if (!next) break;
    done.add(`${next.ruleId}\n${next.blockId ?? ""}`);
    current = applyFix(current, next.fixes[0]);
    fixed.push(next);
  }
  return { doc: current, fixed };
}

/**
 * The fix as it stands on the newest document: the same rule must still find the same block and
 * offer a fix with the same label. A finding made on an older copy is never applied as it was,
 * so later typing in that block is not overwritten. Null when the finding is gone.
 */
export function currentFix(doc: ScriptDocument, issue: Issue, label: string, pagination?: Pagination): IssueFix | null {
  const rule = checkRules.find((r) => r.id === issue.ruleId);
  if (!rule) return null;
  const found = runChecks(doc, { rules: [rule], pagination });
  for (const again of found) {
    if (again.blockId !== issue.blockId) continue;
    const fix = again.fixes.find((f) => f.label === label);
    if (fix) return fix;
  }
  return null;
}

/** Applies a fix chosen on an older copy to the newest document, or returns it unchanged when the finding is gone. */
export function applyCurrentFix(doc: ScriptDocument, issue: Issue, fix: IssueFix): ScriptDocument {
  const now = currentFix(doc, issue, fix.label);
  return now ? applyFix(doc, now) : doc;
}
