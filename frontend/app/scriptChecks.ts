// The script's checks and page starts, worked out from a deferred copy so typing never waits.
import { useDeferredValue, useMemo } from "react";
import { paginate, type Pagination, type ScriptDocument } from "../model";
import { autoFixableCount, runChecks, type Issue } from "../editor/checks";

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
    pagination,
    issues,
    issuesByBlock: issuesByBlock(issues),
    pageStarts: pageStartLabels(pagination),
    fixable: autoFixableCount(issues),
  };
}

/** Checks and page starts of a deferred copy of the document. */
export function useScriptChecks(doc: ScriptDocument): ScriptChecks {
  const deferred = useDeferredValue(doc);
  return useMemo(() => scriptChecks(deferred), [deferred]);
}
