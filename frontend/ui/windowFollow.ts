// Long lists that draw only what is near the window: the window's margin, the search for the first
// item past an edge, and the events that move the window.
import { useCallback, useEffect, useRef, useState, type FocusEvent, type KeyboardEvent, type RefObject } from "react";
import { flushSync } from "react-dom";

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

/** The part of the window, top and bottom, that a box scrolled in `scroller` shows (the whole window without one). */
export function viewThrough(scroller: Element | null): { top: number; bottom: number } {
  const box = scroller?.getBoundingClientRect();
  return { top: Math.max(0, box?.top ?? 0), bottom: Math.min(window.innerHeight, box?.bottom ?? Infinity) };
}

/** The nearest box around `el` that scrolls it, if any. */
export function scrollerOf(el: Element): Element | null {
  for (let box = el.parentElement; box && box !== document.body && box !== document.documentElement; box = box.parentElement) {
    if (/auto|scroll|hidden/.test(getComputedStyle(box).overflowY)) return box;
  }
  return null;
}

/**
 * The span of `items`, laid out top to bottom, that meets the view (the window by default) and
 * `around` pixels beyond it: [from, to).
 */
export function spanInWindow(items: ArrayLike<Element>, around = margin, view = { top: 0, bottom: window.innerHeight }): { from: number; to: number } {
  const top = view.top - around;
  const bottom = view.bottom + around;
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

/**
 * Keeps the height of each drawn item (not a stand-in, `data-stub`) in [from, to) of `items` under
 * its key, for the stand-in that takes its place once it leaves; answers the heights it kept.
 */
export function keepDrawnHeights(items: ArrayLike<Element>, from: number, to: number, keyOf: (i: number) => string | undefined, heights: Map<string, number>): number[] {
  const kept: number[] = [];
  for (let i = from; i < to && i < items.length; i++) {
    const item = items[i] as HTMLElement;
    const key = item.dataset.stub ? undefined : keyOf(i);
    if (key === undefined) continue;
    const height = item.getBoundingClientRect().height;
    heights.set(key, height);
    kept.push(height);
  }
  return kept;
}

/** The items drawn of a long list, [from, to), and the heights drawn items had, by key. */
export interface DrawnSpan {
  from: number;
  to: number;
  heights: ReadonlyMap<string, number>;
}

/**
 * The span of a list's items (the first `count` children of `list`) that meets the window, followed
 * as the page scrolls and as the list's height changes; the first `first` before their places are
 * known. A drawn item's height is kept under `keyOf(i)` for the stand-in that takes its place
 * once it leaves.
 */
export function useDrawnSpan(list: RefObject<HTMLElement | null>, count: number, first: number, keyOf: (i: number) => string): DrawnSpan {
  const [span, setSpan] = useState({ from: 0, to: first });
  const heights = useRef(new Map<string, number>());
  const latest = useRef({ keyOf, count });
  latest.current = { keyOf, count };
  const measure = useCallback(() => {
    const el = list.current;
    if (!el || !el.isConnected || !el.children.length || el.getBoundingClientRect().height === 0) return;
    const items = el.children;
    const { from, to } = spanInWindow(items);
    const { keyOf: key, count: n } = latest.current;
    keepDrawnHeights(items, from, Math.min(to, n), key, heights.current);
    setSpan((s) => (s.from === from && s.to === to ? s : { from, to }));
  }, [list]);
  useWindowFollow(list, measure);
  // The window is taken from where the items are once the browser has laid them out for the first
  // frame, which shows the first `first` as they are, and again whenever the list's height changes
  // (items come or go): measuring forces no layout of its own.
  const listed = count > 0;
  useEffect(() => {
    const el = list.current;
    if (!el) return;
    if (typeof ResizeObserver !== "function") return void measure();
    const sized = new ResizeObserver(measure);
    sized.observe(el);
    return () => sized.disconnect();
  }, [list, measure, listed]);
  return { from: span.from, to: span.to, heights: heights.current };
}

/**
 * The item of a long list holding focus and the one Tab is about to reach, so both stay drawn: the
 * list's items carry their keys in `data-<attribute>`, stand-ins `data-stub`. The handlers go on the
 * list's element.
 */
export function useHeldItems(attribute: string) {
  const [focused, setFocused] = useState<string | null>(null);
  const [next, setNext] = useState<string | null>(null);
  const itemOf = (list: Element, node: EventTarget | null): HTMLElement | null => {
    const item = node instanceof Element ? node.closest<HTMLElement>(`[data-${attribute}]`) : null;
    return item?.parentElement === list ? item : null;
  };
  const handlers = {
    onFocus: (e: FocusEvent<HTMLElement>) => {
      const item = itemOf(e.currentTarget, e.target);
      if (item) setFocused(item.dataset[attribute] ?? null);
      setNext(null);
    },
    onBlur: (e: FocusEvent<HTMLElement>) => {
      if (e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget)) return;
      setFocused(null);
      setNext(null);
    },
    // Tab from an item at the window's edge draws the one beyond first, so focus goes on into it.
    onKeyDown: (e: KeyboardEvent<HTMLElement>) => {
      if (e.key !== "Tab" || e.altKey || e.ctrlKey || e.metaKey) return;
      const item = itemOf(e.currentTarget, e.target);
      const beyond = e.shiftKey ? item?.previousElementSibling : item?.nextElementSibling;
      if (beyond instanceof HTMLElement && beyond.dataset.stub) flushSync(() => setNext(beyond.dataset[attribute] ?? null));
    },
  };
  return { held: (key: string) => key === focused || key === next, handlers };
}
