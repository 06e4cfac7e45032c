// A decoration set whose blocks' decorations are drawn through a function, once for each block's set:
// the sets of blocks (and chunks) that a change did not touch keep their identity, so the drawn
// ones do too, and the view compares them by identity.
import type { Node as PMNode } from "prosemirror-model";
import { DecorationSet, type Decoration, type DecorationSource } from "prosemirror-view";

type Draw = (blockSet: DecorationSet, block: PMNode) => DecorationSet;

const wrappers = new WeakMap<DecorationSet, WeakMap<Draw, DecorationSet>>();

/**
 * A child's decorations as one set: a mark running over several blocks comes with the child's own
 * marks as a group of sets, which has no `find`.
 */
function asSet(found: DecorationSource, node: PMNode): DecorationSet {
  if (found instanceof DecorationSet) return found;
  const all: Decoration[] = [];
  found.forEachSet((set) => all.push(...set.find()));
  return DecorationSet.create(node, all);
}

function answering(set: DecorationSet, draw: Draw, child: (found: DecorationSet, node: PMNode) => DecorationSet): DecorationSet {
  let byDraw = wrappers.get(set);
  if (!byDraw) wrappers.set(set, (byDraw = new WeakMap()));
  let out = byDraw.get(draw);
  if (!out) {
    out = Object.create(set, {
      forChild: {
        value: (offset: number, node: PMNode): DecorationSet => {
          const found = set.forChild(offset, node);
          return found === DecorationSet.empty ? (found as DecorationSet) : child(asSet(found, node), node);
        },
      },
    }) as DecorationSet;
    byDraw.set(draw, out);
  }
  return out;
}

const drawn = new WeakMap<DecorationSet, WeakMap<Draw, DecorationSet>>();

function drawnOnce(blockSet: DecorationSet, block: PMNode, draw: Draw): DecorationSet {
  let byDraw = drawn.get(blockSet);
  if (!byDraw) drawn.set(blockSet, (byDraw = new WeakMap()));
  let out = byDraw.get(draw);
  if (!out) byDraw.set(draw, (out = draw(blockSet, block)));
  return out;
}

/** The document's set, each block's decorations drawn through `draw` (positions from the block's start). */
export function drawnPerBlock(set: DecorationSet, draw: Draw): DecorationSet {
  if (set === DecorationSet.empty) return set;
  return answering(set, draw, (chunkSet) => answering(chunkSet, draw, (blockSet, block) => drawnOnce(blockSet, block, draw)));
}
