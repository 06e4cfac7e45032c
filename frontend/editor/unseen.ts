// Co-writers' changes the writer has not looked at yet: marked in the text until seen or typed
// over, and kept in browser storage per document across restarts.
import type { Node as PMNode } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import type { StepMap } from "prosemirror-transform";
import { Decoration, DecorationSet } from "prosemirror-view";
import { drawnPerBlock } from "./perBlock";
import { forEachBlock } from "./chunks";
import { isFromOutside } from "./transactionMeta";

export interface UnseenMark {
  id: string;
  start: number;
  end: number;
  by: string;
  at: number;
}

export interface Range {
  from: number;
  to: number;
}

export type UnseenInstruction =
  | { add: { ranges: readonly Range[]; by: string } }
  | { seen: Range | "all" }
  | { restore: readonly UnseenMark[] };

interface UnseenSpec {
  by: string;
  at: number;
  deletion?: boolean;
}

export const unseenKey = new PluginKey<DecorationSet>("unseen");
export const maxStoredMarks = 5000;
export const unseenStoragePrefix = "quillary.unseen.";

const timeFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });

export function unseenHint(by: string, at: number): string {
  return `${by} · ${timeFormat.format(new Date(at))}`;
}

function deletionWidget(by: string, at: number): () => HTMLElement {
  return () => {
    const el = document.createElement("span");
    el.className = "unseen-del";
    el.contentEditable = "false";
    // names come from other devices: text only, never markup
    el.title = `${unseenHint(by, at)} · deleted text here`;
    return el;
  };
}

function mark(from: number, to: number, by: string, at: number): Decoration {
  if (from === to) return Decoration.widget(from, deletionWidget(by, at), { side: 1, by, at, deletion: true, key: `del${by}${at}` });
  return Decoration.inline(from, to, { class: "unseen", title: unseenHint(by, at) }, { by, at });
}

const specOf = (d: Decoration): UnseenSpec => d.spec as UnseenSpec;

/**
 * A block's marks as drawn: marks that overlap or touch become one span whose hint lists each
 * change, so the page holds one element per run of changed text rather than one per piece.
 */
export function mergedMarks(blockSet: DecorationSet, block: PMNode): DecorationSet {
  const all = blockSet.find();
  const inline = all.filter((d) => !specOf(d).deletion).sort((a, b) => a.from - b.from || a.to - b.to);
  if (inline.length < 2) return blockSet;
  const runs: Decoration[] = [];
  let merged = false;
  for (let i = 0; i < inline.length; ) {
    let to = inline[i].to;
    let j = i + 1;
    while (j < inline.length && inline[j].from <= to) to = Math.max(to, inline[j++].to);
    if (j === i + 1) runs.push(inline[i]);
    else {
      merged = true;
      const hints = [...new Set(inline.slice(i, j).map((d) => unseenHint(specOf(d).by, specOf(d).at)))].join("\n");
      runs.push(Decoration.inline(inline[i].from, to, { class: "unseen", title: hints }, specOf(inline[i])));
    }
    i = j;
  }
  if (!merged) return blockSet;
  return DecorationSet.create(block, [...runs, ...all.filter((d) => specOf(d).deletion)]);
}

/**
 * The ranges a batch of transactions inserted or replaced, in the final document: earlier ranges
 * are mapped through each later step, a start moving with content inserted at it and an end not.
 */
export function insertedRanges(maps: readonly StepMap[]): Range[] {
  let ranges: Range[] = [];
  for (const map of maps) {
    const next: Range[] = ranges.map((r) => {
      const from = map.map(r.from, 1);
      const to = map.map(r.to, -1);
      return to < from ? { from, to: from } : { from, to };
    });
    map.forEach((_os, _oe, newStart, newEnd) => next.push({ from: newStart, to: newEnd }));
    ranges = next;
  }
  return ranges;
}

/** Removes the marks within `range`, keeping the pieces of them outside it. */
function clearRange(set: DecorationSet, doc: PMNode, range: Range): DecorationSet {
  const found = set.find(range.from, range.to);
  const remove: Decoration[] = [];
  const add: Decoration[] = [];
  for (const d of found) {
    const spec = specOf(d);
    if (spec.deletion) {
      if (d.from >= range.from && d.from <= range.to) remove.push(d);
      continue;
    }
    if (d.from >= range.to || d.to <= range.from) continue;
    remove.push(d);
    if (d.from < range.from) add.push(mark(d.from, range.from, spec.by, spec.at));
    if (d.to > range.to) add.push(mark(range.to, d.to, spec.by, spec.at));
  }
  if (remove.length === 0) return set;
  return set.remove(remove).add(doc, add);
}

