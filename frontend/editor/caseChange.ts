// Changing the case of the selected text in place, keeping marks and the selection.
import { TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import { titleCase } from "../model";
import { scriptSchema } from "./schema";

export type CaseChange = "upper" | "lower" | "title";

export { titleCase };

export function changeCase(state: EditorState, to: CaseChange): Transaction | null {
  const { from, to: end } = state.selection;
  if (from === end) return null;
  const pieces: { at: number; size: number; text: string; marks: readonly import("prosemirror-model").Mark[] }[] = [];
  state.doc.nodesBetween(from, end, (node, pos, parent) => {
    if (!node.isText || !parent) return;
    const a = Math.max(from, pos);
    const b = Math.min(end, pos + node.nodeSize);
    if (a >= b) return;
    const old = node.text!.slice(a - pos, b - pos);
    let text: string;
    if (to === "upper") text = old.toUpperCase();
    else if (to === "lower") text = old.toLowerCase();
    else {
      const blockStart = state.doc.resolve(a).start();
      text = titleCase(old, state.doc.textBetween(blockStart, a));
    }
    if (text !== old) pieces.push({ at: a, size: b - a, text, marks: node.marks });
  });
  if (pieces.length === 0) return null;
  const tr = state.tr;
  for (let i = pieces.length - 1; i >= 0; i--) {
    const p = pieces[i];
    tr.replaceWith(p.at, p.at + p.size, scriptSchema.text(p.text, p.marks));
  }
  tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map(from, -1), tr.mapping.map(end, 1)));
  return tr;
}
