import { describe, expect, it } from "vitest";
import { validateDocument, type Block, type BlockType, type ScriptDocument } from "../model";
import {
  addBeat,
  addSection,
  beatToScene,
  moveOutlineItem,
  outlineEntries,
  outlineSpan,
  removeBeat,
  setSynopsis,
  updateBeat,
} from "./outline";

const doc = (...blocks: [string, BlockType, string, Partial<Block>?][]): ScriptDocument => ({
  id: "doc_o",
  format: "feature",
  titlePage: {},
  blocks: blocks.map(([id, type, text, extra]) => ({ id, type, text, ...extra })),
});
const ids = (d: ScriptDocument) => d.blocks.map((b) => b.id);
const valid = (d: ScriptDocument) => expect(validateDocument(JSON.parse(JSON.stringify(d)))).toEqual(d);

const script = doc(
  ["t", "action", "FADE IN:"],
  ["act", "section", "## The turn"],
  ["s1", "scene_heading", "int. kitchen - day", { sceneNumber: "1" }],
  ["y1", "synopsis", "They argue."],
  ["a1", "action", "Plates."],
  ["om", "scene_heading", "EXT. GONE - DAY", { omitted: true }],
  ["s2", "scene_heading", "EXT. YARD - NIGHT"],
  ["a2", "action", "Dark."],
  ["pb", "page_break", ""],
);

describe("outline rows", () => {
  it("lists markers and scenes, omitted scenes left out", () => {
    expect(outlineEntries(script, [])).toEqual([
      { kind: "section", id: "act", depth: 2, text: "The turn" },
      { kind: "scene", id: "s1", index: 0, heading: "INT. KITCHEN - DAY", synopsis: "They argue.", synopsisId: "y1" },
      { kind: "scene", id: "s2", index: 1, heading: "EXT. YARD - NIGHT", synopsis: "" },
    ]);
    const deep = doc(["x", "section", "#### Deep"], ["y", "section", "# Flat", { depth: 1 }]);
    expect(outlineEntries(deep, []).map((e) => e.kind === "section" && e.depth)).toEqual([3, 1]);
  });

  it("sets a synopsis with its spaces collapsed and the trailing one kept, and removes a blank one", () => {
    const set = setSynopsis(script, "s2", "  Two  words ");
    expect(set.blocks[7]).toMatchObject({ type: "synopsis", text: "Two words " });
    valid(set);
    expect(setSynopsis(set, "s2", "  Two \n words ")).toBe(set);
    expect(ids(setSynopsis(script, "s1", " \n "))).not.toContain("y1");
    expect(setSynopsis(script, "s2", "   ")).toBe(script);
    expect(setSynopsis(script, "nope", "Text")).toBe(script);
    expect(setSynopsis(script, "s1", "x".repeat(1_200)).blocks[3].text).toHaveLength(1_000);
  });

  it("spans a marker alone and a scene up to the next heading or marker", () => {
    expect(outlineSpan(script.blocks, "act")).toEqual([1, 2]);
    expect(outlineSpan(script.blocks, "s1")).toEqual([2, 5]);
    expect(outlineSpan(script.blocks, "s2")).toEqual([6, 9]);
    expect(outlineSpan(script.blocks, "zz")).toBeNull();
  });

  it.each([
    ["a scene before another", "s2", "s1", ["t", "act", "s2", "a2", "pb", "s1", "y1", "a1", "om"]],
    ["a scene to the end, before the closing page breaks", "s1", null, ["t", "act", "om", "s2", "a2", "s1", "y1", "a1", "pb"]],
    ["a marker alone", "act", "s2", ["t", "s1", "y1", "a1", "om", "act", "s2", "a2", "pb"]],
  ])("moves %s", (_, id, before, expected) => {
    const moved = moveOutlineItem(script, id, before);
    expect(ids(moved)).toEqual(expected);
    valid(moved);
  });

  it.each([
    ["before itself", "s1", "s1"],
    ["an unknown row", "zz", "s1"],
    ["before an unknown row", "s1", "zz"],
    ["to where it is", "act", "s1"],
    ["the last scene to the end", "s2", null],
  ])("returns the same document moving %s", (_, id, before) => {
    const plain = doc(["act", "section", "Act"], ["s1", "scene_heading", "A"], ["s2", "scene_heading", "B"], ["a", "action", "x"]);
    expect(moveOutlineItem(plain, id, before)).toBe(plain);
  });

  it("adds markers with their default names, at the end before the closing page breaks", () => {
    const end = addSection(script, "  ", 2, null);
    expect(end.doc.blocks.at(-2)).toMatchObject({ id: end.id, type: "section", text: "Sequence", depth: 2 });
    expect(end.doc.blocks.at(-1)?.id).toBe("pb");
    const top = addSection(script, "", 1, "act");
    expect(top.doc.blocks[1]).toMatchObject({ text: "Act", depth: 1 });
    valid(top.doc);
    expect(addSection(script, "x", 1, "zz")).toEqual({ doc: script, id: "" });
    expect(addSection(script, "y".repeat(300), 1, null).doc.blocks.at(-2)?.text).toHaveLength(200);
  });
});

