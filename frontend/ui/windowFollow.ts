// Long lists that draw only what is near the window: the window's margin, the search for the first
// item past an edge, and the events that move the window.
import { useEffect, type RefObject } from "react";

/** Drawn beyond each edge of the window, in pixels. */
export const margin = 480;

/** The first of `count` items whose test holds, all later ones holding too; `count` when none does. */
export function firstWhere(count: number, holds: (i: number) => boolean): number {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (holds(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/** The span of `items`, laid out top to bottom, that meets the window and its margin: [from, to). */
export function spanInWindow(items: ArrayLike<Element>): { from: number; to: number } {
  const top = -margin;
  const bottom = window.innerHeight + margin;
  const from = firstWhere(items.length, (i) => items[i].getBoundingClientRect().bottom >= top);
  const to = firstWhere(items.length, (i) => items[i].getBoundingClientRect().top > bottom);
  return { from, to };
}

/**
 * Calls `measure` on every scroll of the page or of a box around `list`, and on every resize; the
 * browser sends scroll events once a frame.
 */
export function useWindowFollow(list: RefObject<Element | null>, measure: () => void) {
  useEffect(() => {
    const scrolled = (e: Event) => {
      // A field scrolling its own text moves no row.
      if (e.target instanceof Element && !e.target.contains(list.current)) return;
      measure();
    };
    document.addEventListener("scroll", scrolled, { capture: true, passive: true });
    window.addEventListener("resize", measure);
    return () => {
      document.removeEventListener("scroll", scrolled, { capture: true });
      window.removeEventListener("resize", measure);
    };
  }, [list, measure]);
}