/** Block start positions by id, and each block's content size. */
function blockSpans(doc: PMNode): Map<string, { pos: number; size: number }> {
  const spans = new Map<string, { pos: number; size: number }>();
  forEachBlock(doc, (node, pos) => {
    const id = node.attrs.id as string;
    if (!spans.has(id)) spans.set(id, { pos: pos + 1, size: node.content.size });
  });
  return spans;
}

export function restoreMarks(doc: PMNode, marks: readonly UnseenMark[]): DecorationSet {
  const spans = blockSpans(doc);
  const out: Decoration[] = [];
  for (const m of marks) {
    const span = spans.get(m.id);
    if (!span) continue;
    const start = Math.max(0, Math.min(span.size, m.start));
    const end = Math.max(start, Math.min(span.size, m.end));
    out.push(mark(span.pos + start, span.pos + end, m.by, m.at));
  }
  return DecorationSet.create(doc, out);
}

export interface UnseenOptions {
  now?: () => number;
  /** The document whose stored marks are restored at the start and saved as they change. */
  docId?: string;
  storage?: MarkStorage | null;
  saveDelayMs?: number;
}

export function unseenPlugin(options: UnseenOptions = {}): Plugin<DecorationSet> {
  const now = options.now ?? Date.now;
  const { docId } = options;
  const storage = options.storage === undefined ? pageStorage() : options.storage;
  return new Plugin<DecorationSet>({
    key: unseenKey,
    view: (view) => {
      if (docId === undefined) return {};
      let timer: ReturnType<typeof setTimeout> | null = null;
      const save = () => {
        if (timer !== null) clearTimeout(timer);
        timer = null;
        saveUnseen(docId, marksForStorage(view.state), storage);
      };
      const onHide = () => {
        if (document.visibilityState === "hidden") save();
      };
      document.addEventListener("visibilitychange", onHide);
      window.addEventListener("pagehide", save);
      return {
        update(v, prev) {
          if (unseenKey.getState(v.state) === unseenKey.getState(prev)) return;
          if (timer !== null) clearTimeout(timer);
          timer = setTimeout(save, options.saveDelayMs ?? 500);
        },
        destroy() {
          document.removeEventListener("visibilitychange", onHide);
          window.removeEventListener("pagehide", save);
          save();
        },
      };
    },
    state: {
      init: (_config, state) => (docId === undefined ? DecorationSet.empty : restoreMarks(state.doc, loadUnseen(docId, storage))),
      apply(tr: Transaction, set, _old, state: EditorState) {
        let next = tr.docChanged ? set.map(tr.mapping, state.doc) : set;
        if (tr.docChanged && !isFromOutside(tr)) {
          for (const r of insertedRanges(tr.mapping.maps)) if (r.to > r.from) next = clearRange(next, state.doc, r);
        }
        const instruction = tr.getMeta(unseenKey) as UnseenInstruction | undefined;
        if (!instruction) return next;
        if ("restore" in instruction) return restoreMarks(state.doc, instruction.restore);
        if ("seen" in instruction) {
          return instruction.seen === "all" ? DecorationSet.empty : clearRange(next, state.doc, instruction.seen);
        }
        const at = now();
        const size = state.doc.content.size;
        const added = instruction.add.ranges.map((r) => {
          const from = Math.max(0, Math.min(size, r.from));
          return mark(from, Math.max(from, Math.min(size, r.to)), instruction.add.by, at);
        });
        return added.length > 0 ? next.add(state.doc, added) : next;
      },
    },
    props: { decorations: (state) => drawnPerBlock(unseenKey.getState(state)!, mergedMarks) },
  });
}

export function unseenMarksOf(state: EditorState): DecorationSet {
  return unseenKey.getState(state) ?? DecorationSet.empty;
}

/** The marks as stored: one entry per block a range overlaps, offsets clamped; a deletion in the first block holding it. */
export function marksForStorage(state: EditorState): UnseenMark[] {
  const decorations = unseenMarksOf(state)
    .find()
    .sort((a, b) => a.from - b.from);
  const blocks: { id: string; start: number; end: number }[] = [];
  forEachBlock(state.doc, (node, pos) => blocks.push({ id: node.attrs.id as string, start: pos + 1, end: pos + 1 + node.content.size }));
  const out: UnseenMark[] = [];
  for (const d of decorations) {
    const { by, at, deletion } = specOf(d);
    if (deletion) {
      // The first block whose span, from just after the block before it to its end, holds it: at a
      // chunk's edge the span also takes the chunk's own boundary.
      const block = blocks.find((b) => d.from <= b.end);
      if (block) {
        const offset = Math.max(0, Math.min(block.end - block.start, d.from - block.start));
        out.push({ id: block.id, start: offset, end: offset, by, at });
      }
      continue;
    }
    for (const b of blocks) {
      if (b.end < d.from || b.start > d.to) continue;
      const start = Math.max(d.from, b.start) - b.start;
      const end = Math.min(d.to, b.end) - b.start;
      if (end > start) out.push({ id: b.id, start, end, by, at });
    }
  }
  return out;
}

