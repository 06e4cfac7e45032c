import { describe, expect, it } from "vitest";
import { Decoration, DecorationSet } from "prosemirror-view";
import type { Node as PMNode } from "prosemirror-model";
import type { Block } from "../model";
import { withChildIndex } from "./childIndex";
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
