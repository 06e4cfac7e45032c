import { describe, expect, it } from "vitest";
import type { Block, BlockType, ScriptDocument } from "../model";
import { compareDrafts, diffBlocks, diffWords, longestCommonPairs } from "./compareDrafts";

const b = (id: string, type: BlockType, text: string, extra: Partial<Block> = {}): Block => ({ id, type, text, ...extra });
const doc = (blocks: Block[], format: ScriptDocument["format"] = "feature"): ScriptDocument => ({ id: "d", format, titlePage: {}, blocks });

const draft = doc([
  b("t", "action", "FADE IN:"),
  b("h1", "scene_heading", "INT. KITCHEN - DAY", { sceneNumber: "1" }),
  b("a1", "action", "Mara slices bread with a long knife."),
  b("c1", "character", "MARA"),
  b("d1", "dialogue", "Who left the door open again?"),
  b("h2", "scene_heading", "EXT. YARD - NIGHT", { sceneNumber: "2" }),
  b("a2", "action", "Rain hammers the tin roof of the shed."),
  b("h3", "scene_heading", "EXT. ROAD - DAWN", { sceneNumber: "3" }),
  b("a3", "action", "Headlights sweep across the wet fields."),
]);
const marks = (c: ReturnType<typeof compareDrafts>) => c.scenes.map((s) => [s.mark, s.heading, s.lines.map((l) => l.mark).join(",")]);

describe("longestCommonPairs", () => {
  const eq = (x: number, y: number) => x === y;
  it("pairs a longest common subsequence, the first list advancing on ties", () => {
    expect(longestCommonPairs([1, 2, 3, 4], [2, 4, 3], eq)).toEqual([[1, 0], [3, 1]]);
    expect(longestCommonPairs([1, 2], [2, 1], eq)).toEqual([[1, 0]]);
    expect(longestCommonPairs([], [1], eq)).toEqual([]);
  });
  it("computes 400,000 cells and no more", () => {
    const a = Array.from({ length: 400 }, (_, i) => i);
    expect(longestCommonPairs(a, Array.from({ length: 1_000 }, (_, i) => i), eq)).toHaveLength(400);
    expect(longestCommonPairs([...a, 400], Array.from({ length: 1_000 }, (_, i) => i), eq)).toEqual([]);
    expect(longestCommonPairs(Array.from({ length: 400_001 }, () => 1), [1], eq)).toEqual([]);
  });
});

describe("diffWords and diffBlocks", () => {
  it("emits cut, then added, then the same word, joining neighbours", () => {
    expect(diffWords("the red  cat sat", "the big black cat sat down")).toEqual([
      { mark: "same", text: "the" },
      { mark: "cut", text: "red" },
      { mark: "added", text: "big black" },
      { mark: "same", text: "cat sat" },
      { mark: "added", text: "down" },
    ]);
  });

  it("shows a block sharing under 40 % of its words as cut and added, reordered words as changed", () => {
    const before = [b("x", "action", "one two three four five six")];
    const far = diffBlocks(before, [b("y", "action", "one two seven eight nine ten")]);
    expect(far.lines.map((l) => l.mark)).toEqual(["cut", "added"]);
    expect([far.wordsAdded, far.wordsCut]).toEqual([6, 6]);
    const reordered = diffBlocks(before, [b("y", "action", "six five four three two one")]);
    expect(reordered.lines.map((l) => l.mark)).toEqual(["changed"]);
    const changed = diffBlocks(before, [b("y", "dialogue", "one two three four five six")]);
    expect(changed.lines.map((l) => [l.mark, l.type])).toEqual([["cut", "action"], ["added", "dialogue"]]);
  });

  it("compares an AV row's video and audio together", () => {
    const row = (audio: string) => [b("r", "av_row", "Close on the can", { audio })];
    const r = diffBlocks(row("VO: Cold and crisp"), row("VO: Cold and bright"));
    expect(r.lines[0]).toMatchObject({ mark: "changed", text: "Close on the can\nVO: Cold and bright" });
    expect([r.wordsAdded, r.wordsCut]).toEqual([1, 1]);
  });
});

describe("compareDrafts", () => {
  it("finds only the same in a script compared with itself", () => {
    const c = compareDrafts(draft, draft);
    expect(marks(c).map((m) => m[0])).toEqual(["same", "same", "same"]);
    expect(c).toMatchObject({ same: 3, changed: 0, added: 0, cut: 0, wordsAdded: 0, wordsCut: 0 });
  });

  it("reports cut, rewritten and added scenes in the new order, with the old heading", () => {
    const after = doc([
      draft.blocks[0],
      b("h1", "scene_heading", "INT. BIG KITCHEN - DAY", { sceneNumber: "1" }),
      ...draft.blocks.slice(2, 5),
      b("hx", "scene_heading", "INT. ATTIC - NIGHT"),
      b("ax", "action", "Dust drifts through torchlight."),
      ...draft.blocks.slice(7),
    ]);
    const c = compareDrafts(draft, after);
    expect(marks(c)).toEqual([
      ["changed", "INT. BIG KITCHEN - DAY", "same,same,same"],
      ["added", "INT. ATTIC - NIGHT", "added"],
      ["cut", "EXT. YARD - NIGHT", "cut"],
      ["same", "EXT. ROAD - DAWN", "same"],
    ]);
    expect(c.scenes[0]).toMatchObject({ oldHeading: "INT. KITCHEN - DAY", number: "1" });
    expect(c.scenes[2]).toMatchObject({ number: "2", wordsCut: 8 });
    expect(c).toMatchObject({ same: 1, changed: 1, added: 1, cut: 1, wordsAdded: 4, wordsCut: 8 });
  });

  it("shows a new paragraph before the first scene without counting it as a scene", () => {
    const after = doc([b("n", "action", "A new opening line."), ...draft.blocks]);
    const c = compareDrafts(draft, after);
    expect(c.scenes[0]).toMatchObject({ heading: "Before the first scene", mark: "changed", wordsAdded: 4 });
    expect(c).toMatchObject({ same: 3, changed: 0, wordsAdded: 4 });
  });

  it("makes one counted entry of two scripts without scenes", () => {
    const a = doc([b("p", "paragraph", "It was late.")], "novel");
    const same = compareDrafts(a, a);
    expect(same.scenes).toEqual([{ mark: "same", heading: "The script", lines: [{ mark: "same", type: "paragraph", text: "It was late." }], wordsAdded: 0, wordsCut: 0 }]);
    expect(same.same).toBe(1);
    expect(compareDrafts(a, doc([b("p", "paragraph", "It was very late.")], "novel")).changed).toBe(1);
  });

  it("compares two scenes of 700 blocks each through the nearness pass", () => {
    const scene = (tag: string) =>
      doc([b("h", "scene_heading", "INT. HALL - DAY"), ...Array.from({ length: 700 }, (_, i) => b(`${tag}${i}`, "action", `line ${i} of the ${tag} hall`))]);
    const c = compareDrafts(scene("old"), scene("new"));
    expect(c.scenes).toHaveLength(1);
    expect(c.scenes[0].lines).toHaveLength(700);
    expect(c.scenes[0].lines.every((l) => l.mark === "changed")).toBe(true);
    expect([c.wordsAdded, c.wordsCut]).toEqual([700, 700]);
  });
});
