// Backspace and Delete next to an empty block remove that block and leave the other one whole,
// with its id and type, instead of pouring it into the empty one.
import type { Command } from "prosemirror-state";
import { TextSelection } from "prosemirror-state";
import { blockAt, blockCount, deleteBlock } from "./chunks";
import { currentBlock } from "./selection";

export const removeEmptyBefore: Command = (state, dispatch) => {
  const cur = currentBlock(state);
  if (!cur || !state.selection.empty || cur.from !== 0 || cur.index === 0 || cur.node.content.size === 0) return false;
  const before = blockAt(state.doc, cur.index - 1)!;
  if (before.node.content.size !== 0) return false;
  if (dispatch) {
    const tr = deleteBlock(state.tr, before.pos);
    dispatch(tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map(cur.pos) + 1)).scrollIntoView());
  }
  return true;
};

export const removeEmptyAfter: Command = (state, dispatch) => {
  const cur = currentBlock(state);
  if (!cur || !state.selection.empty || cur.node.content.size !== 0 || cur.index + 1 >= blockCount(state.doc)) return false;
  const after = blockAt(state.doc, cur.index + 1)!;
  if (after.node.content.size === 0) return false;
  if (dispatch) {
    const tr = deleteBlock(state.tr, cur.pos);
    dispatch(tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map(after.pos) + 1)).scrollIntoView());
  }
  return true;
};
