// Changing place: each place opens at the top of the work area, and the script again at the block
// its caret was in when it was left (unless something else already asks for a block).
import { useLayoutEffect, useRef } from "react";
import type { PlaceId } from "../app/places";

export function usePlaceReturn(shown: PlaceId, caretBlock: string | null, setFocusId: (next: (id: string | null) => string | null) => void): void {
  const scriptCaret = useRef<string | null>(null);
  if (shown === "script" && caretBlock !== null) scriptCaret.current = caretBlock;
  const lastShown = useRef(shown);
  useLayoutEffect(() => {
    if (lastShown.current === shown) return;
    lastShown.current = shown;
    document.getElementById("workspace")?.scrollTo?.(0, 0);
    const back = scriptCaret.current;
    if (shown === "script" && back !== null) setFocusId((id) => id ?? back);
  }, [shown, setFocusId]);
}
