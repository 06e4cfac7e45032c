// A document-wide decoration set whose lookup of one block's decorations is a step on from the last
// one. The view asks every set for every block's decorations, in order, on each update, and the
// set's own lookup scans its list of blocks from the start, which on a long script with marks
// everywhere costs more than the rest of the keystroke.
import type { Node as PMNode } from "prosemirror-model";
import { Plugin, type EditorState } from "prosemirror-state";
import { type Decoration, type DecorationSource, DecorationSet } from "prosemirror-view";

interface SetInside {
  children: readonly (number | DecorationSet)[];
  local: readonly Decoration[];
}

const indexed = new WeakMap<DecorationSet, DecorationSet>();
// The sets `withChildIndex` made.
const indexedSets = new WeakSet<DecorationSet>();

/**
 * The same set, answering `forChild` by block offset from where it last answered, and drawing each block's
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
  const children = inside.children;
  const count = children.length / 3;
  // The view asks for the blocks in order: look on from the last answer, else search.
  let last = 0;
  const find = (offset: number): DecorationSet | undefined => {
    let i = last;
    if (i < count && (children[i * 3] as number) <= offset) {
      while (i < count && (children[i * 3] as number) < offset) i++;
    } else {
      let lo = 0;
      let hi = count;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if ((children[mid * 3] as number) < offset) lo = mid + 1;
        else hi = mid;
      }
      i = lo;
    }
    last = i;
    return i < count && children[i * 3] === offset ? (children[i * 3 + 2] as DecorationSet) : undefined;
  };
  const quick = Object.create(set, {
    forChild: {
      value: (offset: number, child: PMNode): DecorationSet => {
        const blockSet = child.isLeaf ? undefined : find(offset);
        if (!blockSet) return DecorationSet.empty;
        return draw ? drawnOnce(blockSet, child, draw) : blockSet;
      },
    },
  }) as DecorationSet;
  indexed.set(set, quick);
  indexedSets.add(quick);
  return quick;
}

const drawn = new WeakMap<DecorationSet, DecorationSet>();

function drawnOnce(blockSet: DecorationSet, block: PMNode, draw: (blockSet: DecorationSet, block: PMNode) => DecorationSet): DecorationSet {
  let out = drawn.get(blockSet);
  if (!out) drawn.set(blockSet, (out = draw(blockSet, block)));
  return out;
}

type SetMethods = {
  localsInner(node: PMNode): readonly Decoration[];
  eq(other: unknown): boolean;
  forEachSet(f: (set: DecorationSet) => void): void;
};
const merges = new WeakMap<DecorationSet, { sets: readonly DecorationSet[]; merged: DecorationSet }[]>();
const joined = new WeakMap<DecorationSet, { rest: readonly DecorationSet[]; set: DecorationSet }>();
const byPos = (a: Decoration, b: Decoration) => a.from - b.from || a.to - b.to;

/**
 * Several document-wide sets (each from `withChildIndex`) as one, whose decorations for a block are
 * one set, the same object while each set's decorations for the block are: the view then compares
 * a block's decorations by identity rather than set by set, and makes no group of them per block.
 * Sets holding inline decorations that cross blocks are given back as they are, to be drawn apart.
 */
export function mergedSets(sets: readonly DecorationSet[]): DecorationSet[] {
  const live = sets.filter((s) => s !== DecorationSet.empty);
  if (live.length < 2 || live.some((s) => !indexedSets.has(s))) return live;
  const known = merges.get(live[0])?.find((m) => m.sets.length === live.length && m.sets.every((s, i) => s === live[i]));
  if (known) return [known.merged];
  const base = live[0];
  const merged = Object.create(base, {
    forChild: {
      value: (offset: number, child: PMNode): DecorationSet => {
        let first: DecorationSet | null = null;
        let rest: DecorationSet[] | null = null;
        for (const s of live) {
          const found = s.forChild(offset, child) as DecorationSet;
          if (found === DecorationSet.empty) continue;
          if (first === null) first = found;
          else (rest ??= []).push(found);
        }
        if (first === null) return DecorationSet.empty;
        if (rest === null) return first;
        const was = joined.get(first);
        if (was && was.rest.length === rest.length && was.rest.every((s, i) => s === rest[i])) return was.set;
        const set = DecorationSet.create(child, [first, ...rest].flatMap((s) => s.find()));
        joined.set(first, { rest, set });
        return set;
      },
    },
    localsInner: {
      value: (node: PMNode): readonly Decoration[] => {
        const all = live.flatMap((s) => (s as unknown as SetMethods).localsInner(node));
        return all.sort(byPos);
      },
    },
    eq: {
      value: (other: unknown): boolean => other === merged,
    },
    forEachSet: {
      value: (f: (set: DecorationSet) => void) => live.forEach((s) => (s as unknown as SetMethods).forEachSet(f)),
    },
    find: {
      value: (start?: number, end?: number, predicate?: (spec: { [key: string]: unknown }) => boolean) =>
        live.flatMap((s) => s.find(start, end, predicate)),
    },
    map: {
      value: () => {
        throw new Error("merged decorations are made anew for each state");
      },
    },
  }) as DecorationSet;
  merges.set(base, [...(merges.get(base) ?? []).slice(-3), { sets: live, merged }]);
  return [merged];
}

/**
 * The plugins, drawing their decorations as one set (`mergedSets`) through the returned `drawing`
 * plugin; where they cannot be merged each draws its own as before. Each plugin's state stays
 * under its key.
 */
export function drawnTogether(plugins: readonly Plugin[]): { plugins: Plugin[]; drawing: Plugin } {
  type Draw = (this: Plugin, state: EditorState) => DecorationSource | null | undefined;
  const draws = plugins.map((p) => p.spec.props?.decorations as Draw | undefined);
  const perState = new WeakMap<EditorState, { own: (DecorationSet | null)[]; merged: DecorationSet | null }>();
  const drawn = (state: EditorState) => {
    let out = perState.get(state);
    if (!out) {
      const own = draws.map((d, i) => (d ? ((d.call(plugins[i], state) as DecorationSet | null | undefined) ?? null) : null));
      const sets = mergedSets(own.filter((s) => s !== null));
      out = { own, merged: sets.length === 1 ? sets[0] : null };
      perState.set(state, out);
    }
    return out;
  };
  const copies = plugins.map((p, i) =>
    draws[i] === undefined
      ? p
      : new Plugin({
          ...p.spec,
          props: {
            ...p.spec.props,
            decorations: (state: EditorState) => {
              const out = drawn(state);
              return out.merged === null ? out.own[i] : null;
            },
          },
        }),
  );
  const drawing = new Plugin({ props: { decorations: (state) => drawn(state).merged } });
  return { plugins: copies, drawing };
}
