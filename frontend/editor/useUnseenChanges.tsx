// Co-writers' changes not yet seen: their count for the bar above the page, and the bar itself.
import { TextSelection, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { useCallback, useRef, useState, type ReactNode, type RefObject } from "react";
import { revealPage } from "./editorView";
import { markFromOutside } from "./transactionMeta";
import { unseenChanges, unseenKey, unseenMarksOf, type UnseenChange } from "./unseen";
import { UnseenBar } from "./UnseenBar";

export function useUnseenChanges(viewRef: RefObject<EditorView | null>): {
  /** Takes in the view's newest state after each update. */
  noteUnseen(state: EditorState, docChanged: boolean): void;
  unseenBar: ReactNode;
} {
  const [changes, setChanges] = useState<UnseenChange[]>([]);
  const unseenRef = useRef<unknown>(null);
  const changesTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const noteUnseen = useCallback(
    (state: EditorState, docChanged: boolean) => {
      // The bar's count is worked out once typing pauses: thousands of marks map on every key.
      const unseen = unseenMarksOf(state);
      if (unseen === unseenRef.current) return;
      const first = unseenRef.current === null;
      unseenRef.current = unseen;
      if (changesTimer.current !== null) clearTimeout(changesTimer.current);
      const count = () => {
        changesTimer.current = null;
        const now = viewRef.current?.state ?? state;
        setChanges(unseenChanges(unseenMarksOf(now), now.doc));
      };
      if (first || !docChanged) count();
      else changesTimer.current = setTimeout(count, 150);
    },
    [viewRef],
  );

  const unseenBar = changes.length > 0 && (
    <UnseenBar
      changes={changes}
      current={() => (viewRef.current ? unseenChanges(unseenMarksOf(viewRef.current.state), viewRef.current.state.doc) : changes)}
      onSelect={(change) => {
        const view = viewRef.current;
        if (!view) return;
        revealPage(view);
        view.dispatch(markFromOutside(view.state.tr.setSelection(TextSelection.create(view.state.doc, change.from, change.to)).scrollIntoView()));
      }}
      onSeen={(range) => {
        const view = viewRef.current;
        if (view) view.dispatch(markFromOutside(view.state.tr.setMeta(unseenKey, { seen: range })));
      }}
      selection={() => viewRef.current?.state.selection ?? null}
    />
  );
  return { noteUnseen, unseenBar };
}
