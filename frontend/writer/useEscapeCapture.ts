// One Escape closes one thing: a full-window sheet or panel takes the key before anything under it.
import { useEffect, useRef } from "react";

/** Calls `onEscape` for an Escape press while mounted, and keeps the key from everything else. */
export function useEscapeCapture(onEscape: () => void): void {
  const latest = useRef(onEscape);
  latest.current = onEscape;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      e.preventDefault();
      latest.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
