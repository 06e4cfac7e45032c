// Whether an element has come near the view once; it stays true after. One observer watches every
// element, so a board of hundreds of panels costs one intersection pass a frame.
import { useEffect, useState, type RefObject } from "react";

const waiting = new Map<Element, () => void>();
let watcher: IntersectionObserver | null = null;

function watch(el: Element, seen: () => void): () => void {
  watcher ??= new IntersectionObserver(
    (entries) => {
      for (const e of entries) {
        if (!e.isIntersecting) continue;
        waiting.get(e.target)?.();
        waiting.delete(e.target);
        watcher?.unobserve(e.target);
      }
    },
    { rootMargin: "400px" },
  );
  waiting.set(el, seen);
  watcher.observe(el);
  return () => {
    waiting.delete(el);
    watcher?.unobserve(el);
  };
}

export function useVisible(ref: RefObject<Element | null>): boolean {
  const [seen, setSeen] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (seen || !el) return;
    if (typeof IntersectionObserver === "undefined") return setSeen(true);
    return watch(el, () => setSeen(true));
  }, [ref, seen]);
  return seen;
}
