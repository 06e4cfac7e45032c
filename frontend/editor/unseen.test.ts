import { describe, expect, it } from "vitest";
import { EditorState, type Transaction } from "prosemirror-state";
import type { Block } from "../model";
import { chunkSizesPlugin } from "./chunks";
import { editorDocFromBlocks } from "./conversion";
import { syncEditorState } from "./syncEditorState";
import { markFromOutside } from "./transactionMeta";
import {
  marksForStorage,
  maxStoredMarks,
  parseStoredMarks,
  remoteRanges,
  unseenChanges,
  unseenKey,
  unseenMarksOf,
  unseenPlugin,
  unseenSummary,
  type UnseenInstruction,
} from "./unseen";

// one chunk at 0: "Rain falls." occupies 2..13, "Wind." 15..20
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
    let s = tell(start(), { add: { ranges: [{ from: 7, to: 12 }, { from: 15, to: 15 }], by: "Ana" } });
    expect(marks(s)).toEqual([[7, 12, "Ana"], [15, 15, "Ana"]]);
    s = s.apply(markFromOutside(s.tr.insertText("X", 7)));
    s = s.apply(markFromOutside(s.tr.insertText("Y", 13)));
    expect(marks(s)[0]).toEqual([8, 13, "Ana"]);
  });

  it("clears only what the writer typed over, keeping the parts before and after; deletions clear nothing", () => {
    let s = tell(start(), { add: { ranges: [{ from: 2, to: 12 }], by: "Ana" } });
    s = s.apply(s.tr.insertText("ee", 5, 6));
    expect(marks(s)).toEqual([[2, 5, "Ana"], [7, 13, "Ana"]]);
    s = s.apply(s.tr.delete(9, 10));
    expect(marks(s)).toEqual([[2, 5, "Ana"], [7, 12, "Ana"]]);
  });

  it("marks a range as seen, keeping pieces outside it, and all at once", () => {
    let s = tell(start(), { add: { ranges: [{ from: 2, to: 12 }, { from: 16, to: 16 }], by: "Ana" } });
    s = tell(s, { seen: { from: 4, to: 17 } });
    expect(marks(s)).toEqual([[2, 4, "Ana"]]);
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
    expect(marks(s)).toEqual([[2, 6, "Ana"], [17, 20, "Bo"], [20, 20, "Bo"]]);
  });

  it("stores one entry per block a range overlaps, and a deletion in the first block holding it", () => {
    const s = tell(start(), { add: { ranges: [{ from: 9, to: 18 }, { from: 14, to: 14 }], by: "Ana" } });
    expect(marksForStorage(s)).toEqual([
      { id: "a", start: 7, end: 11, by: "Ana", at: 1000 },
      { id: "b", start: 0, end: 3, by: "Ana", at: 1000 },
      // between the blocks: the next block's span starts one before its text
      { id: "b", start: 0, end: 0, by: "Ana", at: 1000 },
    ]);
  });

  it.each<[string, number, string]>([
    ["inside a chunk", 10, "b11"],
    ["the last of a chunk", 31, "b32"],
    ["the first of a chunk", 32, "b33"],
  ])("stores a co-writer's deletion of a whole block, %s, with the block after it, and reads it back there", (_name, gone, after) => {
    const long: Block[] = Array.from({ length: 100 }, (_, i) => ({ id: `b${i}`, type: "action", text: `Line ${i}.` }));
    const state = EditorState.create({ doc: editorDocFromBlocks(long), plugins: [unseenPlugin({ now: () => 1000 }), chunkSizesPlugin()] });
    const rest = long.filter((_, i) => i !== gone);
    const tr = syncEditorState(state, rest)!;
    const changed = state.apply(markFromOutside(tr.setMeta(unseenKey, { add: { ranges: remoteRanges(state.doc, tr), by: "Ana" } })));
    const stored = marksForStorage(changed);
    expect(stored).toEqual([{ id: after, start: 0, end: 0, by: "Ana", at: 1000 }]);
    const reopened = EditorState.create({ doc: editorDocFromBlocks(rest), plugins: [unseenPlugin({ now: () => 1000 })] });
    expect(marksForStorage(tell(reopened, { restore: stored }))).toEqual(stored);
  });

  it("counts one author's nearby changes as one place and two authors' as two", () => {
    let s = tell(start(), { add: { ranges: [{ from: 2, to: 4 }, { from: 6, to: 7 }], by: "Ana" } });
    expect(unseenSummary(unseenChanges(unseenMarksOf(s), s.doc))).toBe("Ana changed 1 place");
    s = tell(s, { add: { ranges: [{ from: 16, to: 17 }], by: "Bo" } });
    expect(unseenSummary(unseenChanges(unseenMarksOf(s), s.doc))).toBe("2 co-writers changed 2 places");
  });

  it.each<[string, string[], string]>([
    ["whole neighbouring blocks", ["b10", "b11"], "Ana changed 1 place"],
    ["whole blocks either side of a chunk's edge", ["b31", "b32"], "Ana changed 1 place"],
    ["a run of blocks over two chunk edges", Array.from({ length: 36 }, (_, i) => `b${30 + i}`), "Ana changed 1 place"],
    ["blocks with an unmarked block between, across an edge", ["b31", "b33"], "Ana changed 2 places"],
  ])("counts marks read back per block as places as they read on the page: %s", (_name, ids, summary) => {
    const long: Block[] = Array.from({ length: 100 }, (_, i) => ({ id: `b${i}`, type: "action", text: `Line ${i}.` }));
    const state = EditorState.create({ doc: editorDocFromBlocks(long), plugins: [unseenPlugin({ now: () => 1000 })] });
    const s = tell(state, { restore: ids.map((id) => ({ id, start: 0, end: long.find((b) => b.id === id)!.text.length, by: "Ana", at: 1 })) });
    expect(unseenSummary(unseenChanges(unseenMarksOf(s), s.doc))).toBe(summary);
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
