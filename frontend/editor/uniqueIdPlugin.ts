// Keeps block ids unique: a block without an id gets one, and a copy of a block gets a fresh id
// and loses the fields (scene number, revision and the like) of the block it was copied from.
import type { Node as PMNode } from "prosemirror-model";
import { Plugin, PluginKey, type Transaction } from "prosemirror-state";
import { AttrStep, ReplaceAroundStep, ReplaceStep } from "prosemirror-transform";
import { newId } from "../model";
import { changedRanges, type ChangedRange } from "./changedRanges";
import { forEachBlock } from "./chunks";

export const uniqueIdKey = new PluginKey("uniqueId");

function touches(ranges: readonly ChangedRange[], start: number, end: number): boolean {
  return ranges.some((r) => (r.from === r.to ? r.from > start && r.from < end : r.from < end && r.to > start));
}

function addsBlocks(tr: Transaction): boolean {
  return tr.steps.some((step) => {
    if (step instanceof AttrStep) return true;
    if (!(step instanceof ReplaceStep) && !(step instanceof ReplaceAroundStep)) return true;
    let blocks = false;
    step.slice.content.forEach((node) => {
      if (!node.isText) blocks = true;
    });
    return blocks;
  });
}

export function uniqueIdPlugin(): Plugin {
  return new Plugin({
    key: uniqueIdKey,
    appendTransaction(trs, _old, state) {
      if (!trs.some((tr) => tr.docChanged)) return null;
      // Typing inside blocks brings in no block, so no id can be missing or repeated.
      if (!trs.some(addsBlocks)) return null;
      const holders = new Map<string, number>();
      let fix = false;
      forEachBlock(state.doc, (node) => {
        const id = node.attrs.id as string | null;
        if (!id) {
          fix = true;
          return;
        }
        const count = holders.get(id) ?? 0;
        if (count > 0) fix = true;
        holders.set(id, count + 1);
      });
      if (!fix) return null;

      // Of several holders of one id, the one the change did not touch is the original and keeps
      // it; when the change touched them all, the first one does.
      const ranges = changedRanges(trs);
      const keeper = new Map<string, number>();
      forEachBlock(state.doc, (node: PMNode, offset) => {
        const id = node.attrs.id as string | null;
        if (!id || (holders.get(id) ?? 0) < 2) return;
        const untouched = !touches(ranges, offset, offset + node.nodeSize);
        if (!keeper.has(id) || (untouched && keeper.get(id)! < 0)) keeper.set(id, untouched ? offset : -1 - offset);
      });

      const tr = state.tr;
      forEachBlock(state.doc, (node, offset) => {
        const id = node.attrs.id as string | null;
        if (!id) {
          tr.setNodeAttribute(offset, "id", newId("b"));
          return;
        }
        if ((holders.get(id) ?? 0) < 2) return;
        const keep = keeper.get(id)!;
        if (offset === (keep < 0 ? -1 - keep : keep)) return;
        tr.setNodeMarkup(offset, undefined, { ...node.attrs, id: newId("b"), meta: null });
      });
      return tr;
    },
  });
}
