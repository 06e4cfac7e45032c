// The body of a long table: only the rows in view and a margin around them are drawn. Every other row
// is a stub of the row's height holding the row's words, out of sight, so the scroll height stays, find
// in page and a screen reader still reach it, and a key typed in one row lays out a screenful of rows.
// Each drawn row is a body of its own, and so is each run of stubs, laid out on its own: a key typed
// in a drawn row leaves every run as it was laid out.
import { memo, useCallback, useLayoutEffect, useRef, useState, type FocusEvent, type KeyboardEvent, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { keepDrawnHeights, scrollerOf, spanInWindow, useWindowFollow, viewThrough } from "../../ui/windowFollow";
import { bodyRowOf, useRowForms } from "./rowForms";

/** Drawn before the rows' places are known. */
const firstDrawn = 24;
/**
 * Rows drawn beyond each edge of the window, in pixels: each drawn row's fields cost every frame a
 * key paints, so a few rows, enough for the next scroll step to find them drawn.
 */
const rowMargin = 160;

export interface LongRowsProps<T> {
  items: readonly T[];
  rowKey: (item: T) => string;
  /** The row's words while it is not drawn; a function that stays the same from render to render. */
  words: (item: T) => string;
  /**
   * One `<tr>` for the item at `index`, memoised, keyed by `rowKey` and carrying `aria-rowindex={rowIndex}`
   * (the table's rows are counted from 1, the head's first).
   */
  row: (item: T, index: number, rowIndex: number) => ReactNode;
  /** Rows of the table's head, counted before the body's. */
  headRows?: number;
  /**
   * The first and last rows stay drawn, for a table among others on the page: Tab from the one
   * before reaches this one's first row, Shift+Tab from the one after its last.
   */
  keepEnds?: boolean;
}

interface Span {
  from: number;
  to: number;
}

const none: readonly string[] = [];
/** What Tab can stop at in a row. */
const focusable = "input, select, textarea, button, a[href], [tabindex]";

/** The row at `i` among the rows of the table's bodies, which stand after its head's. */
const bodyRow = (table: HTMLTableElement, i: number): HTMLTableRowElement | undefined => table.rows[i + (table.tHead?.rows.length ?? 0)];

/** The place among the items of the row of `table`'s bodies that holds `node`; -1 outside them. */
function rowOf(table: Element, node: EventTarget | null, headRows: number): number {
  const row = bodyRowOf(table, node instanceof Node ? node : null);
  return row ? Number(row.getAttribute("aria-rowindex")) - headRows - 1 : -1;
}

export function LongRows<T>({ items, rowKey, words, row, headRows = 1, keepEnds = false }: LongRowsProps<T>) {
  // The table, taken from any of its bodies.
  const table = useRef<HTMLTableElement | null>(null);
  const inTable = useCallback((body: HTMLTableSectionElement | null) => {
    if (body?.parentElement instanceof HTMLTableElement) table.current = body.parentElement;
  }, []);
  const [span, setSpan] = useState<Span>({ from: 0, to: firstDrawn });
  // The row holding focus stays drawn wherever the window goes; so does the row Tab is about to reach.
  const [focused, setFocused] = useState<string | null>(null);
  const [next, setNext] = useState<readonly string[]>(none);
  const heights = useRef(new Map<string, number>());
  // A row never drawn stands in at the height the first drawn rows have (their median), as this engine draws them.
  const [rowHeight, setRowHeight] = useState<number | undefined>(undefined);
  const latest = useRef({ items, rowKey, span });
  latest.current = { items, rowKey, span };
  // The box the table scrolls in, whose visible part is the window the rows are drawn for.
  const scroller = useRef<Element | null>(null);

  const measure = useCallback(() => {
    const el = table.current;
    if (!el || !el.isConnected) return;
    // The table's own live list of rows, its head's first, above its bodies' (a query would walk
    // every cell of the table on each scroll frame).
    const rows = el.rows;
    const head = el.tHead?.rows.length ?? 0;
    if (rows.length <= head || rows[rows.length - 1].getBoundingClientRect().bottom - rows[head].getBoundingClientRect().top === 0) return;
    if (!scroller.current?.isConnected) scroller.current = scrollerOf(el);
    const span = spanInWindow(rows, rowMargin, viewThrough(scroller.current));
    const from = Math.max(0, span.from - head);
    const to = Math.max(0, span.to - head);
    // A drawn row's height is its stub's once it leaves the window: those drawn now and those about to be.
    const { items, rowKey, span: was } = latest.current;
    const drawn = keepDrawnHeights(rows, Math.min(from, was.from) + head, Math.min(Math.max(to, was.to), items.length) + head, (i) => rowKey(items[i - head]), heights.current);
    if (drawn.length) setRowHeight((h) => h ?? drawn.sort((a, b) => a - b)[drawn.length >> 1]);
    setSpan((s) => (s.from === from && s.to === to ? s : { from, to }));
  }, []);

  useWindowFollow(table, measure);
  useRowForms(table, items.length > 0);
  // Before the first paint, and whenever rows come or go, the window is taken from where they are;
  // and again once the rows just drawn are laid out, as a row taller than its stub pushes the rows
  // after it down, out of the window.
  useLayoutEffect(measure, [measure, items.length, span]);

  const onFocus = (e: FocusEvent<HTMLTableSectionElement>) => {
    const i = table.current ? rowOf(table.current, e.target, headRows) : -1;
    if (i < 0 || i >= items.length) return;
    setFocused(rowKey(items[i]));
    setNext(none);
  };
  const onBlur = (e: FocusEvent<HTMLTableSectionElement>) => {
    if (table.current && rowOf(table.current, e.relatedTarget, headRows) >= 0) return;
    setFocused(null);
    setNext(none);
  };
  // Tab from a row at the window's edge draws the row beyond first, so focus goes on into it; past
  // a drawn row with nothing to focus (a heading of rows), the one after that too.
  const onKeyDown = (e: KeyboardEvent<HTMLTableSectionElement>) => {
    if (e.key !== "Tab" || e.altKey || e.ctrlKey || e.metaKey || !table.current) return;
    const step = e.shiftKey ? -1 : 1;
    const i = rowOf(table.current, e.target, headRows);
    if (i < 0) return;
    const drawn: string[] = [];
    for (let j = i + step, n = 0; j >= 0 && j < items.length && n < 8; j += step, n++) {
      let row = bodyRow(table.current, j);
      if (!row) return;
      if (row.dataset.stub) {
        drawn.push(rowKey(items[j]));
        flushSync(() => setNext([...drawn]));
        row = bodyRow(table.current, j);
      }
      if (row?.querySelector(focusable)) return;
    }
  };

  // Each run of rows out of the window is one body that draws again only when one of its items, its
  // bounds or the rows' height change. A run before the window is keyed by its first row, one after it
  // by its last, and each drawn row's body by its row, so they stay as the window moves, and no row is
  // ever moved past a run (a row holding focus keeps it, and the text selected in it).
  const drawnRows: ReactNode[] = [];
  let runFrom = -1;
  const endRun = (to: number) => {
    if (runFrom < 0) return;
    const key = to <= span.from ? `from ${rowKey(items[runFrom])}` : `to ${rowKey(items[to - 1])}`;
    drawnRows.push(<StubRun key={key} items={items} from={runFrom} to={to} rowKey={rowKey} words={words} headRows={headRows} heights={heights.current} rowHeight={rowHeight} inTable={inTable} />);
    runFrom = -1;
  };
  const held = focused !== null || next.length > 0;
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    const drawn = (i >= span.from && i < span.to) || (keepEnds && (i === 0 || i === items.length - 1)) || (held && (rowKey(item) === focused || next.includes(rowKey(item))));
    if (drawn) {
      endRun(i);
      drawnRows.push(
        <tbody key={`row ${rowKey(item)}`} ref={inTable} onFocus={onFocus} onBlur={onBlur} onKeyDown={onKeyDown}>
          {row(item, i, i + headRows + 1)}
        </tbody>,
      );
    } else if (runFrom < 0) runFrom = i;
  }
  endRun(items.length);

  return drawnRows;
}

