import { describe, expect, it } from "vitest";
import { Decoration, DecorationSet } from "prosemirror-view";
import type { Block } from "../model";
import { editorDocFromBlocks } from "./conversion";
import { drawnPerBlock } from "./perBlock";
import { mergedMarks, restoreMarks, unseenHint } from "./unseen";

// Enough blocks for two chunks; the marks sit in the first block and in one of the second chunk.
const blocks: Block[] = Array.from({ length: 60 }, (_, i) => ({ id: `b${i}`, type: "action", text: i === 0 ? "The rain falls." : `Line ${i}.` }));
const doc = editorDocFromBlocks(blocks);

/** The block set the view is given for block `index`, asked as the view asks: chunk, then block. */
function blockSet(set: DecorationSet, index: number): DecorationSet {
  let pos = 0;
  let seen = 0;
  for (let c = 0; c < doc.childCount; c++) {
    const chunk = doc.child(c);
    if (index < seen + chunk.childCount) {
      const inChunk = set.forChild(pos, chunk) as DecorationSet;
      let at = 0;
      for (let i = 0; i < index - seen; i++) at += chunk.child(i).nodeSize;
      return inChunk.forChild(at, chunk.child(index - seen)) as DecorationSet;
    }
    seen += chunk.childCount;
    pos += chunk.nodeSize;
  }
  throw new Error("no such block");
}

describe("unseen marks as drawn", () => {
  it("draws overlapping or touching marks of a block as one span listing each hint, keeping apart pieces and deletions", () => {
    expect(doc.childCount).toBeGreaterThan(1);
    const set = restoreMarks(doc, [
      { id: "b0", start: 0, end: 3, by: "Ana", at: 1 },
      { id: "b0", start: 2, end: 6, by: "Bo", at: 2 },
      { id: "b0", start: 6, end: 8, by: "Ana", at: 1 },
      { id: "b0", start: 10, end: 12, by: "Ana", at: 3 },
      { id: "b0", start: 9, end: 9, by: "Bo", at: 4 },
      { id: "b50", start: 1, end: 4, by: "Cy", at: 5 },
    ]);
    const drawn = drawnPerBlock(set, mergedMarks);
    const look = (d: DecorationSet) =>
      d.find().map((x) => [x.from, x.to, (x as unknown as { type: { attrs?: { title?: string } } }).type.attrs?.title ?? "widget"]);
    expect(look(blockSet(drawn, 0))).toEqual([
      [0, 8, `${unseenHint("Ana", 1)}\n${unseenHint("Bo", 2)}`],
      [9, 9, "widget"],
      [10, 12, unseenHint("Ana", 3)],
    ]);
    // a block with a single mark is drawn from the set itself, and every drawn set keeps its identity
    expect(blockSet(drawn, 50)).toBe(blockSet(set, 50));
    expect(blockSet(drawn, 0)).toBe(blockSet(drawn, 0));
    expect(drawnPerBlock(set, mergedMarks)).toBe(drawn);
    expect(look(drawn)).toEqual(look(set));
  });

  it("draws a block holding its own mark and part of one that runs on from the block before", () => {
    // "The rain falls." fills 2..17 and "Line 1." 19..26: a co-writer's Enter and typing mark both.
    const marked = (from: number, to: number) => Decoration.inline(from, to, { class: "unseen", title: unseenHint("Ana", 1) }, { by: "Ana", at: 1 });
    const set = DecorationSet.create(doc, [marked(12, 22), marked(24, 26)]);
    const drawn = drawnPerBlock(set, mergedMarks);
    const spans = (d: DecorationSet) => d.find().map((x) => [x.from, x.to]);
    expect(spans(blockSet(drawn, 0))).toEqual([[10, 15]]);
    expect(spans(blockSet(drawn, 1))).toEqual([
      [0, 3],
      [5, 7],
    ]);
  });
});
