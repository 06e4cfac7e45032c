// The editor's per-block marks: page starts, revision bars, check markers, spelling misses, and
// breakdown tags and margin notes given as ranges. They live in plugin state, are mapped through
// each transaction, and are rebuilt only for the blocks a transaction touched or whose inputs differ.
import type { Node as PMNode } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import type { Mapping } from "prosemirror-transform";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import { revisionColor } from "../model";
import { movedRange } from "../script-logic/notes";
import { changedRanges } from "./changedRanges";
import { blockAt, blockIndexAt, forEachBlock } from "./chunks";
import { textKey } from "./missCache";
import { builtChunks } from "./laterChunks";
import { isTyped } from "./transactionMeta";

export interface MarkIssue {
  severity: "error" | "warning" | "suggestion";
  message: string;
}

export interface MarkMiss {
  start: number;
  end: number;
  word: string;
}

/** A range of a block's text with its look: a breakdown tag or a margin note. */
export interface MarkRange {
  start: number;
  end: number;
  /** `tag` draws `bd-tag`; `note` draws `note-mark`, or a pin when empty. */
  kind: "tag" | "note";
  color?: string;
  label?: string;
  noteId?: string;
  active?: boolean;
  text?: string;
  /** The block's text the offsets were worked out on; on another text they move as a note follows the edit. */
  blockText?: string;
}

export interface BlockMarkInputs {
  issues(blockId: string): readonly MarkIssue[] | undefined;
  pageLabel(blockId: string): string | undefined;
  /** The misses of a text, from a cache; none while no speller is given. */
  misses(type: string, text: string): readonly MarkMiss[];
  ranges(blockId: string): readonly MarkRange[] | undefined;
}

interface MarksState {
  set: DecorationSet;
  /** What each block's marks were drawn from, by block id. */
  drawn: Drawn;
  /** While the writer types: the misses that came up since the burst began, underlined once it pauses. */
  held: readonly Span[] | null;
  /** The keys typed so far, from which the pause is timed. */
  keys: number;
  /**
   * Whether blocks of chunks not built yet (laterChunks.ts) may have no marks drawn: each chunk's
   * marks are drawn in the transaction that builds it, so it shows them from its first frame.
   */
  partial: boolean;
}

interface Span {
  readonly from: number;
  readonly to: number;
}

/** How long typing stops before the misses held during it are underlined. */
export const typingPause = 250;

/** A transaction meta: typing paused; the misses held during it are underlined. */
export function markTypingPaused(tr: Transaction): Transaction {
  return tr.setMeta(blockMarksKey, "paused");
}

export const blockMarksKey = new PluginKey<MarksState>("blockMarks");

/**
 * A transaction meta: the inputs changed; every block compares what it was drawn from, or with
 * `texts` (type and text keys, `textKey`) only the blocks holding one of them.
 */
export function marksInputsChanged(tr: Transaction, texts?: ReadonlySet<string>): Transaction {
  return tr.setMeta(blockMarksKey, texts ?? true);
}

export function worstIssue<T extends MarkIssue>(issues: readonly T[]): T | undefined {
  return issues.find((i) => i.severity === "error") ?? issues.find((i) => i.severity === "warning") ?? issues[0];
}

function widget(className: string, title: string, extra: (el: HTMLElement) => void = () => undefined): () => HTMLElement {
  return () => {
    const el = document.createElement("span");
    el.className = className;
    el.contentEditable = "false";
    el.title = title;
    extra(el);
    return el;
  };
}

function blockSignature(node: PMNode, inputs: BlockMarkInputs): string {
  const id = node.attrs.id as string;
  const meta = node.attrs.meta as { revision?: string } | null;
  const issues = inputs.issues(id);
  const worst = issues && issues.length > 0 ? worstIssue(issues)!.severity : "";
  const messages = issues && issues.length > 0 ? issues.map((i) => i.message).join("\n") : "";
  const misses = inputs.misses(node.attrs.type as string, node.textContent);
  const ranges = inputs.ranges(id);
  return [
    node.nodeSize,
    meta?.revision ?? "",
    inputs.pageLabel(id) ?? "",
    worst,
    messages,
    misses.map((m) => `${m.start}:${m.end}`).join(","),
    ranges ? JSON.stringify(ranges) : "",
  ].join("\u0000");
}

