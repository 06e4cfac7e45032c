// Refuses local changes that would make a document too large to load again.
import type { Node as PMNode } from "prosemirror-model";
import { Plugin } from "prosemirror-state";
import { documentLimits } from "../model";
import { limitMessages } from "../model/limits";
import { changedRanges, type ChangedRange } from "./changedRanges";
import { blockCount } from "./chunks";
import { scriptSchema } from "./schema";

const chunkType = scriptSchema.nodes.chunk;
import { isFromOutside } from "./transactionMeta";

/**
 * The sentence for a document past the limits, or null when it is within them. Only the blocks
 * in `ranges` (what a change touched) are looked at; the rest were checked before.
 */
export function limitBreach(doc: PMNode, before: PMNode, ranges: readonly ChangedRange[] = [{ from: 0, to: doc.content.size }]): string | null {
  if (blockCount(doc) > documentLimits.blocks && blockCount(doc) > blockCount(before)) return limitMessages.blocks;
  let breach: string | null = null;
  const check = (node: PMNode) => {
    if (breach !== null) return;
    if (node.content.size > documentLimits.blockText) breach = limitMessages.text;
    else if (node.childCount > documentLimits.styleRanges) {
      // Neighbouring text nodes always differ in their marks, so each styled one is one range.
      let styled = 0;
      node.forEach((child) => {
        if (child.marks.length > 0) styled++;
      });
      if (styled > documentLimits.styleRanges) breach = limitMessages.styles;
    }
  };
  for (const { from, to } of ranges) {
    doc.nodesBetween(Math.max(0, from - 1), Math.min(doc.content.size, to + 1), (node) => {
      if (node.type === chunkType) return true;
      check(node);
      return false;
    });
  }
  return breach;
}

export function documentLimitsPlugin(onRefused: (message: string) => void): Plugin {
  return new Plugin({
    filterTransaction(tr, state) {
      if (!tr.docChanged || isFromOutside(tr)) return true;
      const breach = limitBreach(tr.doc, state.doc, changedRanges([tr]));
      if (breach === null) return true;
      onRefused(breach);
      return false;
    },
  });
}
