// The script's checks and page starts, worked out from a deferred copy so typing never waits.
import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { paginated, type Pagination, type ScriptDocument } from "../model";
import { autoFixableCount, runChecks, type Issue } from "../script-logic/checks";
import { afterNextFrame, type ProjectStore } from "./projectStore";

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
  /** True for the first frame's stand-in: the page is drawn before its document is checked. */
  pending: boolean;
}

export function scriptChecks(doc: ScriptDocument): ScriptChecks {
  const pagination = paginated(doc);
  const issues = runChecks(doc, { pagination });
  return {
    doc,
    pagination,
    issues,
    issuesByBlock: issuesByBlock(issues),
    pageStarts: pageStartLabels(pagination),
    fixable: autoFixableCount(issues),
    pending: false,
  };
}

/** What the first frame shows of the checks: none yet, of the document without its blocks. */
export function uncheckedScript(doc: ScriptDocument): ScriptChecks {
  return { ...scriptChecks({ ...doc, blocks: [] }), pending: true };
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

/**
 * The project's document once it has stayed the same for `ms`, as the store's listeners hear of
 * each change: the screens hear of typing only when it pauses, so a render in the middle of a burst
 * sees a newer document than the last one told, and cannot tell by itself whether it has settled.
 */
export function useSettledDocument(store: ProjectStore, ms: number): ScriptDocument {
  const [settled, setSettled] = useState(() => store.get().document);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let live = true;
    const settle = () => {
      if (live) setSettled(store.get().document);
    };
    settle();
    // after the frame that shows the change too: a project just opened is drawn before it is checked
    const stop = store.listen((names) => {
      if (!names.includes("document")) return;
      clearTimeout(timer);
      timer = setTimeout(() => afterNextFrame(settle), ms);
    });
    return () => {
      stop();
      clearTimeout(timer);
      live = false;
    };
  }, [store, ms]);
  return settled;
}

// Paginating and checking a long script takes longer than the rest of the first frame: the first
// check is worked out once that frame is painted, as after a project is opened.
const useChecksOf = (settled: ScriptDocument): ScriptChecks => {
  const deferred = useDeferredValue(settled);
  const [painted, setPainted] = useState(false);
  useEffect(() => afterNextFrame(() => setPainted(true)), []);
  return useMemo(() => (painted ? scriptChecks(deferred) : uncheckedScript(deferred)), [deferred, painted]);
};

/** Checks and page starts of a deferred copy of the document, worked out when typing pauses. */
export const useScriptChecks = (doc: ScriptDocument): ScriptChecks => useChecksOf(useSettled(doc, checksDelayMs));

/** The same for the project's document, heard from its store. */
export const useProjectChecks = (store: ProjectStore): ScriptChecks => useChecksOf(useSettledDocument(store, checksDelayMs));
