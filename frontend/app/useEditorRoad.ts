// The roads by which the script editor's documents reach the project store.
import { useCallback, useRef } from "react";
import type { ScriptDocument } from "../model";
import type { ProjectStore } from "./projectStore";

export function useEditorRoad(store: ProjectStore) {
  // Documents that came by the editor road: the only ones whose new words the writing log counts,
  // once (undo and redo bring back the same records).
  const typedDocs = useRef(new WeakSet<ScriptDocument>()).current;
  const onEditorChange = useCallback((next: ScriptDocument) => void typedDocs.add(store.edit(next)), [store, typedDocs]);
  // The script editor's own typing, which it already shows: the screens hear of it once it pauses.
  const onTyped = useCallback(
    (next: ScriptDocument) => {
      const recorded = store.edit(next, true);
      typedDocs.add(recorded);
      return recorded;
    },
    [store, typedDocs],
  );
  return { typedDocs, onEditorChange, onTyped };
}