function blockDecorations(node: PMNode, pos: number, first: boolean, inputs: BlockMarkInputs, out: Decoration[]): void {
  const id = node.attrs.id as string;
  const start = pos + 1;
  const size = node.content.size;
  const clamp = (n: number): number => start + Math.max(0, Math.min(size, n));
  const label = inputs.pageLabel(id);
  if (!first && label !== undefined) {
    const hint = `Page ${label.replace(/\.$/, "")} starts here`;
    out.push(
      Decoration.widget(pos, widget("page-start", hint, (el) => ((el.dataset.label = label), el.setAttribute("aria-hidden", "true"))), {
        side: -1,
        key: `page${label}`,
        pageStart: true,
        ignoreSelection: true,
      }),
    );
  }
  const revision = (node.attrs.meta as { revision?: string } | null)?.revision;
  if (revision && revision !== "white") {
    const color = revisionColor(revision);
    out.push(
      Decoration.widget(start, widget("rev-bar", `${color.name} revision`, (el) => (el.style.background = color.hex)), {
        side: -2,
        key: `rev${revision}`,
        ignoreSelection: true,
      }),
    );
  }
  const issues = inputs.issues(id);
  if (issues && issues.length > 0) {
    const worst = worstIssue(issues)!;
    const hint = issues.map((i) => i.message).join("\n");
    out.push(
      Decoration.widget(start, widget(`marker ${worst.severity}`, hint), { side: -1, key: `mark${worst.severity}${hint}`, ignoreSelection: true }),
    );
  }
  // Ranges worked out on an older text (the project hears of typing once it pauses) follow the edit
  // since, as the application will move them.
  const ranges = inputs.ranges(id) ?? [];
  const text = ranges.length > 0 ? node.textContent : "";
  for (const given of ranges) {
    const r = given.blockText === undefined || given.blockText === text ? given : { ...given, ...movedRange(given.start, given.end, given.blockText, text) };
    if (r.kind === "tag") {
      if (r.end <= r.start) continue;
      out.push(
        Decoration.inline(clamp(r.start), clamp(r.end), {
          class: "bd-tag",
          style: `--tag: ${r.color ?? "#78909C"}`,
          title: r.label ?? "Tagged",
        }),
      );
    } else if (r.end > r.start) {
      out.push(Decoration.inline(clamp(r.start), clamp(r.end), { class: r.active ? "note-mark on" : "note-mark", "data-note": r.noteId ?? "" }));
    } else {
      const cls = r.active ? "note-pin on" : "note-pin";
      out.push(
        Decoration.widget(clamp(r.start), widget(cls, r.text ?? "", (el) => (el.dataset.note = r.noteId ?? "")), {
          side: 1,
          key: `pin${r.noteId}${r.active ? "on" : ""}`,
          ignoreSelection: true,
        }),
      );
    }
  }
  for (const m of inputs.misses(node.attrs.type as string, node.textContent)) {
    out.push(Decoration.inline(clamp(m.start), clamp(m.end), { class: "spell-miss", "data-word": m.word }, { miss: true }));
  }
}

/** The marks of the blocks in the chunks built so far. */
function buildFirst(state: EditorState, inputs: BlockMarkInputs): MarksState {
  const out: Decoration[] = [];
  const base = new Map<string, string>();
  const built = builtChunks(state);
  forEachBuiltBlock(state.doc, built, (node, pos, index) => {
    base.set(node.attrs.id as string, blockSignature(node, inputs));
    blockDecorations(node, pos, index === 0, inputs, out);
  });
  const set = DecorationSet.create(state.doc, out);
  return { set, drawn: { base, top: new Map() }, held: null, keys: 0, partial: built < state.doc.childCount };
}

