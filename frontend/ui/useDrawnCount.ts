// A long list drawn in goes: its first items with the screen, then more a go per task after the
// frame that shows them, until all are drawn.
import { useEffect, useState } from "react";

/** How many of `total` items to draw now: `first` at once, then `perGo` more after each frame. */
export function useDrawnCount(total: number, first: number, perGo: number): number {
  const [drawn, setDrawn] = useState(first);
  useEffect(() => {
    if (drawn >= total) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => (timer = setTimeout(() => setDrawn((n) => n + perGo), 0)));
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [drawn, total, perGo]);
  return drawn;
}

/** False until the frame that first shows the caller has been drawn, true from then on. */
export function useFirstFrameShown(): boolean {
  return useDrawnCount(1, 0, 1) > 0;
}
