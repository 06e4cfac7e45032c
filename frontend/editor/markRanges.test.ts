import { describe, expect, it } from "vitest";
import { makeBlock } from "../model";
import type { Comment } from "../model";
import { emptyProduction } from "../production/production";
import { keepMarkRanges, noMarkRanges, scriptMarkRanges } from "./markRanges";

const note = (id: string, blockId: string, start: number, end: number, resolved = false): Comment => ({
  id, blockId, start, end, quote: "", author: "A", at: "2026-01-01T00:00:00.000Z", text: `note ${id}`,
  ...(resolved ? { resolved: { by: "A", at: "2026-01-02T00:00:00.000Z" } } : {}),
});

describe("scriptMarkRanges", () => {
  const blocks = [makeBlock("action", "Anna lifts the gun.", { id: "b1" }), makeBlock("action", "Rain.", { id: "constructor" })];

  it("gives each block its tags, with the category's colour and label, and its open notes in text order", () => {
    const production = {
      ...emptyProduction(),
      categories: [{ id: "props", color: "#123456", label: "Props!" }],
      tags: [
        { id: "t1", sceneId: "s", category: "props", name: "GUN", blockId: "b1" },
        { id: "t2", sceneId: "s", category: "cast", name: "Anna", blockId: "b1" },
        { id: "t3", sceneId: "s", category: "props", name: "umbrella", blockId: "constructor" },
      ],
    };
    const ranges = scriptMarkRanges(blocks, production, [note("n1", "b1", 5, 10), note("n2", "b1", 0, 4, true), note("n3", "constructor", 9, 20)], "n1");
    expect(ranges.b1).toEqual([
      { start: 0, end: 4, kind: "tag", color: "#E53935", label: "Cast", blockText: "Anna lifts the gun." },
      { start: 5, end: 10, kind: "note", noteId: "n1", active: true, text: "note n1", blockText: "Anna lifts the gun." },
      { start: 15, end: 18, kind: "tag", color: "#123456", label: "Props!", blockText: "Anna lifts the gun." },
    ]);
    // a tag whose words are gone draws nothing; a note past the text is clamped to its end
    expect(ranges.constructor).toEqual([{ start: 5, end: 5, kind: "note", noteId: "n3", active: false, text: "note n3", blockText: "Rain." }]);
  });

  it("gives nothing when there are no tags or notes", () => {
    expect(Object.keys(scriptMarkRanges(blocks, emptyProduction(), undefined, null))).toEqual([]);
  });

  it("keeps one empty object without tags or notes, and the previous ranges wherever they are equal", () => {
    expect(scriptMarkRanges(blocks, emptyProduction(), [], null)).toBe(noMarkRanges);
    expect(scriptMarkRanges(blocks, emptyProduction(), [note("n1", "b1", 0, 4, true)], null)).toBe(noMarkRanges);
    const at = (comments: Comment[], active: string | null) => scriptMarkRanges(blocks, emptyProduction(), comments, active);
    const first = at([note("n1", "b1", 0, 4), note("n3", "constructor", 0, 3)], null);
    expect(keepMarkRanges(first, at([note("n1", "b1", 0, 4), note("n3", "constructor", 0, 3)], null))).toBe(first);
    const moved = keepMarkRanges(first, at([note("n1", "b1", 0, 4), note("n3", "constructor", 0, 3)], "n3"));
    expect(moved).not.toBe(first);
    expect(moved.b1).toBe(first.b1);
    expect(moved["constructor"]).not.toBe(first["constructor"]);
    expect(moved["constructor"][0].active).toBe(true);
    // A block that loses its ranges makes a new object.
    expect(Object.keys(keepMarkRanges(first, at([note("n1", "b1", 0, 4)], null)))).toEqual(["b1"]);
    expect(keepMarkRanges(first, noMarkRanges)).toBe(noMarkRanges);
  });
});
