// Marks carried by the editor's transactions.
import type { Transaction } from "prosemirror-state";

const outside = "fromOutside";
const typeChange = "typeChange";
const typed = "typed";

/** Marks a change that must not be reported back as the writer's own. */
export function markFromOutside(tr: Transaction): Transaction {
  return tr.setMeta(outside, true);
}

export function isFromOutside(tr: Transaction): boolean {
  return tr.getMeta(outside) === true;
}

/** Marks a change of a block's type, which keeps the Tab chain running. */
export function markTypeChange(tr: Transaction): Transaction {
  return tr.setMeta(typeChange, true);
}

export function isTypeChange(tr: Transaction): boolean {
  return tr.getMeta(typeChange) === true;
}

/** Marks a character the writer typed, one key of a burst of typing. */
export function markTyped(tr: Transaction): Transaction {
  return tr.setMeta(typed, true);
}

export function isTyped(tr: Transaction): boolean {
  return tr.getMeta(typed) === true;
}
