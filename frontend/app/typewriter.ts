// Typewriter scrolling: after each input in the workspace the caret line is brought back to the
// workspace's vertical middle.
import { prefersReducedMotion } from "./usePrefs";

/** How far the caret may drift from the middle before the workspace scrolls. */
export const typewriterBand = 8;

/** The scroll that puts `caret` on `middle`, or 0 inside the band. */
export function typewriterScroll(caret: number, middle: number): number {
  const delta = caret - middle;
  return Math.abs(delta) > typewriterBand ? delta : 0;
}

interface CaretPlace {
  /** The selection's rectangle, when there is one. */
  selection: { top: number; height: number } | null;
  /** The top of the caret's block, or of the input's target. */
  blockTop: number;
  /** The bottom of the input's target. */
  targetBottom: number;
  editable: boolean;
}

/** The caret line's vertical middle in window coordinates. */
export function caretMiddle({ selection, blockTop, targetBottom, editable }: CaretPlace): number {
  if (!editable) return targetBottom - 12;
  if (selection !== null && selection.height > 0) return selection.top + selection.height / 2;
  return blockTop + 8;
}

function selectionRect(): { top: number; height: number } | null {
  const sel = globalThis.getSelection?.();
  if (!sel || sel.rangeCount === 0) return null;
  const r = sel.getRangeAt(0).getBoundingClientRect();
  return { top: r.top, height: r.height };
}

/** Scrolls the workspace holding the input's target so the caret line sits in its middle. */
export function keepCaretCentred(target: Element, workspace: Element): void {
  const editable = target instanceof HTMLElement && target.isContentEditable && !(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement);
  const block = target.closest("[data-block]") ?? target;
  const place: CaretPlace = {
    selection: editable ? selectionRect() : null,
    blockTop: block.getBoundingClientRect().top,
    targetBottom: target.getBoundingClientRect().bottom,
    editable,
  };
  // With a caret inside a block, its own block is the one to measure.
  if (editable) {
    const node = globalThis.getSelection?.()?.focusNode;
    const own = (node instanceof Element ? node : node?.parentElement)?.closest("[data-block]");
    if (own) place.blockTop = own.getBoundingClientRect().top;
  }
  const area = workspace.getBoundingClientRect();
  const by = typewriterScroll(caretMiddle(place), area.top + area.height / 2);
  if (by !== 0) workspace.scrollBy({ top: by, behavior: prefersReducedMotion() ? "auto" : "smooth" });
}
