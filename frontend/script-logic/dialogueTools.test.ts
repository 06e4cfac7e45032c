import { describe, expect, it } from "vitest";
import { applyEdits, DocumentError, type Block, type BlockType, type ScriptDocument } from "../model";
import {
  characterSpeeches,
  listSpeeches,
  otherSpeaker,
  parseInlineDialogue,
  renameCharacter,
  speakerStats,
  splitInlineDialogue,
  toggleDualEdits,
} from "./dialogueTools";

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

describe("speeches and speaker counts", () => {
  const script = doc(
    ["character", "BOB"],
    ["dialogue", "Before any scene."],
    ["scene_heading", "int. kitchen - day"],
    ["character", "ANNA"],
    ["parenthetical", "(quietly, very quietly)"],
    ["dialogue", "One two three."],
    ["action", "A pause."],
    ["character", " bob "],
    ["dialogue", "Four five six."],
    ["scene_heading", "EXT. YARD - NIGHT"],
    ["character", "ANNA"],
    ["dialogue", "Seven"],
    ["character", "CY"],
    ["dialogue", "a b c d"],
  );

  it("lists each cue with its lines, scene and dialogue words", () => {
    const speeches = listSpeeches(script);
    expect(speeches.map((s) => [s.cue.id, s.sceneId, s.sceneHeading, s.lines.map((b) => b.id), s.words])).toEqual([
      ["b0", null, null, ["b1"], 3],
      ["b3", "b2", "INT. KITCHEN - DAY", ["b4", "b5"], 3],
      ["b7", "b2", "INT. KITCHEN - DAY", ["b8"], 3],
      ["b10", "b9", "EXT. YARD - NIGHT", ["b11"], 1],
      ["b12", "b9", "EXT. YARD - NIGHT", ["b13"], 4],
    ]);
    expect(characterSpeeches(script, "Bob").map((s) => s.cue.id)).toEqual(["b0", "b7"]);
  });

  it("counts per speaker, most speeches then most words, ties in order of first appearance", () => {
    expect(speakerStats(script)).toEqual([
      { name: "BOB", speeches: 2, words: 6, scenes: 2 },
      { name: "ANNA", speeches: 2, words: 4, scenes: 2 },
      { name: "CY", speeches: 1, words: 4, scenes: 1 },
    ]);
    const tied = doc(["character", "ZED"], ["dialogue", "a b"], ["character", "AL"], ["dialogue", "c d"]);
    expect(speakerStats(tied).map((s) => s.name)).toEqual(["ZED", "AL"]);
  });
});

describe("renameCharacter", () => {
  const source = doc(
    ["scene_heading", "INT. ANNA'S FLAT - DAY"],
    ["character", " anna "],
    ["dialogue", "ANNABEL and HANNA wait. Anna's coat. anna. ANNA!"],
    ["character", "ANNABEL"],
    ["action", "Anna — walks.", { styles: [{ start: 0, end: 4, bold: true }] }],
    ["page_break", "ANNA"],
    ["av_row", "ANNA on screen", { audio: "VO: Anna speaks" }],
  );

  it("replaces the name in the case of each match, leaving longer names, headings and page breaks", () => {
    const { doc: out, changed } = renameCharacter(source, "Anna", " Theo ");
    expect(changed).toBe(7);
    expect(out.blocks.map((b) => b.text)).toEqual([
      "INT. ANNA'S FLAT - DAY",
      "THEO",
      "ANNABEL and HANNA wait. Theo's coat. theo. THEO!",
      "ANNABEL",
      "Theo — walks.",
      "ANNA",
      "THEO on screen",
    ]);
    expect(out.blocks[4].styles).toEqual([{ start: 0, end: 4, bold: true }]);
    expect(out.blocks[6].audio).toBe("VO: Theo speaks");
    expect(out.blocks[0]).toBe(source.blocks[0]);
    expect(out.blocks[3]).toBe(source.blocks[3]);
  });

  it.each([
    ["ANNA", "Anna"],
    ["", "THEO"],
    ["ANNA", "  "],
    ["NOBODY", "THEO"],
  ])("renaming %j to %j changes nothing", (from, to) => {
    const result = renameCharacter(source, from, to);
    expect(result).toEqual({ doc: source, changed: 0 });
    expect(result.doc).toBe(source);
  });

  it("takes the name literally", () => {
    const script = doc(["character", "DR. KIM"], ["action", "Dr. Kim and DRX KIM and dr. kim."]);
    const { doc: out, changed } = renameCharacter(script, "dr. kim", "mr. lee");
    expect(changed).toBe(3);
    expect(out.blocks.map((b) => b.text)).toEqual(["MR. LEE", "Mr. Lee and DRX KIM and mr. lee."]);
  });

  it("refuses a rename that makes a block too long, changing nothing", () => {
    const script = doc(["action", "A ".repeat(50_000)]);
    expect(() => renameCharacter(script, "A", "ABC")).toThrow(DocumentError);
  });
});
