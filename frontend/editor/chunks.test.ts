import { describe, expect, it } from "vitest";
import { EditorState, TextSelection, type Command } from "prosemirror-state";
import type { Block } from "../model";
import { blockAt, blockCount, blockIndexAt, chunkBlindKeymap, chunkSizesPlugin, forEachBlock } from "./chunks";
import { blocksOfEditorDoc, blockToNode, editorDocFromBlocks } from "./conversion";
import { removeEmptyAfter, removeEmptyBefore } from "./neighbourKeys";
import { selectionAt } from "./selection";
import { syncEditorState } from "./syncEditorState";

const lines = (n: number, from = 0): Block[] => Array.from({ length: n }, (_, i) => ({ id: `b${from + i}`, type: "action", text: `Line ${from + i}.` }));
const sizes = (state: EditorState) => Array.from({ length: state.doc.childCount }, (_, i) => state.doc.child(i).childCount);
const texts = (state: EditorState) => blocksOfEditorDoc(state.doc).map((b) => b.text);

function stateAt(blocks: Block[], blockId?: string, offset = 0): EditorState {
  const state = EditorState.create({ doc: editorDocFromBlocks(blocks), plugins: [chunkSizesPlugin()] });
  return blockId ? state.apply(state.tr.setSelection(selectionAt(state.doc, { blockId, from: offset })!)) : state;
}

function run(state: EditorState, command: Command): EditorState {
  let next = state;
  expect(command(state, (tr) => (next = state.apply(tr)))).toBe(true);
  return next;
}

describe("blocks in chunks", () => {
  it("builds chunks of 32 with a short tail kept, and finds every block by index and position", () => {
    const state = stateAt(lines(100));
    expect(sizes(state)).toEqual([32, 32, 36]);
    expect(blockCount(state.doc)).toBe(100);
    forEachBlock(state.doc, (node, pos, index) => {
      expect(blockAt(state.doc, index)).toEqual({ node, pos });
      expect(blockIndexAt(state.doc, pos + 1)).toBe(index);
      expect(node.attrs.id).toBe(`b${index}`);
    });
    expect(blockAt(state.doc, 100)).toBeNull();
    expect(blockIndexAt(state.doc, state.doc.content.size)).toBe(99);
  });

  it("splits a chunk grown too long and joins one shrunk too short, the blocks untouched", () => {
    const state = stateAt(lines(70));
    const at = blockAt(state.doc, 10)!.pos;
    const pasted = state.apply(state.tr.insert(at, lines(200, 1000).map(blockToNode)));
    expect(sizes(pasted).every((n) => n >= 8 && n <= 64)).toBe(true);
    expect(texts(pasted)).toEqual([...lines(10), ...lines(200, 1000), ...lines(60, 10)].map((b) => b.text));
    // the second chunk loses all but three blocks: it joins a neighbour
    const second = blockAt(state.doc, 32)!.pos;
    const cut = state.apply(state.tr.delete(second, blockAt(state.doc, 67)!.pos));
    expect(sizes(cut)).toEqual([35]);
    expect(texts(cut)).toEqual([...lines(32), ...lines(3, 67)].map((b) => b.text));
  });

  it.each<[string, string, number, Command, string[]]>([
    ["Backspace at a chunk's first block joins it to the block before", "b32", 0, chunkBlindKeymap.Backspace, ["Line 31.Line 32.", "Line 33."]],
    ["Delete at a chunk's last block joins the block after to it", "b31", 8, chunkBlindKeymap.Delete, ["Line 31.Line 32.", "Line 33."]],
  ])("%s", (_name, blockId, offset, command, around) => {
    const next = run(stateAt(lines(70), blockId, offset), command);
    expect(texts(next)).toHaveLength(69);
    expect(texts(next).slice(31, 33)).toEqual(around);
    expect(next.selection.from).toBe(blockAt(next.doc, 31)!.pos + 1 + 8);
  });

  it("removes an empty block next to a chunk's edge, even one alone in its chunk, and keeps the caret in the other block", () => {
    const blocks = lines(70).map((b, i) => (i === 31 ? { ...b, text: "" } : b));
    const before = run(stateAt(blocks, "b32"), removeEmptyBefore);
    expect(texts(before)).toEqual(lines(70).filter((_, i) => i !== 31).map((b) => b.text));
    expect(before.selection.$from.parent.attrs.id).toBe("b32");
    const after = run(stateAt(blocks, "b31"), removeEmptyAfter);
    expect(after.selection.$from.parent.attrs.id).toBe("b32");
    // a chunk holding only the empty block (made without the sizes plugin, which would join it)
    const alone = EditorState.create({ doc: editorDocFromBlocks(blocks) });
    const split = alone.apply(alone.tr.split(blockAt(alone.doc, 31)!.pos, 1));
    expect(sizes(split)).toEqual([31, 1, 38]);
    const once = split.apply(split.tr.setSelection(TextSelection.create(split.doc, blockAt(split.doc, 32)!.pos + 1)));
    expect(texts(run(once, removeEmptyBefore))).toHaveLength(69);
  });

  it("pastes blocks copied across a chunk's edge into the middle of a block", () => {
    const state = stateAt(lines(70), "b50", 2);
    const copied = state.doc.slice(blockAt(state.doc, 30)!.pos + 5, blockAt(state.doc, 33)!.pos + 3);
    const next = run(state, (s, dispatch) => (dispatch?.(s.tr.replaceSelection(copied)), true));
    expect(texts(next).slice(49, 55)).toEqual(["Line 49.", "Li 30.", "Line 31.", "Line 32.", "Line 50.", "Line 51."]);
    expect(sizes(next).every((n) => n >= 8 && n <= 64)).toBe(true);
  });

  it.each<[string, Block[]]>([
    ["a whole chunk's blocks removed", [...lines(32), ...lines(38, 64)]],
    ["blocks replaced across a chunk's edge", [...lines(30), { id: "n", type: "action", text: "New." }, ...lines(35, 35)]],
    ["blocks inserted at a chunk's edge", [...lines(32), ...lines(3, 500), ...lines(70).slice(32)]],
    ["all but the first block removed", lines(1)],
  ])("syncs the editor to the blocks: %s", (_name, target) => {
    const state = stateAt(lines(70));
    const next = state.apply(syncEditorState(state, target)!);
    expect(blocksOfEditorDoc(next.doc)).toEqual(target);
  });
});
