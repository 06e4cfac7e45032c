// The guided tour's arithmetic: the spotlight round a step's target, moving between steps past
// hidden targets, and where the card goes.

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface TourStep {
  target?: string;
  title: string;
  body: string;
  keys?: string[];
  before?: () => void;
}

export interface TourChoice {
  label: string;
  run: () => void;
}

export const tourKey = "quillary.tour.done";

/** Whether the tour was finished or skipped; storage that can't be read counts as done. */
export function tourDone(storage?: Pick<Storage, "getItem"> | null): boolean {
  try {
    // Read here, inside the try: with storage blocked, touching the page's storage throws.
    const store = storage === undefined ? (globalThis.localStorage ?? null) : storage;
    return store === null || store.getItem(tourKey) === "1";
  } catch {
    return true;
  }
}

export function markTourDone(storage?: Pick<Storage, "setItem"> | null): void {
  try {
    const store = storage === undefined ? (globalThis.localStorage ?? null) : storage;
    store?.setItem(tourKey, "1");
  } catch {
    // The tour shows again next time; nothing else is lost.
  }
}

/** The box round every non-empty rectangle, grown by 8 px and kept inside the window. */
export function spotlightOf(rects: readonly Rect[], width: number, height: number): Rect | null {
  const seen = rects.filter((r) => r.width > 0 && r.height > 0);
  if (seen.length === 0) return null;
  const left = Math.max(0, Math.min(...seen.map((r) => r.left)) - 8);
  const top = Math.max(0, Math.min(...seen.map((r) => r.top)) - 8);
  const right = Math.min(width, Math.max(...seen.map((r) => r.left + r.width)) + 8);
  const bottom = Math.min(height, Math.max(...seen.map((r) => r.top + r.height)) + 8);
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

/** The rectangle to light up for a selector, or null. */
export function spotlightRect(selector: string): Rect | null {
  let found: Element[];
  try {
    found = [...document.querySelectorAll(selector)];
  } catch {
    return null;
  }
  const rects = found.map((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return spotlightOf(rects, window.innerWidth, window.innerHeight);
}

/**
 * The step after moving by `direction` from `index`: steps whose target shows nothing are passed
 * after their `before` had its chance; the result lies between 0 and the finishing card (steps.length).
 */
export function moveStep(steps: readonly TourStep[], index: number, direction: 1 | -1, rectOf: (selector: string) => Rect | null): number {
  let i = index + direction;
  while (i >= 0 && i < steps.length) {
    const step = steps[i];
    if (step.target === undefined || rectOf(step.target) !== null) break;
    step.before?.();
    if (rectOf(step.target) !== null) break;
    i += direction;
  }
  return Math.min(steps.length, Math.max(0, i));
}

export const cardWidth = 340;
const margin = 16;

/** Where the card goes, beside the spotlight when it fits, else below or above; centred without one. */
export function cardPosition(spot: Rect | null, width: number, height: number, cardHeight = 220): { left: number; top: number } {
  if (spot === null) return { left: Math.max(margin, (width - cardWidth) / 2), top: Math.max(margin, (height - cardHeight) / 2) };
  const clampTop = (t: number) => Math.min(Math.max(t, margin), height - 260);
  const clampLeft = (l: number) => Math.min(Math.max(l, margin), width - 356);
  const right = spot.left + spot.width;
  const bottom = spot.top + spot.height;
  if (right + margin + cardWidth < width - margin) return { left: right + margin, top: clampTop(spot.top) };
  if (spot.left - margin - cardWidth > margin) return { left: spot.left - 356, top: clampTop(spot.top) };
  if (bottom + 240 < height) return { left: clampLeft(spot.left), top: bottom + margin };
  return { left: clampLeft(spot.left), top: Math.max(margin, spot.top - 236) };
}