// ---- storage ----

const isInt = (x: unknown): x is number => Number.isInteger(x);

/** The stored marks of a document: only well-formed entries, at most the first 5,000. */
export function parseStoredMarks(text: string | null): UnseenMark[] {
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const out: UnseenMark[] = [];
  for (const item of value) {
    if (out.length >= maxStoredMarks) break;
    const m = item as Partial<UnseenMark> | null;
    if (!m || typeof m !== "object") continue;
    if (typeof m.id !== "string" || typeof m.by !== "string" || !isInt(m.start) || !isInt(m.end)) continue;
    if (typeof m.at !== "number" || !Number.isFinite(m.at)) continue;
    out.push({ id: m.id, start: m.start, end: m.end, by: m.by, at: m.at });
  }
  return out;
}

export interface MarkStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

function pageStorage(): MarkStorage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function loadUnseen(docId: string, storage: MarkStorage | null = pageStorage()): UnseenMark[] {
  try {
    return parseStoredMarks(storage?.getItem(unseenStoragePrefix + docId) ?? null);
  } catch {
    return [];
  }
}

export function saveUnseen(docId: string, marks: readonly UnseenMark[], storage: MarkStorage | null = pageStorage()): void {
  try {
    if (marks.length === 0) storage?.removeItem(unseenStoragePrefix + docId);
    else storage?.setItem(unseenStoragePrefix + docId, JSON.stringify(marks.slice(0, maxStoredMarks)));
  } catch {
    // a storage failure keeps the marks on the page only
  }
}

// ---- changes, for the bar ----

export interface UnseenChange {
  by: string;
  from: number;
  to: number;
}

/** Each author's marks sorted by start, merged while the next begins at most 2 after the current ends. */
/**
 * The changes of the marks in `doc`, one author's runs merged while the next begins at most 2
 * positions after the current one ends, as between two neighbouring blocks; the chunks' own edges
 * between them do not count.
 */
export function unseenChanges(set: DecorationSet, doc: PMNode): UnseenChange[] {
  const chunkOf = (pos: number) => doc.resolve(Math.max(0, Math.min(doc.content.size, pos))).index(0);
  const byAuthor = new Map<string, Decoration[]>();
  for (const d of set.find()) {
    const by = specOf(d).by;
    const list = byAuthor.get(by);
    if (list) list.push(d);
    else byAuthor.set(by, [d]);
  }
  const out: UnseenChange[] = [];
  for (const [by, list] of byAuthor) {
    list.sort((a, b) => a.from - b.from);
    let cur: UnseenChange | null = null;
    for (const d of list) {
      if (cur && d.from - 2 * (chunkOf(d.from) - chunkOf(cur.to)) <= cur.to + 2) cur.to = Math.max(cur.to, d.to);
      else {
        cur = { by, from: d.from, to: d.to };
        out.push(cur);
      }
    }
  }
  return out.sort((a, b) => a.from - b.from);
}

export function unseenSummary(changes: readonly UnseenChange[]): string {
  const authors = new Set(changes.map((c) => c.by));
  const who = authors.size === 1 ? [...authors][0] : `${authors.size} co-writers`;
  return `${who} changed ${changes.length} ${changes.length === 1 ? "place" : "places"}`;
}

export function nextChange(changes: readonly UnseenChange[], selectionFrom: number): UnseenChange | undefined {
  return changes.find((c) => c.from > selectionFrom) ?? changes[0];
}

export function changeToMarkSeen(changes: readonly UnseenChange[], sel: Range): UnseenChange | undefined {
  return (
    changes.find((c) => c.from <= sel.to && c.to >= sel.from) ?? changes.find((c) => c.from > sel.from) ?? changes[0]
  );
}

/** The ranges a co-writer's change marks: what it inserted or deleted, and every non-empty block whose type changed. */
export function remoteRanges(before: PMNode, tr: Transaction): Range[] {
  const ranges = insertedRanges(tr.mapping.maps);
  const types = new Map<string, string>();
  forEachBlock(before, (node) => types.set(node.attrs.id as string, node.attrs.type as string));
  forEachBlock(tr.doc, (node, pos) => {
    const was = types.get(node.attrs.id as string);
    if (was !== undefined && was !== node.attrs.type && node.content.size > 0) ranges.push({ from: pos + 1, to: pos + 1 + node.content.size });
  });
  return ranges;
}
