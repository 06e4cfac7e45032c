import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import type { Block } from "../model";
import { blockAt } from "./chunks";
import { blocksOfEditorDoc, editorDocFromBlocks } from "./conversion";
import { cacheSeedPlugin, syncEditorState } from "./syncEditorState";

const base: Block[] = [
  { id: "h", type: "scene_heading", text: "INT. HOUSE - DAY", sceneNumber: "1" },
  { id: "a", type: "action", text: "Rain on the window." },
  { id: "c", type: "character", text: "LENA" },
  { id: "d", type: "dialogue", text: "We're close.", styles: [{ start: 0, end: 5, italic: true }] },
  { id: "t", type: "transition", text: "CUT TO:" },
];

function stateOf(blocks: readonly Block[]): EditorState {
  return EditorState.create({ doc: editorDocFromBlocks(blocks), plugins: [cacheSeedPlugin()] });
}

/** Applies the minimal change and returns the new state, the transaction and the blocks read back. */
function sync(blocks: readonly Block[], target: readonly Block[]) {
  const state = stateOf(blocks);
  const tr = syncEditorState(state, target);
  const next = tr ? state.apply(tr) : state;
  return { state, tr, next, read: blocksOfEditorDoc(next.doc) };
}

const replace = (i: number, changes: Partial<Block>): Block[] => base.map((b, k) => (k === i ? { ...b, ...changes } : b));

describe("syncEditorState", () => {
  it("does nothing when every node equals its block", () => {
    expect(syncEditorState(stateOf(base), base)).toBeNull();
    expect(syncEditorState(stateOf(base), base.map((b) => ({ ...b })))).toBeNull();
  });

  const cases: [string, Block[]][] = [
    ["a letter typed", replace(1, { text: "Rain on the windows." })],
    ["text removed at the start", replace(1, { text: "on the window." })],
    ["type changed", replace(1, { type: "shot" })],
    ["meta changed", replace(0, { sceneNumber: "2A" })],
    ["meta removed", replace(0, { sceneNumber: undefined })],
    ["styles only", replace(3, { styles: [{ start: 6, end: 11, bold: true }] })],
    ["styles dropped", replace(3, { styles: undefined })],
    ["block inserted", [...base.slice(0, 2), { id: "n", type: "action", text: "New." }, ...base.slice(2)]],
    ["block deleted", [...base.slice(0, 2), ...base.slice(3)]],
    ["first and last replaced", [{ id: "x", type: "action", text: "X" }, ...base.slice(1, 4), { id: "y", type: "action", text: "Y" }]],
    ["all replaced", [{ id: "z", type: "note", text: "" }]],
    ["two blocks swapped", [base[0], base[2], base[1], base[3], base[4]]],
  ];
  it.each(cases)("reaches the target blocks: %s", (_name, target) => {
    const { read } = sync(base, target);
    expect(read).toEqual(target.map((b) => JSON.parse(JSON.stringify(b))));
  });

  it("touches only the changed block; every other node and block keeps its identity", () => {
    const target = replace(1, { text: "Rain on the windows." });
    const { state, next, read } = sync(base, target);
    for (let i = 0; i < base.length; i++) {
      if (i === 1) continue;
      expect(blockAt(next.doc, i)!.node).toBe(blockAt(state.doc, i)!.node);
      expect(read[i]).toBe(base[i]);
    }
    // The node changed in place gives back the very block it was synced to.
    expect(read[1]).toBe(target[1]);
  });

  it("replaces only the differing characters, so the caret survives", () => {
    const state = stateOf(base);
    const inA = blockAt(state.doc, 1)!.pos + 1 + 4; // after "Rain"
    const before = state.apply(state.tr.setSelection(TextSelection.create(state.doc, inA)));
    const tr = syncEditorState(before, replace(1, { text: "Rain on the window!" }))!;
    expect(tr.steps).toHaveLength(1);
    expect(before.apply(tr).selection.from).toBe(inA);
  });

  it("changing only one block's styles changes only that block's marks", () => {
    const target = replace(3, { styles: [{ start: 0, end: 12, bold: true }] });
    const { state, next } = sync(base, target);
    expect(blockAt(next.doc, 3)!.node.textContent).toBe("We're close.");
    expect(blockAt(next.doc, 3)!.node.child(0).marks.map((m) => m.type.name)).toEqual(["strong"]);
    for (const i of [0, 1, 2, 4]) expect(blockAt(next.doc, i)!.node).toBe(blockAt(state.doc, i)!.node);
  });

  it("leaves one empty action block for an empty block list", () => {
    const { read } = sync(base, []);
    expect(read).toHaveLength(1);
    expect(read[0]).toMatchObject({ type: "action", text: "" });
    const again = stateOf(read);
    expect(syncEditorState(again, [])).toBeNull();
  });
});
