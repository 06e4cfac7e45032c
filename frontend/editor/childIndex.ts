// A document-wide decoration set whose lookup of one block's decorations is a map read. The view
// asks every set for every block's decorations on each update, and the set's own lookup scans its
// list of blocks from the start, which on a long script with marks everywhere costs more than the
// rest of the keystroke.
import type { Node as PMNode } from "prosemirror-model";
import { type Decoration, DecorationSet } from "prosemirror-view";

interface SetInside {
  children: readonly (number | DecorationSet)[];
  local: readonly Decoration[];
}

const indexed = new WeakMap<DecorationSet, DecorationSet>();

/**
 * The same set, answering `forChild` from an index by block offset, and drawing each block's
 * decorations through `draw` when given (called once per block set, as block sets that a change
 * did not touch keep their identity). A set holding inline decorations that cross blocks keeps its
 * own lookup, which cuts them per block.
 */
export function withChildIndex(set: DecorationSet, draw?: (blockSet: DecorationSet, block: PMNode) => DecorationSet): DecorationSet {
  if (set === DecorationSet.empty) return set;
  const known = indexed.get(set);
  if (known) return known;
  const inside = set as unknown as SetInside;
  if (!Array.isArray(inside.children) || !Array.isArray(inside.local) || inside.local.some((d) => d.inline)) return set;
  const byOffset = new Map<number, DecorationSet>();
  for (let i = 0; i + 2 < inside.children.length; i += 3) byOffset.set(inside.children[i] as number, inside.children[i + 2] as DecorationSet);
  const quick = Object.create(set, {
    forChild: {
      value: (offset: number, child: PMNode): DecorationSet => {
        const blockSet = child.isLeaf ? undefined : byOffset.get(offset);
        if (!blockSet) return DecorationSet.empty;
        return draw ? drawnOnce(blockSet, child, draw) : blockSet;
      },
    },
  }) as DecorationSet;
  indexed.set(set, quick);
  return quick;
}

const drawn = new WeakMap<DecorationSet, DecorationSet>();

function drawnOnce(blockSet: DecorationSet, block: PMNode, draw: (blockSet: DecorationSet, block: PMNode) => DecorationSet): DecorationSet {
  let out = drawn.get(blockSet);
  if (!out) drawn.set(blockSet, (out = draw(blockSet, block)));
  return out;
}