/** Calls `f` with every block of the first `chunks` chunks. */
function forEachBuiltBlock(doc: PMNode, chunks: number, f: (node: PMNode, pos: number, index: number) => void): void {
  if (chunks >= doc.childCount) return forEachBlock(doc, f);
  let index = 0;
  for (let c = 0, chunkPos = 0; c < chunks; c++) {
    const chunk = doc.child(c);
    chunk.forEach((node, offset) => f(node, chunkPos + 1 + offset, index++));
    chunkPos += chunk.nodeSize;
  }
}

/** Draws the marks of the built chunks' blocks that have none yet. */
function drawBuilt(state: MarksState, next: EditorState, inputs: BlockMarkInputs): MarksState {
  if (!state.partial) return state;
  const built = builtChunks(next);
  const add: Decoration[] = [];
  const drawn: [string, string][] = [];
  forEachBuiltBlock(next.doc, built, (node, pos, index) => {
    const id = node.attrs.id as string;
    if (drawnFrom(state.drawn, id) !== undefined) return;
    drawn.push([id, blockSignature(node, inputs)]);
    blockDecorations(node, pos, index === 0, inputs, add);
  });
  const partial = built < next.doc.childCount;
  if (drawn.length === 0) return partial ? state : { ...state, partial };
  const set = add.length > 0 ? state.set.add(next.doc, add) : state.set;
  return { ...state, set, drawn: drawnWith(state.drawn, drawn), partial };
}

/** Indexes of the blocks that the transaction's steps touched, in the final document. */
function touchedBlocks(tr: Transaction): Set<number> {
  const touched = new Set<number>();
  for (const { from, to } of changedRanges([tr])) {
    const last = blockIndexAt(tr.doc, Math.max(from, to));
    for (let k = blockIndexAt(tr.doc, from); k <= last; k++) touched.add(k);
  }
  return touched;
}

/**
 * Signatures by block id in two layers, so a key's state need not copy one per block: a change
 * copies the few set since the last merge (`top`), and folds them into `base` past a few hundred.
 */
interface Drawn {
  readonly base: ReadonlyMap<string, string>;
  readonly top: ReadonlyMap<string, string>;
}

const drawnFrom = (drawn: Drawn, id: string): string | undefined => drawn.top.get(id) ?? drawn.base.get(id);

function drawnWith(drawn: Drawn, changes: readonly [string, string][]): Drawn {
  if (changes.length > 256) {
    const base = new Map(drawn.base);
    for (const [id, signature] of drawn.top) base.set(id, signature);
    for (const [id, signature] of changes) base.set(id, signature);
    return { base, top: new Map() };
  }
  const top = new Map(drawn.top);
  for (const [id, signature] of changes) top.set(id, signature);
  if (top.size <= 256) return { base: drawn.base, top };
  const base = new Map(drawn.base);
  for (const [id, signature] of top) base.set(id, signature);
  return { base, top: new Map() };
}

/**
 * The marks drawn for the block at `pos`: those inside it, and its page start before it. The next
 * block's page start sits at this block's end and is not its own; a page start left before the
 * chunk's opening, where a chunk was split at its block, is.
 */
function drawnFor(set: DecorationSet, doc: PMNode, node: PMNode, pos: number): Decoration[] {
  const end = pos + node.nodeSize;
  const firstInChunk = doc.resolve(pos).index(1) === 0;
  const from = firstInChunk && pos > 1 ? pos - 2 : pos;
  return set.find(from, end).filter((d) => ((d.spec as { pageStart?: boolean }).pageStart ? d.from === pos || d.from === from : d.from > pos && d.to < end));
}

/** Calls `f` with each of the blocks at `indexes`. */
const blocksAt =
  (indexes: Iterable<number>) =>
  (doc: PMNode, f: (node: PMNode, pos: number, index: number) => void): void => {
    for (const index of indexes) {
      const at = blockAt(doc, index);
      if (at) f(at.node, at.pos, index);
    }
  };

