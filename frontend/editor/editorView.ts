// Small pieces of the script editor's view: the element bar's state, the caret the browser moved by
// itself, typing a character without the browser's own insertion, and scrolling a block into view.
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import type { BlockType } from "../model";
import { blockPosition } from "./selection";
import { buildAllChunks, buildChunksInGoes, buildChunksThrough, chunksShownFirst } from "./laterChunks";
import { markTyped } from "./transactionMeta";

/** A range of one block's text, as a margin note holds it. */
export interface NoteRange {
  blockId: string;
  start: number;
  end: number;
}

/** A record's own entry for an id (never one inherited from Object). */
export const own = <T,>(record: Readonly<Record<string, T>> | undefined, id: string): T | undefined =>
  record !== undefined && Object.hasOwn(record, id) ? record[id] : undefined;

export interface SpellMenuAt {
  word: string;
  from: number;
  to: number;
  x: number;
  y: number;
}

export interface BarState {
  type: BlockType | null;
  tabType: BlockType | null;
  selection: NoteRange | null;
}

export const noWords: ReadonlySet<string> = new Set();

export const noBar: BarState = { type: null, tabType: null, selection: null };

export function sameBar(a: BarState, b: BarState): boolean {
  return (
    a.type === b.type &&
    a.tabType === b.tabType &&
    a.selection?.blockId === b.selection?.blockId &&
    a.selection?.start === b.selection?.start &&
    a.selection?.end === b.selection?.end
  );
}

/**
 * Reads a caret the browser moved by itself (End, arrows) whose selection change the view has not
 * taken in yet, so that a key pressed right after it acts where the caret is. The view's own
 * observer does the reading, which knows its cursor wrappers and widgets.
 */
export function readDomSelection(view: EditorView): void {
  (view as unknown as { domObserver?: { flush(): void } }).domObserver?.flush();
}

/**
 * Puts a typed character into the document ourselves instead of letting the browser insert it and
 * reading the change back: the browser's own insertion lays out and reads the whole page's text
 * for every key. Composition (input methods) and line breaks keep the browser's road.
 */
export function typeCharacter(view: EditorView, event: KeyboardEvent): boolean {
  if (view.composing || !event.charCode) return false;
  const text = String.fromCodePoint(event.charCode);
  if (/[\r\n]/.test(text)) return false;
  const sel = view.state.selection;
  if (!(sel instanceof TextSelection) || !sel.$from.sameParent(sel.$to)) return false;
  const { from, to } = sel;
  const deflt = () => markTyped(view.state.tr.insertText(text, from, to).scrollIntoView());
  typing.add(view);
  try {
    if (!view.someProp("handleTextInput", (f) => f(view, from, to, text, deflt))) view.dispatch(deflt());
  } finally {
    typing.delete(view);
  }
  return true;
}

/** Views putting a typed character in. */
const typing = new WeakSet<EditorView>();
const afterLayout = new WeakMap<EditorView, ResizeObserver>();

/**
 * The editor's scroll to the caret: nothing when the caret is already in view. For a typed letter
 * the caret is looked at once the engine has laid the frame out, before it paints (an element's
 * first size is told then), as finding it in the key's handler lays the page out there first.
 */
export function scrollToCaret(view: EditorView): boolean {
  if (!typing.has(view) || typeof ResizeObserver === "undefined") return revealCaret(view);
  let observer = afterLayout.get(view);
  if (!observer) {
    observer = new ResizeObserver(() => {
      observer!.disconnect();
      if (!view.isDestroyed && !revealCaret(view)) view.dispatch(view.state.tr.scrollIntoView());
    });
    afterLayout.set(view, observer);
  }
  observer.disconnect();
  observer.observe(view.dom);
  return true;
}

/** Room kept between the caret's line and the edge of what shows of the page. */
const caretMargin = 8;

/**
 * Scrolls the work area holding the page just enough to bring the caret's line into the part of it
 * the page shows through: below the bars stuck to its top, above the hint at its foot, inside the
 * window. Found from a few boxes; the editing toolkit's own way measures and styles every ancestor
 * up to the window, on every key. False where no work area holds the page.
 */
