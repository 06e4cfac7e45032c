// Turns a document the editor computed itself into one transaction marked as coming from outside.
import type { EditorState, Transaction } from "prosemirror-state";
import type { Block } from "../model";
import { selectionAt, type CaretTarget } from "./selection";
import { syncEditorState } from "./syncEditorState";
import { markFromOutside } from "./transactionMeta";

export function computedTransaction(state: EditorState, blocks: readonly Block[], caret?: CaretTarget): Transaction {
  const tr = syncEditorState(state, blocks) ?? state.tr;
  if (caret) {
    const selection = selectionAt(tr.doc, caret);
    if (selection) tr.setSelection(selection);
  }
  return markFromOutside(tr).scrollIntoView();
}
