import { describe, expect, it } from "vitest";
import { Decoration, DecorationSet } from "prosemirror-view";
import type { Node as PMNode } from "prosemirror-model";
import type { Block } from "../model";
import { mergedSets, withChildIndex } from "./childIndex";
import { editorDocFromBlocks } from "./conversion";
import { mergedMarks, restoreMarks, unseenHint } from "./unseen";

const blocks: Block[] = [
  { id: "a", type: "action", text: "The rain falls." },
  { id: "b", type: "action", text: "" },
  { id: "c", type: "character", text: "MARA" },
  { id: "d", type: "dialogue", text: "Come in." },
];
const doc = editorDocFromBlocks(blocks);
const starts: number[] = [];
doc.forEach((_n, pos) => starts.push(pos));

/** What each block gets from a set, as comparable text. */
function perBlock(set: DecorationSet, d: PMNode = doc): string[] {
  const out: string[] = [];
  d.forEach((node, pos) => {
    const child = set.forChild(pos, node) as DecorationSet;
    out.push(child.find().map((x) => `${x.from}-${x.to}:${JSON.stringify(x.spec)}`).join(","));
  });
  return out;
}

describe("withChildIndex", () => {
  // a fresh list each time: building a set consumes the list it is given
  const decos = () => [
    Decoration.inline(starts[0] + 1, starts[0] + 4, { class: "x" }, { n: 1 }),
    Decoration.inline(starts[0] + 2, starts[0] + 9, { class: "y" }, { n: 2 }),
    Decoration.widget(starts[2] + 1, () => document.createElement("span"), { n: 3 }),
    Decoration.node(starts[3], starts[3] + doc.child(3).nodeSize, { class: "z" }, { n: 4 }),
    Decoration.widget(starts[1], () => document.createElement("span"), { n: 5 }),
    Decoration.inline(starts[3] + 1, starts[3] + 3, { class: "w" }, { n: 6 }),
  ];

  it("gives every block what the set's own lookup gives, and keeps the set's decorations, equality and mapping", () => {
    const set = DecorationSet.create(doc, decos());
    const quick = withChildIndex(set);
    expect(quick).not.toBe(set);
    expect(perBlock(quick)).toEqual(perBlock(set));
    // asked out of order, as a view asks after a change in the middle
    const one = (x: DecorationSet, i: number) =>
      (x.forChild(starts[i], doc.child(i)) as DecorationSet).find().map((d) => `${d.from}-${d.to}:${JSON.stringify(d.spec)}`).join(",");
    const order = [3, 0, 2, 1, 3];
    expect(order.map((i) => one(quick, i))).toEqual(order.map((i) => perBlock(set)[i]));
    expect(quick.find()).toEqual(set.find());
    expect((quick as unknown as { eq(o: DecorationSet): boolean }).eq(set)).toBe(true);
    expect(withChildIndex(set)).toBe(quick);
    expect(withChildIndex(DecorationSet.empty)).toBe(DecorationSet.empty);
  });

  it("leaves a set alone when it holds an inline decoration crossing blocks", () => {
    const across = DecorationSet.create(doc, [...decos(), Decoration.inline(starts[0] + 3, starts[3] + 2, { class: "v" })]);
    expect(withChildIndex(across)).toBe(across);
  });
});

describe("unseen marks as drawn", () => {
  it("draws overlapping or touching marks of a block as one span listing each hint, keeping apart pieces and deletions", () => {
    const set = restoreMarks(doc, [
      { id: "a", start: 0, end: 3, by: "Ana", at: 1 },
      { id: "a", start: 2, end: 6, by: "Bo", at: 2 },
      { id: "a", start: 6, end: 8, by: "Ana", at: 1 },
      { id: "a", start: 10, end: 12, by: "Ana", at: 3 },
      { id: "a", start: 9, end: 9, by: "Bo", at: 4 },
      { id: "d", start: 1, end: 4, by: "Cy", at: 5 },
    ]);
    const drawn = withChildIndex(set, mergedMarks);
    const look = (d: DecorationSet) =>
      d.find().map((x) => [x.from, x.to, (x as unknown as { type: { attrs?: { title?: string } } }).type.attrs?.title ?? "widget"]);
    expect(look(drawn.forChild(starts[0], doc.child(0)) as DecorationSet)).toEqual([
      [0, 8, `${unseenHint("Ana", 1)}\n${unseenHint("Bo", 2)}`],
      [9, 9, "widget"],
      [10, 12, unseenHint("Ana", 3)],
    ]);
    // a block with a single mark is drawn from the set itself
    expect(drawn.forChild(starts[3], doc.child(3))).toBe(set.forChild(starts[3], doc.child(3)));
  });
});

describe("mergedSets", () => {
  const widget = (pos: number, n: number) => Decoration.widget(pos, () => document.createElement("span"), { n });
  const first = () => [Decoration.inline(starts[0] + 1, starts[0] + 4, { class: "x" }, { n: 1 }), widget(starts[2] + 1, 2), widget(starts[1], 7)];
  const second = () => [Decoration.inline(starts[0] + 2, starts[0] + 6, { class: "y" }, { n: 3 }), Decoration.node(starts[3], starts[3] + doc.child(3).nodeSize, { class: "z" }, { n: 4 })];
  const sorted = (b: string) => b.split(/,(?=\d)/).sort().join(",");

  it("gives each block the decorations of all the sets as one set, the same object while the sets' are", () => {
    const a = withChildIndex(DecorationSet.create(doc, first()));
    const b = withChildIndex(DecorationSet.create(doc, second()));
    const [merged] = mergedSets([a, DecorationSet.empty, b]);
    expect(mergedSets([a, b])).toEqual([merged]);
    const together = DecorationSet.create(doc, [...first(), ...second()]);
    expect(perBlock(merged).map(sorted)).toEqual(perBlock(together).map(sorted));
    expect(merged.forChild(starts[0], doc.child(0))).toBe(merged.forChild(starts[0], doc.child(0)));
    // a block only one set marks gets that set's own
    expect(merged.forChild(starts[2], doc.child(2))).toBe(a.forChild(starts[2], doc.child(2)));
    // the blocks' own decorations sit between the blocks, from both sets
    const locals = (merged as unknown as { localsInner(n: PMNode): Decoration[] }).localsInner(doc);
    expect(locals.map((d) => d.spec.n)).toEqual([7, 4]);
    // a set changed elsewhere: another merge, the untouched block's set kept
    const b2 = withChildIndex(b.add(doc, [widget(starts[3] + 1, 5)]));
    const [again] = mergedSets([a, b2]);
    expect(again).not.toBe(merged);
    expect(again.forChild(starts[0], doc.child(0))).toBe(merged.forChild(starts[0], doc.child(0)));
  });

  it("gives back the sets as they are when one holds decorations crossing blocks", () => {
    const a = withChildIndex(DecorationSet.create(doc, first()));
    const across = withChildIndex(DecorationSet.create(doc, [Decoration.inline(starts[0] + 3, starts[3] + 2, { class: "v" })]));
    expect(mergedSets([a, across])).toEqual([a, across]);
    expect(mergedSets([DecorationSet.empty, a])).toEqual([a]);
  });
});
