// Backspace and Delete next to an empty block remove that block and leave the other one whole,
// with its id and type, instead of pouring it into the empty one.
import type { Command } from "prosemirror-state";
import { TextSelection } from "prosemirror-state";
import { currentBlock } from "./selection";

export const removeEmptyBefore: Command = (state, dispatch) => {
  const cur = currentBlock(state);
  if (!cur || !state.selection.empty || cur.from !== 0 || cur.index === 0 || cur.node.content.size === 0) return false;
  const before = state.doc.child(cur.index - 1);
  if (before.content.size !== 0) return false;
  if (dispatch) {
    const start = cur.pos - before.nodeSize;
    const tr = state.tr.delete(start, cur.pos);
    dispatch(tr.setSelection(TextSelection.create(tr.doc, start + 1)).scrollIntoView());
  }
  return true;
};

export const removeEmptyAfter: Command = (state, dispatch) => {
  const cur = currentBlock(state);
  if (!cur || !state.selection.empty || cur.node.content.size !== 0 || cur.index + 1 >= state.doc.childCount) return false;
  if (state.doc.child(cur.index + 1).content.size === 0) return false;
  if (dispatch) {
    const tr = state.tr.delete(cur.pos, cur.pos + cur.node.nodeSize);
    dispatch(tr.setSelection(TextSelection.create(tr.doc, cur.pos + 1)).scrollIntoView());
  }
  return true;
};
