// The page's blocks sit in chunks of a few dozen, so that on a key the engine lays out, skips out of
// view and the view compares tens of chunks rather than thousands of blocks. Chunks mean nothing to
// the script: code reads blocks through these helpers, and a plugin keeps chunk sizes in bounds.
import type { Node as PMNode } from "prosemirror-model";
import { baseKeymap } from "prosemirror-commands";
import { EditorState, Plugin, type Command, type Transaction } from "prosemirror-state";
import { changedRanges } from "./changedRanges";
import { scriptSchema } from "./schema";

/** Blocks per chunk when a document is built or a chunk split. */
export const chunkBlocks = 32;
const mostBlocks = 64;
const fewestBlocks = 8;

const { doc: docType, chunk: chunkType } = scriptSchema.nodes;

/** The editor document of a list of block nodes, in chunks of `chunkBlocks`. */
export function chunkedDoc(blocks: readonly PMNode[]): PMNode {
  const chunks: PMNode[] = [];
  for (let i = 0; i < blocks.length; ) {
    let end = Math.min(blocks.length, i + chunkBlocks);
    // a short tail stays with the chunk before it
    if (blocks.length - end < fewestBlocks) end = blocks.length;
    chunks.push(chunkType.create(null, blocks.slice(i, end)));
    i = end;
  }
  return docType.create(null, chunks);
}

/** Deletes the block at `pos`, with its chunk when it is the chunk's only block. */
export function deleteBlock(tr: Transaction, pos: number): Transaction {
  const $pos = tr.doc.resolve(pos);
  const node = tr.doc.nodeAt(pos)!;
  if ($pos.parent.childCount === 1 && tr.doc.childCount > 1) return tr.delete($pos.before(), $pos.after());
  return tr.delete(pos, pos + node.nodeSize);
}

interface BlockIndex {
  /** Each chunk's first block index, and one past the last block. */
  firsts: number[];
  /** Each chunk's position. */
  positions: number[];
}

const indexes = new WeakMap<PMNode, BlockIndex>();

function blockIndex(doc: PMNode): BlockIndex {
  let index = indexes.get(doc);
  if (!index) {
    const firsts: number[] = [];
    const positions: number[] = [];
    let count = 0;
    doc.forEach((chunk, pos) => {
      firsts.push(count);
      positions.push(pos);
      count += chunk.childCount;
    });
    firsts.push(count);
    indexes.set(doc, (index = { firsts, positions }));
  }
  return index;
}

export function blockCount(doc: PMNode): number {
  const { firsts } = blockIndex(doc);
  return firsts[firsts.length - 1];
}

/** Calls `f` with every block, its position and its index, in order. */
export function forEachBlock(doc: PMNode, f: (node: PMNode, pos: number, index: number) => void): void {
  let index = 0;
  doc.forEach((chunk, chunkPos) => {
    chunk.forEach((node, offset) => f(node, chunkPos + 1 + offset, index++));
  });
}

export function blocksOf(doc: PMNode): PMNode[] {
  const out: PMNode[] = [];
  doc.forEach((chunk) => chunk.forEach((node) => out.push(node)));
  return out;
}

/** The block at `index` and its position, or null past the ends. */
export function blockAt(doc: PMNode, index: number): { node: PMNode; pos: number } | null {
  const { firsts, positions } = blockIndex(doc);
  if (index < 0 || index >= firsts[firsts.length - 1]) return null;
  let lo = 0;
  let hi = positions.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (firsts[mid] <= index) lo = mid;
    else hi = mid - 1;
  }
  const chunk = doc.child(lo);
  let pos = positions[lo] + 1;
  const inner = index - firsts[lo];
  for (let i = 0; i < inner; i++) pos += chunk.child(i).nodeSize;
  return { node: chunk.child(inner), pos };
}

/** The index of the block holding `pos`, or of the block after it where it lies between blocks (the last one at the end). */
export function blockIndexAt(doc: PMNode, pos: number): number {
  const { firsts } = blockIndex(doc);
  const count = firsts[firsts.length - 1];
  const $pos = doc.resolve(Math.max(0, Math.min(doc.content.size, pos)));
  const chunk = $pos.index(0);
  if (chunk >= doc.childCount) return count - 1;
  const inner = $pos.depth === 0 ? 0 : $pos.index(1);
  return Math.min(count - 1, firsts[chunk] + inner);
}