describe("beat board", () => {
  it("adds cards with clamped, rounded positions and a known colour", () => {
    let d = script;
    const positions: [number, number][] = [[-5, 30.6], [25_000, Number.NaN], [Infinity, 12.4]];
    for (const [x, y] of positions) d = addBeat(d, x, y, "Idea").doc;
    expect(d.beats!.map((b) => [b.x, b.y, b.color])).toEqual([[0, 31, "sand"], [20_000, 0, "sand"], [0, 12, "sand"]]);
    expect(addBeat(script, 1, 1, "x", "plaid" as never).doc.beats![0].color).toBe("sand");
    valid(d);
  });

  it("adds no 1,001st card", () => {
    const full = { ...script, beats: Array.from({ length: 1_000 }, (_, i) => ({ id: `beat_${i}`, text: "", x: 0, y: 0 })) };
    expect(addBeat(full, 1, 1)).toEqual({ doc: full, id: "" });
  });

  it("updates a card, keeping its colour when the new one is unknown", () => {
    const { doc: d, id } = addBeat(script, 10, 10, "One", "sky");
    const moved = updateBeat(d, id, { x: -3, y: 40.2, text: "z".repeat(1_100), color: "neon" as never });
    expect(moved.beats![0]).toMatchObject({ x: 0, y: 40, color: "sky" });
    expect(moved.beats![0].text).toHaveLength(1_000);
    valid(moved);
    expect(updateBeat(d, id, { x: 10.2 })).toBe(d);
    expect(updateBeat(d, "nope", { x: 1 })).toBe(d);
    expect(updateBeat(d, id, { color: "rose" }).beats![0].color).toBe("rose");
    const gone = removeBeat(d, id);
    expect(gone).not.toHaveProperty("beats");
    expect(removeBeat(gone, id)).toBe(gone);
  });

  it("turns a card into a scene after a scene, or at the end, and relinks it", () => {
    const { doc: d, id } = addBeat(script, 0, 0, "  A  turn \n here ");
    const after = beatToScene(d, id, "s1");
    expect(after.doc.blocks.slice(5, 8).map((b) => [b.type, b.text])).toEqual([
      ["scene_heading", ""],
      ["synopsis", "A turn here"],
      ["action", ""],
    ]);
    expect(after.doc.beats![0].sceneId).toBe(after.sceneId);
    valid(after.doc);
    const again = beatToScene({ ...after.doc, blocks: script.blocks }, id, "gone");
    expect(again.doc.blocks.at(-3)?.id).toBe(again.sceneId);
    expect(again.doc.beats![0].sceneId).toBe(again.sceneId);
    expect(beatToScene(d, "beat_unknown", null)).toEqual({ doc: d, sceneId: "" });
    const empty = addBeat(script, 0, 0, " ");
    expect(beatToScene(empty.doc, empty.id, null).doc.blocks.slice(-2).map((b) => b.type)).toEqual(["scene_heading", "action"]);
  });
});
