// The editor's find bar: its state, the matches of the current document (worked out once per
// document and bar), stepping through them, replacing one or all.
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { useCallback, useRef, useState, type RefObject } from "react";
import { DocumentError, replaceAllMatches, type ScriptDocument } from "../model";
import { sendNotice } from "../app/editorCommand";
import { blocksOfEditorDoc } from "./conversion";
import { closedFind, findHits, replaceNotice, stepMatch, type FindBarState, type FindHits } from "./findState";
import { revealPage } from "./editorView";

export function useEditorFind(
  viewRef: RefObject<EditorView | null>,
  currentDoc: () => ScriptDocument,
  commit: (doc: ScriptDocument) => void,
) {
  const [find, setFind] = useState<FindBarState>(closedFind);
  const findRef = useRef(find);
  findRef.current = find;
  const [findFocus, setFindFocus] = useState(0);
  const hitsRef = useRef<{ doc: unknown; find: FindBarState; found: FindHits } | null>(null);
  const latest = useRef({ currentDoc, commit });
  latest.current = { currentDoc, commit };

  /** The matches for the current document and bar, computed once per pair. */
  const currentHits = useCallback((): FindHits => {
    const view = viewRef.current;
    const state = findRef.current;
    if (!view) return { hits: [], capped: false };
    const memo = hitsRef.current;
    if (memo && memo.doc === view.state.doc && memo.find === state) return memo.found;
    const found = findHits(view.state.doc, state);
    hitsRef.current = { doc: view.state.doc, find: state, found };
    return found;
  }, []);

  const selectedText = useCallback((): string => {
    const view = viewRef.current;
    if (!view || view.state.selection.empty) return "";
    const { from, to } = view.state.selection;
    return view.state.doc.textBetween(from, to, " ").slice(0, 200);
  }, []);

  const stepFind = useCallback(
    (back: boolean) => {
      const view = viewRef.current;
      if (!view) return;
      const { from, to } = view.state.selection;
      const hit = stepMatch(currentHits().hits, { from, to }, back);
      if (!hit) return;
      view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, hit.from, hit.to)));
      revealPage(view);
      const dom = view.domAtPos(hit.from).node;
      const el = dom instanceof HTMLElement ? dom : dom.parentElement;
      el?.scrollIntoView?.({ block: "center" });
    },
    [currentHits],
  );

  const replaceOne = useCallback(() => {
    const view = viewRef.current;
    if (!view) return;
    const { from, to } = view.state.selection;
    if (currentHits().hits.some((h) => h.from === from && h.to === to)) {
      const text = findRef.current.with;
      view.dispatch(text === "" ? view.state.tr.delete(from, to) : view.state.tr.insertText(text, from, to));
    }
    stepFind(false);
  }, [currentHits, stepFind]);

  const replaceAll = useCallback(() => {
    const view = viewRef.current;
    if (!view) return;
    const state = findRef.current;
    const base: ScriptDocument = { ...latest.current.currentDoc(), blocks: blocksOfEditorDoc(view.state.doc) };
    let result: { doc: ScriptDocument; count: number };
    try {
      result = replaceAllMatches(base, state.query, state.with, { matchCase: state.matchCase, wholeWord: state.wholeWord });
    } catch (e) {
      if (e instanceof DocumentError) {
        sendNotice(e.message);
        return;
      }
      throw e;
    }
    if (result.doc !== base) latest.current.commit(result.doc);
    sendNotice(replaceNotice(result.count));
  }, []);

  const closeFind = useCallback(() => {
    setFind((f) => ({ ...f, open: false }));
    viewRef.current?.focus();
  }, []);

  /** Opens the bar (with replacing when asked), seeded with the selection when it has no query yet. */
  const openFind = useCallback((replace: boolean) => {
    const text = selectedText();
    setFind((f) => ({ ...f, open: true, replace: replace || (f.open && f.replace), query: f.query === "" && text !== "" ? text : f.query }));
    setFindFocus((n) => n + 1);
  }, [selectedText]);

  const findSelection = useCallback(() => {
    const text = selectedText();
    setFind((f) => ({ ...f, open: true, query: text !== "" ? text : f.query }));
  }, [selectedText]);

  return { find, findRef, setFind, findFocus, currentHits, stepFind, replaceOne, replaceAll, closeFind, openFind, findSelection };
}