/** The chunks a batch of transactions touched, as indexes into the final document. */
function touchedChunks(trs: readonly Transaction[], doc: PMNode): number[] {
  const touched = new Set<number>();
  const size = doc.content.size;
  for (const { from, to } of changedRanges(trs)) {
    const first = doc.resolve(Math.max(0, Math.min(size, from))).index(0);
    const last = doc.resolve(Math.max(0, Math.min(size, to))).index(0);
    for (let k = first; k <= Math.min(doc.childCount - 1, last); k++) touched.add(k);
  }
  return [...touched].sort((a, b) => b - a);
}

/** Splits chunks grown past `mostBlocks` and joins those shrunk under `fewestBlocks` with a neighbour. */
export function chunkSizes(state: EditorState, trs: readonly Transaction[]): Transaction | null {
  const tr = state.tr;
  for (const index of touchedChunks(trs, state.doc)) {
    const doc = tr.doc;
    if (index >= doc.childCount) continue;
    const chunk = doc.child(index);
    let pos = 0;
    for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
    if (chunk.childCount > mostBlocks) {
      const cuts: number[] = [];
      let at = pos + 1;
      chunk.forEach((node, _offset, i) => {
        if (i > 0 && i % chunkBlocks === 0 && chunk.childCount - i >= fewestBlocks) cuts.push(at);
        at += node.nodeSize;
      });
      for (let k = cuts.length - 1; k >= 0; k--) tr.split(cuts[k], 1);
    } else if (chunk.childCount < fewestBlocks && doc.childCount > 1) {
      const next = index + 1 < doc.childCount ? doc.child(index + 1) : null;
      const before = index > 0 ? doc.child(index - 1) : null;
      if (next && chunk.childCount + next.childCount <= mostBlocks) tr.join(pos + chunk.nodeSize);
      else if (before && chunk.childCount + before.childCount <= mostBlocks) tr.join(pos);
    }
  }
  return tr.docChanged ? tr.setMeta("addToHistory", false) : null;
}

const widened = "chunksJoinedForACommand";

export function chunkSizesPlugin(): Plugin {
  return new Plugin({
    appendTransaction(trs, _old, state) {
      if (trs.some((tr) => tr.getMeta(widened))) return null;
      return trs.some((tr) => tr.docChanged) ? chunkSizes(state, trs) : null;
    },
  });
}

/**
 * A command run as if its block's chunk and the neighbouring one were one: a key that joins or
 * deletes across blocks (Backspace at a chunk's first block, Delete at its last) then works as it
 * would between any two blocks; the sizes plugin splits the chunk again where it grows too long.
 */
export function acrossChunks(command: Command, forward: boolean): Command {
  return (state, dispatch, view) => {
    const sel = state.selection;
    const $at = forward ? sel.$to : sel.$from;
    if ($at.depth < 2) return command(state, dispatch, view);
    const inChunk = $at.index(1);
    const chunk = $at.node(1);
    const edge = forward ? $at.parentOffset === $at.parent.content.size && inChunk === chunk.childCount - 1 : $at.parentOffset === 0 && inChunk === 0;
    const neighbour = forward ? $at.index(0) + 1 < state.doc.childCount : $at.index(0) > 0;
    if (!edge || !neighbour) return command(state, dispatch, view);
    const joined = state.tr.join(forward ? $at.after(1) : $at.before(1));
    const wide = state.apply(state.tr.join(forward ? $at.after(1) : $at.before(1)).setMeta(widened, true));
    let ran: Transaction | null = null;
    if (!command(wide, dispatch ? (t) => (ran = t) : undefined, view)) return false;
    if (dispatch && ran) {
      const done: Transaction = ran;
      for (const step of done.steps) joined.step(step);
      joined.setSelection(done.selection.map(joined.doc, joined.mapping.slice(joined.steps.length)));
      if (done.storedMarksSet) joined.setStoredMarks(done.storedMarks);
      if (done.scrolledIntoView) joined.scrollIntoView();
      dispatch(joined);
    }
    return true;
  };
}

/** The base keys, those that delete backward or forward working across a chunk's edge as anywhere else. */
export const chunkBlindKeymap: Readonly<Record<string, Command>> = Object.fromEntries(
  Object.entries(baseKeymap).map(([key, command]) => {
    if (/(^|-)Backspace$|^Ctrl-h$/.test(key)) return [key, acrossChunks(command, false)];
    if (/(^|-)Delete$|^Ctrl-d$|^Alt-d$/.test(key)) return [key, acrossChunks(command, true)];
    return [key, command];
  }),
);
