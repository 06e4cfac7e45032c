import { describe, expect, it } from "vitest";
import { EditorState, type Transaction } from "prosemirror-state";
import type { Block } from "../model";
import { editorDocFromBlocks } from "./conversion";
import { markFromOutside } from "./transactionMeta";
import {
  marksForStorage,
  maxStoredMarks,
  parseStoredMarks,
  unseenChanges,
  unseenKey,
  unseenMarksOf,
  unseenPlugin,
  unseenSummary,
  type UnseenInstruction,
} from "./unseen";

// "Rain falls." occupies 1..12, "Wind." 14..19
const blocks: Block[] = [
  { id: "a", type: "action", text: "Rain falls." },
  { id: "b", type: "action", text: "Wind." },
];

function start(): EditorState {
  return EditorState.create({ doc: editorDocFromBlocks(blocks), plugins: [unseenPlugin({ now: () => 1000 })] });
}

const tell = (state: EditorState, instruction: UnseenInstruction, tr: Transaction = state.tr) =>
  state.apply(markFromOutside(tr.setMeta(unseenKey, instruction)));

const marks = (state: EditorState) =>
  unseenMarksOf(state)
    .find()
    .map((d) => [d.from, d.to, (d.spec as { by: string }).by]);

describe("unseenPlugin", () => {
  it("marks added ranges and deletions, and maps them: a start moves with text inserted at it, an end does not", () => {
    let s = tell(start(), { add: { ranges: [{ from: 6, to: 11 }, { from: 14, to: 14 }], by: "Ana" } });
    expect(marks(s)).toEqual([[6, 11, "Ana"], [14, 14, "Ana"]]);
    s = s.apply(markFromOutside(s.tr.insertText("X", 6)));
    s = s.apply(markFromOutside(s.tr.insertText("Y", 12)));
    expect(marks(s)[0]).toEqual([7, 12, "Ana"]);
  });

  it("clears only what the writer typed over, keeping the parts before and after; deletions clear nothing", () => {
    let s = tell(start(), { add: { ranges: [{ from: 1, to: 11 }], by: "Ana" } });
    s = s.apply(s.tr.insertText("ee", 4, 5));
    expect(marks(s)).toEqual([[1, 4, "Ana"], [6, 12, "Ana"]]);
    s = s.apply(s.tr.delete(8, 9));
    expect(marks(s)).toEqual([[1, 4, "Ana"], [6, 11, "Ana"]]);
  });

  it("marks a range as seen, keeping pieces outside it, and all at once", () => {
    let s = tell(start(), { add: { ranges: [{ from: 1, to: 11 }, { from: 15, to: 15 }], by: "Ana" } });
    s = tell(s, { seen: { from: 3, to: 16 } });
    expect(marks(s)).toEqual([[1, 3, "Ana"]]);
    expect(marks(tell(s, { seen: "all" }))).toEqual([]);
  });

  it("restores marks into their blocks, clamped, and drops marks of blocks that are gone", () => {
    const s = tell(start(), {
      restore: [
        { id: "a", start: -3, end: 4, by: "Ana", at: 1 },
        { id: "b", start: 2, end: 99, by: "Bo", at: 2 },
        { id: "b", start: 9, end: 1, by: "Bo", at: 3 },
        { id: "gone", start: 0, end: 2, by: "Cy", at: 4 },
      ],
    });
    expect(marks(s)).toEqual([[1, 5, "Ana"], [16, 19, "Bo"], [19, 19, "Bo"]]);
  });

  it("stores one entry per block a range overlaps, and a deletion in the first block holding it", () => {
    const s = tell(start(), { add: { ranges: [{ from: 8, to: 17 }, { from: 13, to: 13 }], by: "Ana" } });
    expect(marksForStorage(s)).toEqual([
      { id: "a", start: 7, end: 11, by: "Ana", at: 1000 },
      { id: "b", start: 0, end: 3, by: "Ana", at: 1000 },
      // between the blocks: the next block's span starts one before its text
      { id: "b", start: 0, end: 0, by: "Ana", at: 1000 },
    ]);
  });

  it("counts one author's nearby changes as one place and two authors' as two", () => {
    let s = tell(start(), { add: { ranges: [{ from: 1, to: 3 }, { from: 5, to: 6 }], by: "Ana" } });
    expect(unseenSummary(unseenChanges(unseenMarksOf(s)))).toBe("Ana changed 1 place");
    s = tell(s, { add: { ranges: [{ from: 15, to: 16 }], by: "Bo" } });
    expect(unseenSummary(unseenChanges(unseenMarksOf(s)))).toBe("2 co-writers changed 2 places");
  });
});

describe("parseStoredMarks", () => {
  it("keeps well-formed entries only, at most 5,000", () => {
    const good = { id: "a", start: 0, end: 2, by: "Ana", at: 5 };
    const text = JSON.stringify([good, { ...good, start: 1.5 }, { ...good, by: 3 }, { ...good, at: "x" }, null, 7]);
    expect(parseStoredMarks(text)).toEqual([good]);
    expect(parseStoredMarks("{")).toEqual([]);
    expect(parseStoredMarks('{"a":1}')).toEqual([]);
    expect(parseStoredMarks(null)).toEqual([]);
    expect(parseStoredMarks(JSON.stringify(Array(maxStoredMarks + 10).fill(good)))).toHaveLength(maxStoredMarks);
  });
});