interface StubRunProps<T> {
  items: readonly T[];
  from: number;
  to: number;
  rowKey: (item: T) => string;
  words: (item: T) => string;
  headRows: number;
  /** The heights drawn rows had, by key; a row's is kept while it is drawn, so a run's stay as they are. */
  heights: ReadonlyMap<string, number>;
  rowHeight: number | undefined;
  inTable: (body: HTMLTableSectionElement | null) => void;
}

/** The body of the rows [from, to) of `items`, each out of the window. */
function StubRunRows<T>({ items, from, to, rowKey, words, headRows, heights, rowHeight, inTable }: StubRunProps<T>): ReactNode {
  const stubs: ReactNode[] = [];
  for (let i = from; i < to; i++) {
    const key = rowKey(items[i]);
    stubs.push(<Stub key={key} item={items[i]} words={words} rowIndex={i + headRows + 1} height={heights.get(key) ?? rowHeight} />);
  }
  return (
    <tbody ref={inTable} className="row-run">
      {stubs}
    </tbody>
  );
}

function sameRun<T>(a: StubRunProps<T>, b: StubRunProps<T>): boolean {
  if (a.from !== b.from || a.to !== b.to || a.rowKey !== b.rowKey || a.words !== b.words || a.headRows !== b.headRows || a.heights !== b.heights || a.rowHeight !== b.rowHeight || a.inTable !== b.inTable) return false;
  if (a.items === b.items) return true;
  for (let i = a.from; i < a.to; i++) if (a.items[i] !== b.items[i]) return false;
  return true;
}
const StubRun = memo(StubRunRows, sameRun) as typeof StubRunRows;

/** A row out of the window: its height and, out of sight, its words. */
function StubRow<T>({ item, words, rowIndex, height }: { item: T; words: (item: T) => string; rowIndex: number; height: number | undefined }) {
  return (
    <tr className="row-stub" data-stub="1" aria-rowindex={rowIndex} style={height ? { height } : undefined}>
      <td>{words(item)}</td>
    </tr>
  );
}
const Stub = memo(StubRow) as typeof StubRow;