function revealCaret(view: EditorView): boolean {
  const scroller = view.dom.closest<HTMLElement>(".workspace");
  if (!scroller) return false;
  const caret = view.coordsAtPos(view.state.selection.head, 1);
  const box = scroller.getBoundingClientRect();
  let top = Math.max(box.top, 0);
  let bottom = Math.min(box.top + scroller.clientHeight, window.innerHeight);
  const left = Math.max(box.left, 0);
  const right = Math.min(box.left + scroller.clientWidth, window.innerWidth);
  const sheet = view.dom.closest(".script-sheet");
  const bars = sheet?.querySelector(".page-bars")?.getBoundingClientRect();
  if (bars && bars.height > 0) top = Math.max(top, bars.bottom);
  const hint = sheet?.querySelector(".element-hint")?.getBoundingClientRect();
  if (hint && hint.height > 0) bottom = Math.min(bottom, hint.top);
  let dy = 0;
  if (caret.top < top) dy = caret.top - top - caretMargin;
  else if (caret.bottom > bottom) dy = caret.bottom - bottom + caretMargin;
  let dx = 0;
  if (caret.left < left) dx = caret.left - left - caretMargin;
  else if (caret.right > right) dx = caret.right - right + caretMargin;
  if (dy !== 0) scroller.scrollTop += dy;
  if (dx !== 0) scroller.scrollLeft += dx;
  return true;
}

/**
 * Tells the page that the writer changed the script, as the browser's own insertion would with an
 * input event: the editor puts typed letters and its keys' changes in itself, and the page's input
 * listeners (typewriter scrolling, the place to resume at) follow the writing by that event.
 */
export function announceInput(view: EditorView): void {
  view.dom.dispatchEvent(new Event("input", { bubbles: true }));
}

/**
 * Keeps the page's selection out of React's commits. With focus in an editable element React reads
 * the selection as text offsets before each commit, walking the whole page's text up to the caret,
 * and puts it back after a commit that moved the focus. The editor owns its selection and sets it
 * again itself when it gets the focus back, so React is given a field-like element with nothing
 * to measure or restore.
 */
export function keepSelectionFromReact(page: HTMLElement): void {
  const nothing = { configurable: true, get: () => 0, set: () => {} };
  Object.defineProperties(page, {
    selectionStart: nothing,
    selectionEnd: nothing,
    value: { configurable: true, get: () => "" },
  });
}

const opening = "opening";

/**
 * Draws only the first blocks of a page just opened until the frame that shows them is painted;
 * the rest of a long script is built and laid out after it. Going to a block further on before
 * then draws them all at once (`revealPage`).
 */
export function firstPagesFirst(view: EditorView): void {
  const sheet = view.dom.closest(".script-sheet");
  if (!sheet || typeof ResizeObserver === "undefined" || typeof MessageChannel === "undefined") return buildAllChunks(view);
  sheet.classList.add(opening);
  // An engine that skips the observation (the desktop window drawing without its compositor) shows
  // the rest a second on.
  afterPaint(view, () => showRest(view), 1000);
}

/**
 * Runs `go` in a task after the next frame is painted, or `most` ms on where no frame comes; also
 * while the page's clock stands still. A frame's resize observations come after its layout (an
 * element's first one always comes), and a message sent then is taken after its paint.
 */
function afterPaint(view: EditorView, go: () => void, most: number): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    clearTimeout(fallback);
    watch.disconnect();
    go();
  };
  const fallback = setTimeout(once, most);
  const watch = new ResizeObserver(() => {
    watch.disconnect();
    nextTask(once);
  });
  watch.observe(view.dom);
}

/**
 * After the first frame: the rest of the page is laid out, its chunks still waiting built a go at a
 * time, each after a painted frame, so that the page answers and paints between them.
 */
function showRest(view: EditorView): void {
  if (view.isDestroyed) return;
  showPast(view);
  buildChunksInGoes(view, (go) => afterPaint(view, go, 100));
}

