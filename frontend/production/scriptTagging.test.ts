import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { linkElement } from "./breakdown";
import { emptyProduction } from "./production";
import { tagFromScript, tagsAdded, withoutTags, withTags } from "./scriptTagging";

const doc = parseFountain(
  "INT. KITCHEN - DAY\n\nMara lifts the old lantern.\n\nEXT. YARD - NIGHT\n\nThe Old Lantern swings.\n\nINT. BARN - NIGHT\n\nNo light here.\n",
  "feature",
);
const [kitchen, yard] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const action = doc.blocks.find((b) => b.text.startsWith("Mara"))!;
const start = action.text.indexOf("old lantern");
const range = { blockId: action.id, start, end: start + "old lantern".length };

describe("tagging from the script", () => {
  it.each([
    [false, [[kitchen, "old lantern", true]]],
    [true, [[kitchen, "old lantern", true], [yard, "old lantern", true]]],
  ])("with every mention %s tags the scenes that name it, anchored to their words", (all, expected) => {
    const next = tagFromScript(emptyProduction(), doc, range, "props", all);
    expect(next.tags.map((t) => [t.sceneId, t.name, t.blockId !== undefined])).toEqual(expected);
    expect(next.tags[0]).toMatchObject({ category: "props", range: { start: range.start, end: range.end } });
  });

  it("changes nothing for an empty selection or a block outside any scene", () => {
    const p = emptyProduction();
    expect(tagFromScript(p, doc, { ...range, end: range.start }, "props", true)).toBe(p);
    expect(tagFromScript(p, doc, { ...range, blockId: "gone" }, "props", true)).toBe(p);
  });

  it("takes back exactly what a tagging added, links included, and puts it back", () => {
    const linked = linkElement(emptyProduction(), { category: "props", name: "old lantern" }, { category: "props", name: "Matches" });
    const before = tagFromScript(linked, doc, { ...range, blockId: doc.blocks.find((b) => b.text === "No light here.")!.id, start: 0, end: 2 }, "props", false);
    const after = tagFromScript(before, doc, range, "props", false);
    const added = tagsAdded(before, after);
    expect(added.map((t) => t.name)).toEqual(["old lantern", "Matches"]);
    // Edits made since stay when the tagging is taken back.
    const since = { ...after, tags: after.tags.map((t) => (t.name === "No" ? { ...t, quantity: 2 } : t)) };
    const back = withoutTags(since, new Set(added.map((t) => t.id)));
    expect(back.tags.map((t) => [t.name, t.quantity])).toEqual([["No", 2]]);
    expect(withTags(back, added).tags.map((t) => t.name)).toEqual(["No", "old lantern", "Matches"]);
    expect(withTags(after, added)).toBe(after);
    expect(withoutTags(before, new Set(["nothing"]))).toBe(before);
  });
});
