// A long list drawn in goes: its first items with the screen, then more a go per task after the
// frame that shows them, until all are drawn; and work held back until the first frame is shown.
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

/**
 * False until the frame that first shows the caller has been drawn and the page has a moment to
 * spare (or has waited `most` ms for one), true from then on.
 */
export function useShownAndIdle(most = 300): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    if (ready) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let idle: number | undefined;
    const done = () => setReady(true);
    const frame = requestAnimationFrame(
      () =>
        (timer = setTimeout(() => {
          if (typeof requestIdleCallback === "function") idle = requestIdleCallback(done, { timeout: most });
          else done();
        }, 0)),
    );
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      if (idle !== undefined) cancelIdleCallback(idle);
    };
  }, [ready, most]);
  return ready;
}
