import { describe, expect, it } from "vitest";
import { parseFountain } from "../../formats/fountain";
import { emptyBudget } from "../../production/budget";
import { emptyPrevis } from "../../production/previs";
import { emptyProduction } from "../../production/production";
import { createProjectStore } from "../../app/projectStore";
import { tagFromPage } from "./useTagRoad";

const doc = parseFountain("INT. KITCHEN - DAY\n\nMara lifts the lantern.\n", "feature");
const block = doc.blocks.find((b) => b.type === "action")!;
const range = { blockId: block.id, start: block.text.indexOf("lantern"), end: block.text.indexOf("lantern") + 7 };

describe("the tag road through the store", () => {
  it("tags as one undo step; undo takes back the tag alone, and a tag already there records no step", () => {
    const store = createProjectStore({ document: doc, previs: emptyPrevis(), production: emptyProduction(), budget: emptyBudget(), later: [] });
    expect(tagFromPage(store, range, "props", false)).toBe(true);
    expect(store.get().production.tags.map((t) => [t.name, t.category])).toEqual([["lantern", "props"]]);
    expect(tagFromPage(store, range, "props", true)).toBe(false);
    store.update("production", (p) => ({ ...p, tags: p.tags.map((t) => ({ ...t, quantity: 3 })) }));
    store.update("production", (p) => ({ ...p, contacts: [{ id: "c1", name: "Mara", role: "Actor" }] }));
    expect(store.step("undo")).toBe(true);
    expect(store.get().production.tags).toEqual([]);
    expect(store.get().production.contacts.map((c) => c.name)).toEqual(["Mara"]);
    expect(store.get().document).toBe(doc);
    expect(store.step("undo")).toBe(false);
    store.step("redo");
    expect(store.get().production.tags.map((t) => t.name)).toEqual(["lantern"]);
  });
});
