// The script's checks and page starts, worked out from a deferred copy so typing never waits.
import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { paginate, type Pagination, type ScriptDocument } from "../model";
import { autoFixableCount, runChecks, type Issue } from "../script-logic/checks";

/** The page label of every block that starts a page, by block id. */
export function pageStartLabels(pagination: Pagination): Record<string, string> {
  const starts: Record<string, string> = Object.create(null);
  for (const page of pagination.pages) {
    for (const line of page.lines) {
      const id = line.blockId;
      if (id !== undefined && pagination.blockPage.get(id) === page.index) {
        starts[id] = page.label;
        break;
      }
    }
  }
  return starts;
}

export function issuesByBlock(issues: readonly Issue[]): Record<string, Issue[]> {
  const grouped: Record<string, Issue[]> = Object.create(null);
  for (const issue of issues) {
    if (issue.blockId === undefined) continue;
    (grouped[issue.blockId] ??= []).push(issue);
  }
  return grouped;
}

export interface ScriptChecks {
  /** The document checked and paginated. */
  doc: ScriptDocument;
  pagination: Pagination;
  issues: Issue[];
  issuesByBlock: Record<string, Issue[]>;
  pageStarts: Record<string, string>;
  fixable: number;
}

export function scriptChecks(doc: ScriptDocument): ScriptChecks {
  const pagination = paginate(doc);
  const issues = runChecks(doc, { pagination });
  return {
    doc,
    pagination,
    issues,
    issuesByBlock: issuesByBlock(issues),
    pageStarts: pageStartLabels(pagination),
    fixable: autoFixableCount(issues),
  };
}

/** The value once it has stayed the same for `ms`: a burst of typing is worked on once, after it. */
export function useSettled<T>(value: T, ms: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    if (value === settled) return;
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, settled, ms]);
  return settled;
}

export const checksDelayMs = 250;

/** Checks and page starts of a deferred copy of the document, worked out when typing pauses. */
export function useScriptChecks(doc: ScriptDocument): ScriptChecks {
  const deferred = useDeferredValue(useSettled(doc, checksDelayMs));
  return useMemo(() => scriptChecks(deferred), [deferred]);
}
