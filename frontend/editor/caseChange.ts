// Changing the case of the selected text in place, keeping marks and the selection.
import { TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import { scriptSchema } from "./schema";

export type CaseChange = "upper" | "lower" | "title";

const opensWord = (ch: string | undefined): boolean => ch === undefined || /\s/.test(ch) || ch === "(" || ch === "\u201C" || ch === '"' || ch === "-";

/**
 * The text in title case: lower case, with a capital for every letter that begins the text or
 * follows white space, "(", an opening double quote or a hyphen. An apostrophe counts only when
 * it opens a word itself ("'tis", "'hello'"), never inside one ("don't").
 */
export function titleCase(text: string, before = ""): string {
  let out = "";
  let prev = before.length > 0 ? before[before.length - 1] : undefined;
  let prev2 = before.length > 1 ? before[before.length - 2] : undefined;
  for (const ch of text) {
    const start = opensWord(prev) || (prev === "'" && opensWord(prev2));
    out += start ? ch.toUpperCase() : ch.toLowerCase();
    prev2 = prev;
    prev = ch;
  }
  return out;
}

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
