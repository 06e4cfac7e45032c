// The block the caret is in, for the page; its scene, for the breadcrumbs, the cards and the
// details panel. Typing moves the caret along its block: the app re-renders only when it changes
// block, and the scene follows the newest script (a block turned into a heading, one put above).
import { useCallback, useMemo, useRef, useState } from "react";
import type { Block } from "../model";
import type { CaretPosition } from "./editorCommand";
import { sceneIdOf } from "./layout";
import type { ProjectParts } from "./projectFile";

/** `hear` hears of every caret move. */
export function useCaretBlock(parts: { readonly current: ProjectParts }, blocks: readonly Block[], hear: (caret: CaretPosition | null) => void) {
  const [caretBlock, setCaretBlock] = useState<string | null>(null);
  const caretBlockRef = useRef<string | null>(null);
  const caretScene = useMemo(
    () => (caretBlock === null ? null : sceneIdOf(parts.current.document.blocks, caretBlock)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [caretBlock, blocks],
  );
  const caretSceneRef = useRef(caretScene);
  caretSceneRef.current = caretScene;
  const hearRef = useRef(hear);
  hearRef.current = hear;
  const onCaret = useCallback((caret: CaretPosition | null) => {
    hearRef.current(caret);
    const block = caret?.blockId ?? null;
    if (block === caretBlockRef.current) return;
    caretBlockRef.current = block;
    setCaretBlock(block);
  }, []);
  return { caretBlock, caretScene, caretSceneRef, onCaret };
}
