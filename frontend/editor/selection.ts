// The block that holds the selection, and placing a selection by block id and offsets.
import type { Node as PMNode } from "prosemirror-model";
import { TextSelection, type EditorState, type Selection } from "prosemirror-state";
import type { CaretPosition } from "../app/editorCommand";
import { blockIndexAt, forEachBlock } from "./chunks";

export interface CurrentBlock {
  node: PMNode;
  index: number;
  /** Position of the node's opening. */
  pos: number;
  /** Selection start and end as offsets into the block's text. */
  from: number;
  to: number;
}

/** The block that holds the whole selection, or null when it spans blocks. */
export function currentBlock(state: EditorState): CurrentBlock | null {
  const { $from, $to } = state.selection;
  if ($from.depth < 2 || $to.depth < 2 || !$from.sameParent($to)) return null;
  const pos = $from.before(2);
  return { node: $from.parent, index: blockIndexAt(state.doc, pos + 1), pos, from: $from.parentOffset, to: $to.parentOffset };
}

export function caretPosition(state: EditorState): CaretPosition | null {
  const cur = currentBlock(state);
  if (!cur) return null;
  const caret: CaretPosition = { blockId: cur.node.attrs.id as string, offset: cur.from };
  if (cur.to !== cur.from) caret.end = cur.to;
  return caret;
}

export function sameCaret(a: CaretPosition | null, b: CaretPosition | null): boolean {
  return a === b || (a !== null && b !== null && a.blockId === b.blockId && a.offset === b.offset && a.end === b.end);
}

/** Where a computed change puts the caret: a block and offsets, clamped to its length. */
export interface CaretTarget {
  blockId: string;
  from: number;
  to?: number;
}

export function blockPosition(doc: PMNode, blockId: string): { node: PMNode; pos: number; index: number } | null {
  let found: { node: PMNode; pos: number; index: number } | null = null;
  forEachBlock(doc, (node, pos, index) => {
    if (found === null && node.attrs.id === blockId) found = { node, pos, index };
  });
  return found;
}

export function selectionAt(doc: PMNode, target: CaretTarget): Selection | null {
  const at = blockPosition(doc, target.blockId);
  if (!at) return null;
  const size = at.node.content.size;
  const clamp = (n: number) => Math.max(0, Math.min(size, n));
  const from = at.pos + 1 + clamp(target.from);
  const to = at.pos + 1 + clamp(target.to ?? target.from);
  return TextSelection.create(doc, from, to);
}
