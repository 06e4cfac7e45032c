// The records of the script checks: rules, their findings and the fixes they offer.
import type { Block, Edit, Pagination, ScriptDocument, ScriptFormat } from "../model";

export type Severity = "error" | "warning" | "suggestion";
export type RuleScope = "screen" | "prose" | "av" | "all";

export const severityOrder: Readonly<Record<Severity, number>> = { error: 0, warning: 1, suggestion: 2 };

export interface IssueFix {
  label: string;
  edits: Edit[];
  review?: boolean;
}

export interface Issue {
  ruleId: string;
  severity: Severity;
  message: string;
  blockId?: string;
  fixes: IssueFix[];
}

export interface CheckContext {
  doc: ScriptDocument;
  format: ScriptFormat;
  /** Paginates the document on first use, then returns the same result. */
  pagination: () => Pagination;
}

export interface CheckRule {
  id: string;
  appliesTo: RuleScope;
  severity: Severity;
  description: string;
  check: (ctx: CheckContext) => Issue[];
  /** Set on rules whose findings are all suggestions: auto-fix need not run them. */
  suggestsOnly?: boolean;
}

export function makeIssue(
  rule: Pick<CheckRule, "id" | "severity">,
  block: Block | null | undefined,
  message: string,
  fixes: IssueFix[] = [],
  severity: Severity = rule.severity,
): Issue {
  const issue: Issue = { ruleId: rule.id, severity, message, fixes };
  if (block) issue.blockId = block.id;
  return issue;
}