/** The marks a redraw took away and put in. */
interface Redrawn {
  removed: Decoration[];
  added: Decoration[];
}

/**
 * Redraws the blocks `pick` chooses among those `visit` gives: with `always`, whatever they were
 * drawn from; otherwise only those whose inputs differ from what they were drawn from.
 */
function redraw(
  state: MarksState,
  doc: PMNode,
  inputs: BlockMarkInputs,
  pick: (node: PMNode, index: number) => boolean,
  always: boolean,
  visit: typeof forEachBlock = forEachBlock,
  redrawn?: Redrawn,
): MarksState {
  let set = state.set;
  let drawn: [string, string][] | null = null;
  const remove: Decoration[] = [];
  const add: Decoration[] = [];
  visit(doc, (node, pos, index) => {
    if (!pick(node, index)) return;
    const id = node.attrs.id as string;
    const signature = blockSignature(node, inputs);
    if (!always && drawnFrom(state.drawn, id) === signature) return;
    (drawn ??= []).push([id, signature]);
    remove.push(...drawnFor(set, doc, node, pos));
    blockDecorations(node, pos, index === 0, inputs, add);
  });
  if (!drawn) return state;
  // before the set takes them: its `remove` empties the array it is given
  redrawn?.removed.push(...remove);
  redrawn?.added.push(...add);
  if (remove.length > 0) set = set.remove(remove);
  if (add.length > 0) set = set.add(doc, add);
  return { ...state, set, drawn: drawnWith(state.drawn, drawn) };
}

/** Picks the blocks holding one of the texts (`textKey`), looking at the length first so most blocks' text is never read. */
function holdingTexts(texts: ReadonlySet<string>): (node: PMNode) => boolean {
  const lengths = new Set([...texts].map((k) => k.length - k.indexOf("\u0000") - 1));
  return (node) => lengths.has(node.content.size) && texts.has(textKey(node.attrs.type as string, node.textContent));
}

function mapsAnything(map: { forEach(f: () => void): void }): boolean {
  let any = false;
  map.forEach(() => (any = true));
  return any;
}

/** The miss that ends at an empty selection in its block: the word being typed is not underlined. */
function typedMiss(state: EditorState, set: DecorationSet): Decoration | undefined {
  const sel = state.selection;
  if (!sel.empty) return undefined;
  return set.find(sel.from, sel.from, (spec) => spec.miss === true).find((d) => d.to === sel.from);
}

const isMiss = (d: Decoration): boolean => (d.spec as { miss?: boolean }).miss === true;
const spanKey = (d: Span): string => `${d.from}:${d.to}`;

/** Spans where their text went; those whose text is gone are dropped. */
function mapSpans(spans: readonly Span[], mapping: Mapping): Span[] {
  const out: Span[] = [];
  for (const r of spans) {
    const from = mapping.map(r.from, 1);
    const to = mapping.map(r.to, -1);
    if (to > from) out.push({ from, to });
  }
  return out;
}

/** `held` with the misses a redraw put in that were not underlined before it (the word then being typed was not). */
function cameUp(held: readonly Span[], redrawn: Redrawn, typed: Span | undefined): readonly Span[] {
  const added = redrawn.added.filter(isMiss);
  if (added.length === 0) return held;
  const before = new Set(redrawn.removed.filter(isMiss).map(spanKey));
  if (typed) before.delete(spanKey(typed));
  const known = new Set(held.map(spanKey));
  const out = [...held];
  for (const d of added) {
    const key = spanKey(d);
    if (before.has(key) || known.has(key)) continue;
    known.add(key);
    out.push({ from: d.from, to: d.to });
  }
  return out;
}

export interface BlockMarksOptions {
  /** The transaction a redraw from outside the keys starts from. */
  outside?: (view: EditorView) => Transaction;
}

