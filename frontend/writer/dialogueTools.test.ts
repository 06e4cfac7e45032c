import { describe, expect, it } from "vitest";
import { applyEdits, type Block, type BlockType, type ScriptDocument } from "../model";
import { otherSpeaker, parseInlineDialogue, splitInlineDialogue, toggleDualEdits } from "./dialogueTools";

const doc = (...blocks: [BlockType, string, Partial<Block>?][]): ScriptDocument => ({
  id: "doc_t",
  format: "feature",
  titlePage: {},
  blocks: blocks.map(([type, text, extra], i) => ({ id: `b${i}`, type, text, ...extra })),
});

describe("parseInlineDialogue", () => {
  it.each([
    ["LENA: Over here", { name: "LENA", dialogue: "Over here" }],
    ["LENA (V.O.): Hello", { name: "LENA", extension: "V.O.", dialogue: "Hello" }],
    ["DR. O'HARA-SMITH 2:  Line one\nline two ", { name: "DR. O'HARA-SMITH 2", dialogue: "Line one\nline two" }],
    ["LENA (): Hi", { name: "LENA", dialogue: "Hi" }],
    ["A".repeat(31) + ": Hi", { name: "A".repeat(31), dialogue: "Hi" }],
  ])("reads %j", (text, expected) => {
    expect(parseInlineDialogue(text)).toEqual(expected);
  });

  it.each([
    "CUT TO: BLACK",
    "FADE IN: EXT. PARK",
    "INT: night",
    "ACT TWO: Begin",
    "LENA:",
    "LENA:   ",
    "Lena: hi",
    "A".repeat(32) + ": Hi",
    "MOMENTS LATER: again",
    "No colon here",
  ])("leaves %j alone", (text) => {
    expect(parseInlineDialogue(text)).toBeNull();
  });
});

describe("splitInlineDialogue", () => {
  it("turns the block into the cue and inserts the dialogue after it", () => {
    const d = doc(["action", "LENA (V.O.): Over here"], ["action", "After."]);
    const split = splitInlineDialogue(d.blocks[0])!;
    const out = applyEdits(d, split.edits);
    expect(out.blocks.map((b) => [b.id === split.dialogueId ? "new" : b.id, b.type, b.text, b.extension])).toEqual([
      ["b0", "character", "LENA", "V.O."],
      ["new", "dialogue", "Over here", undefined],
      ["b1", "action", "After.", undefined],
    ]);
    expect(splitInlineDialogue(d.blocks[1])).toBeNull();
  });
});

describe("otherSpeaker", () => {
  it.each<[string, ScriptDocument, string | null]>([
    ["A, B, A gives B", doc(["character", "ANNA"], ["dialogue", "1"], ["character", "ben "], ["dialogue", "2"], ["character", "ANNA"], ["dialogue", "3"]), "BEN"],
    ["A, A gives null", doc(["character", "ANNA"], ["dialogue", "1"], ["character", "anna"], ["dialogue", "2"]), null],
    ["a heading stops the walk", doc(["character", "BEN"], ["dialogue", "1"], ["scene_heading", "INT. X"], ["character", "ANNA"], ["dialogue", "2"]), null],
  ])("%s", (_name, d, expected) => {
    expect(otherSpeaker(d, d.blocks.length - 1)).toBe(expected);
  });
});

describe("toggleDualEdits", () => {
  const exchange = doc(["action", "x"], ["character", "ANNA"], ["dialogue", "1"], ["character", "BEN"], ["parenthetical", "(quiet)"], ["dialogue", "2"]);
  it.each<[string, ScriptDocument, number, Block["dual"] | null]>([
    ["on for a cue after a speech, from its dialogue", exchange, 5, true],
    ["on from the cue itself", exchange, 3, true],
    ["not for the first cue of a scene", exchange, 2, null],
    ["not outside a speech", exchange, 0, null],
    ["off for a dual cue after action", doc(["action", "x"], ["character", "ANNA", { dual: true }], ["dialogue", "1"]), 2, false],
    ["never for the first block", doc(["character", "ANNA", { dual: true }], ["dialogue", "1"]), 1, null],
  ])("%s", (_name, d, index, dual) => {
    const edits = toggleDualEdits(d, index);
    if (dual === null) expect(edits).toBeNull();
    else expect(edits).toEqual([{ kind: "update", blockId: d.blocks.findLast((b, i) => i <= index && b.type === "character")!.id, changes: { dual } }]);
  });
});