/** Runs `go` in a task of its own, also while the page's clock stands still. */
function nextTask(go: () => void): void {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    go();
  };
  channel.port2.postMessage(null);
}

export function revealPage(view: EditorView): void {
  showPast(view);
  buildAllChunks(view);
}

/** Lays out the page past the blocks its first frame shows. */
function showPast(view: EditorView): void {
  // called on every key: removing a class that is not there still writes the attribute
  const sheet = view.dom.closest(".script-sheet");
  if (sheet?.classList.contains(opening)) sheet.classList.remove(opening);
}

/** Draws the page as far as the block at `pos`: a block the first frame shows needs nothing more. */
function revealThrough(view: EditorView, pos: number): void {
  const index = view.state.doc.resolve(pos).index(0);
  if (index < chunksShownFirst) return;
  showPast(view);
  buildChunksThrough(view, index);
}

/** Stops the scroll to a block a view is still bringing to the middle. */
const gliding = new WeakMap<EditorView, () => void>();

/** Whether the block could be brought nearer the middle of the scroller's view by more than a quarter of it. */
function offMiddle(dom: HTMLElement, scroller: Element): boolean {
  const box = dom.getBoundingClientRect();
  const page = scroller === document.scrollingElement;
  const top = page ? 0 : scroller.getBoundingClientRect().top;
  const height = page ? window.innerHeight : scroller.clientHeight;
  const want = (box.top + box.bottom) / 2 - (top + height / 2);
  const room = want > 0 ? scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop : -scroller.scrollTop;
  return Math.abs(want > 0 ? Math.min(want, room) : Math.max(want, room)) > height / 4;
}

/**
 * Scrolls a block to the middle of the view. The chunks a scroll passes stand at a guessed height
 * until they are drawn, so a long scroll ends where the guesses put the block: once the scroll has
 * stopped the block is brought to the middle again (a few times at most), unless the writer
 * scrolls, clicks or types first.
 */
export function scrollToMiddle(view: EditorView, blockId: string, smooth: boolean): void {
  gliding.get(view)?.();
  const at = blockPosition(view.state.doc, blockId);
  if (at) revealThrough(view, at.pos);
  const dom = at ? (view.nodeDOM(at.pos) as HTMLElement | null) : null;
  if (!dom?.scrollIntoView) return;
  const scroller = view.dom.closest(".workspace") ?? document.scrollingElement;
  const behavior = smooth ? "smooth" : "auto";
  // Up and down only: the page can be wider than the work area, whose sideways scroll stays.
  const go = () => {
    if (typeof scroller?.scrollTo !== "function") return dom.scrollIntoView({ block: "center", behavior });
    const page = scroller === document.scrollingElement;
    const top = page ? 0 : scroller.getBoundingClientRect().top;
    const height = page ? window.innerHeight : scroller.clientHeight;
    const it = dom.getBoundingClientRect();
    scroller.scrollTo({ top: scroller.scrollTop + (it.top + it.bottom) / 2 - (top + height / 2), behavior });
  };
  go();
  if (!scroller || typeof requestAnimationFrame !== "function") return;
  const writer = ["wheel", "keydown", "pointerdown", "touchstart"] as const;
  let frame = 0;
  let tries = 0;
  let still = 0;
  let last = Number.NaN;
  const stop = () => {
    cancelAnimationFrame(frame);
    for (const type of writer) window.removeEventListener(type, stop, true);
    if (gliding.get(view) === stop) gliding.delete(view);
  };
  const watch = () => {
    if (view.isDestroyed || !dom.isConnected) return stop();
    const top = scroller.scrollTop;
    still = top === last ? still + 1 : 0;
    last = top;
    if (still >= 4) {
      if (tries === 3 || !offMiddle(dom, scroller)) return stop();
      tries++;
      still = 0;
      go();
    }
    frame = requestAnimationFrame(watch);
  };
  for (const type of writer) window.addEventListener(type, stop, true);
  gliding.set(view, stop);
  frame = requestAnimationFrame(watch);
}