/**
 * A word's underline waits while the writer types on: a miss that comes up during a burst of
 * typing (the word just ended, or the speller's answer about it) is underlined once typing pauses
 * (`typingPause`), as the line would otherwise be drawn again in the middle of the burst. A miss
 * the writer mends goes at once.
 */
export function blockMarksPlugin(inputs: BlockMarkInputs, options: BlockMarksOptions = {}): Plugin<MarksState> {
  const outside = options.outside ?? ((view: EditorView) => view.state.tr);
  return new Plugin<MarksState>({
    key: blockMarksKey,
    state: {
      init: (_config, state) => buildFirst(state, inputs),
      apply(tr, value, old, next) {
        const meta = tr.getMeta(blockMarksKey) as true | ReadonlySet<string> | "paused" | undefined;
        const typing = isTyped(tr);
        if (meta === "paused") return value.held ? { ...value, held: null } : value;
        const grown = value.partial && builtChunks(next) !== builtChunks(old);
        if (!tr.docChanged && meta === undefined && !typing && !grown) return value;
        let held = value.held ?? (typing ? [] : null);
        const was = held ? typedMiss(old, value.set) : undefined;
        const typed = was && { from: tr.mapping.map(was.from, 1), to: tr.mapping.map(was.to, -1) };
        if (held && tr.docChanged) held = mapSpans(held, tr.mapping);
        const redrawn: Redrawn | undefined = held ? { removed: [], added: [] } : undefined;
        let state: MarksState = { ...value, held, keys: value.keys + (typing ? 1 : 0) };
        // Steps that change only a block's fields map no positions: compare every block then.
        const fieldsOnly = tr.docChanged && tr.mapping.maps.some((m) => !mapsAnything(m));
        if (tr.docChanged) state = { ...state, set: value.set.map(tr.mapping, next.doc) };
        state = drawBuilt(state, next, inputs);
        if (tr.docChanged) state = redraw(state, next.doc, inputs, () => true, true, blocksAt(touchedBlocks(tr)), redrawn);
        // Blocks of chunks still waiting keep waiting: they are drawn with their chunks.
        const { partial, drawn } = state;
        const drawnSoFar = partial ? (node: PMNode) => drawnFrom(drawn, node.attrs.id as string) !== undefined : () => true;
        if (fieldsOnly || meta === true) state = redraw(state, next.doc, inputs, drawnSoFar, false, forEachBlock, redrawn);
        else if (meta) {
          const holding = holdingTexts(meta);
          state = redraw(state, next.doc, inputs, (node) => drawnSoFar(node) && holding(node), false, forEachBlock, redrawn);
        }
        return held && redrawn ? { ...state, held: cameUp(held, redrawn, typed) } : state;
      },
    },
    view(view) {
      let keys = blockMarksKey.getState(view.state)!.keys;
      let timer: ReturnType<typeof setTimeout> | undefined;
      const paused = () => {
        if (view.isDestroyed) return;
        if (view.composing) timer = setTimeout(paused, typingPause);
        else if (blockMarksKey.getState(view.state)!.held) view.dispatch(markTypingPaused(outside(view)));
      };
      return {
        update(v) {
          const now = blockMarksKey.getState(v.state)!.keys;
          if (now === keys) return;
          keys = now;
          clearTimeout(timer);
          timer = setTimeout(paused, typingPause);
        },
        destroy: () => clearTimeout(timer),
      };
    },
    props: {
      decorations(state) {
        const { set, held } = blockMarksKey.getState(state)!;
        const hidden: Decoration[] = [];
        for (const r of held ?? []) hidden.push(...set.find(r.from, r.to, (spec) => spec.miss === true).filter((d) => d.from === r.from && d.to === r.to));
        const typed = typedMiss(state, set);
        if (typed) hidden.push(typed);
        return hidden.length > 0 ? set.remove(hidden) : set;
      },
    },
  });
}

/** The marks drawn now, for tests. */
export function blockMarks(state: EditorState): DecorationSet {
  return blockMarksKey.getState(state)!.set;
}
