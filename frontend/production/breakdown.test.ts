import { describe, expect, it } from "vitest";
import { paginate } from "../model";
import { scriptOf } from "../model/script-notation";
import {
  addCategory,
  addTag,
  categoryOrder,
  elementLinks,
  linkElement,
  listCategories,
  mergeElements,
  moveCategory,
  moveElement,
  removeCategory,
  removeTag,
  renameElement,
  resetCategories,
  sceneTagsByCategory,
  summarizeElements,
  tagEveryMention,
  tagMarks,
  tagSelection,
  unanchorTag,
  updateCategory,
  updateSceneBreakdown,
  updateTag,
  upsertElement,
} from "./breakdown";
import { emptyProduction, type Production, type Tag } from "./production";
import { sanitizeProduction } from "./sanitizeProduction";
import { listScenes } from "./scenes";
import { scene } from "./testFixtures";

const empty = emptyProduction();
const names = (p: Production) => p.tags.map((t) => `${t.sceneId}/${t.category}/${t.name}`);

describe("categories", () => {
  it("adds by label once, any case, and makes distinct slugs", () => {
    const a = addCategory(empty, "Drones");
    expect(a.id).toBe("custom:drones");
    expect(addCategory(a.production, "Drones").production).toBe(a.production);
    expect(addCategory(a.production, "DRONES").id).toBe("custom:drones");
    expect(addCategory(empty, "Props")).toEqual({ production: empty, id: "props" });
    expect(addCategory(empty, "   ")).toEqual({ production: empty, id: "miscellaneous" });
    const b = addCategory(addCategory(empty, "Night Gear").production, "Night, Gear");
    expect(b.id).toBe("custom:night_gear_");
    expect(addCategory(empty, "Ночь — Свет").id).toBe("custom:ночь_свет");
  });

  it("writes the whole list back and survives the sanitiser", () => {
    let p = addCategory(empty, "Drones", "#123456").production;
    p = updateCategory(p, "props", { label: "Hand props", hidden: true });
    p = moveCategory(p, "custom:drones", 0);
    expect(p.categories!.slice(0, 5)).toEqual([
      { id: "custom:drones", label: "Drones", color: "#123456" },
      { id: "cast" },
      { id: "background" },
      { id: "stunts" },
      { id: "props", label: "Hand props", hidden: true },
    ]);
    expect(p.categories).toHaveLength(24);
    expect(sanitizeProduction(JSON.parse(JSON.stringify(p)))).toEqual(p);
    expect(listCategories(p).some((c) => c.id === "props")).toBe(false);
    expect(categoryOrder(p)("custom:drones")).toBe(0);
    expect(categoryOrder(p)("custom:gone")).toBe(1_000_000);
    expect(updateCategory(p, "props", { label: "  " }).categories![4]).toEqual({ id: "props", hidden: true });
    expect(moveCategory(p, "nope", 3)).toBe(p);
    expect(resetCategories(p).categories).toEqual([{ id: "custom:drones", label: "Drones", color: "#123456" }]);
    expect(resetCategories(empty)).toBe(empty);
  });

  it("removing a custom category moves its items and drops a duplicate tag", () => {
    let { production: p, id } = addCategory(empty, "Palms");
    p = addTag(p, "s1", id, "PALM TREE");
    p = addTag(p, "s1", "miscellaneous", "palm tree");
    p = addTag(p, "s2", id, "PALM TREE");
    p = removeCategory(p, id);
    expect(names(p)).toEqual(["s1/miscellaneous/palm tree", "s2/miscellaneous/PALM TREE"]);
    expect(p.categories!.some((c) => c.id === id)).toBe(false);
    expect(removeCategory(p, "props")).toBe(p);
  });
});

describe("tags", () => {
  const doc = scriptOf(
    "feature",
    "A:Before any scene, Ann.",
    "H:INT. HALL - DAY",
    "A:Anna and Annie meet Ann by the knife.",
    "C:ANN (V.O.)",
    "H:INT. ROOM - DAY",
    "C:ANN",
    "D:Ann again, with the knife and the other knife.",
    "T:ANN CUT TO:",
  );

  it("tags every mention by whole word, cue up to its bracket, counting search hits", () => {
    const { production, added } = tagEveryMention(empty, doc, "cast", " Ann ");
    expect(added).toBe(2);
    expect(production.tags.map((t) => [t.sceneId, t.blockId, t.range])).toEqual([
      ["b2", "b3", { start: 20, end: 23 }],
      ["b5", "b6", { start: 0, end: 3 }],
    ]);
    expect(tagEveryMention(production, doc, "cast", "ann")).toEqual({ production, added: 0 });
    const linked = linkElement(empty, { category: "props", name: "Knife" }, { category: "props", name: "Sheath" });
    const r = tagEveryMention(linked, doc, "props", "knife");
    expect(r.added).toBe(2);
    expect(names(r.production)).toEqual(["b2/props/knife", "b5/props/knife", "b2/props/Sheath", "b5/props/Sheath"]);
  });

  it("anchors a selection and refuses blanks, long names and repeats", () => {
    const sel = (start: number, end: number) => ({ blockId: "b3", start, end });
    const p = tagSelection(empty, doc, sel(31, 36), "props");
    expect(p.tags).toEqual([{ id: p.tags[0].id, sceneId: "b2", category: "props", name: "knife", blockId: "b3", range: { start: 31, end: 36 } }]);
    expect(tagSelection(p, doc, sel(31, 36), "props")).toBe(p);
    expect(tagSelection(p, doc, sel(3, 3), "props")).toBe(p);
    expect(tagSelection(p, doc, { blockId: "b1", start: 0, end: 6 }, "props")).toBe(p);
    expect(addTag(p, "b2", "props", "x".repeat(121))).toBe(p);
    expect(addTag(p, "b2", "props", "KNIFE")).toBe(p);
  });

  it.each<[number | null, number | undefined]>([
    [2.6, 3],
    [0, undefined],
    [0.3, 1],
    [1e9, 99_999],
    [null, undefined],
  ])("quantity %s is stored as %s", (given, stored) => {
    const p = addTag(empty, "s1", "props", "Cup");
    const next = updateTag(p, p.tags[0].id, { quantity: given });
    expect(next.tags[0].quantity).toBe(stored);
  });

  it("updateTag and removeTag of nothing give the same production", () => {
    const p = addTag(empty, "s1", "props", "Cup");
    expect(updateTag(p, p.tags[0].id, { note: "  " })).toBe(p);
    expect(updateTag(p, "nope", { note: "x" })).toBe(p);
    expect(removeTag(p, "nope")).toBe(p);
    expect(updateTag(p, p.tags[0].id, { note: " chipped " }).tags[0].note).toBe("chipped");
  });

  it("marks the occurrence nearest the stored start, offsets of the original text", () => {
    const block = { id: "b1", text: "İİ knife, then knife, then KNIFE" };
    const tag = (id: string, start?: number): Tag => ({
      id, sceneId: "s", category: "props", name: "Knife", blockId: "b1", ...(start === undefined ? {} : { range: { start, end: start + 5 } }),
    });
    expect(tagMarks(block, [tag("a", 17), tag("b"), tag("c", 40), { ...tag("d"), name: "fork" }, { ...tag("e"), blockId: "b2" }])).toEqual([
      { tagId: "b", category: "props", from: 3, to: 8 },
      { tagId: "a", category: "props", from: 15, to: 20 },
      { tagId: "c", category: "props", from: 27, to: 32 },
    ]);
    // A tie goes to the earlier occurrence.
    expect(tagMarks({ id: "b1", text: "ab ab" }, [{ ...tag("t", 1.5), name: "ab" }])[0].from).toBe(0);
  });

  it("groups a scene's tags in category order", () => {
    let p = addTag(empty, "s1", "props", "Cup");
    p = addTag(p, "s1", "cast", "BOB");
    p = addTag(p, "s1", "props", "Bag");
    p = addTag(p, "s2", "props", "Hat");
    expect(sceneTagsByCategory(p.tags, "s1").map((g) => [g.category, g.tags.map((t) => t.name)])).toEqual([
      ["cast", ["BOB"]],
      ["props", ["Bag", "Cup"]],
    ]);
  });
});

describe("unanchorTag", () => {
  it("keeps the tag without its place in the script, and leaves an unplaced tag as it is", () => {
    const placed: Tag = { id: "t1", sceneId: "s1", category: "props", name: "Lamp", blockId: "b1", note: "lit", quantity: 2, range: { start: 0, end: 4 } };
    const plain: Tag = { id: "t2", sceneId: "s1", category: "props", name: "Rope" };
    const p: Production = { ...emptyProduction(), tags: [placed, plain] };
    const next = unanchorTag(p, "t1");
    expect(next.tags).toEqual([{ id: "t1", sceneId: "s1", category: "props", name: "Lamp", note: "lit", quantity: 2 }, plain]);
    expect(next.tags[1]).toBe(plain);
    expect(unanchorTag(p, "t2")).toBe(p);
    expect(unanchorTag(p, "missing")).toBe(p);
  });
});

describe("elements", () => {
  it("merging equal keys changes nothing; unanchored duplicates go, anchored ones stay", () => {
    const p = upsertElement(empty, "props", "Knife", { notes: "sharp" });
    expect(mergeElements(p, "props", ["KNIFE "], "Knife")).toBe(p);
    expect(renameElement(p, "props", "Knife", " knife")).toBe(p);
    let q = addTag(empty, "s1", "vehicles", "Car");
    q = addTag(q, "s1", "vehicles", "Red car");
    expect(names(mergeElements(q, "vehicles", ["Car"], "Red car"))).toEqual(["s1/vehicles/Red car"]);
    q = { ...q, tags: [{ ...q.tags[0], blockId: "b1" }, q.tags[1]] };
    expect(names(mergeElements(q, "vehicles", ["Car"], "Red car"))).toEqual(["s1/vehicles/Red car", "s1/vehicles/Red car"]);
  });

  it("moving an element to another category keeps every tag the target had none of in that scene", () => {
    // "Car" and "Red car" tagged at two places of one scene, merged, then moved
    const tag = (id: string, name: string, start: number): Tag => ({ id, sceneId: "s1", category: "vehicles", name, blockId: "b1", range: { start, end: start + 3 } });
    let q: Production = { ...empty, tags: [tag("t1", "Car", 0), tag("t2", "Red car", 8)] };
    q = mergeElements(q, "vehicles", ["Red car"], "Car");
    expect(names(q)).toEqual(["s1/vehicles/Car", "s1/vehicles/Car"]);
    const moved = moveElement(q, "vehicles", "Car", "props");
    expect(moved.tags.map((t) => [t.category, t.range?.start])).toEqual([
      ["props", 0],
      ["props", 8],
    ]);
    // a tag the target already has in the scene still displaces the moved one
    const there = addTag(q, "s1", "props", "Car");
    expect(names(moveElement(there, "vehicles", "Car", "props"))).toEqual(["s1/props/Car"]);
  });

  it("merging unions aliases and re-points links to the merged names", () => {
    let p = upsertElement(empty, "props", "Blade", { aliases: ["Dagger"], vendor: "Smith" });
    p = upsertElement(p, "props", "Knife", { vendor: "Own" });
    p = linkElement(p, { category: "weapons", name: "Holster" }, { category: "props", name: "Blade" });
    p = mergeElements(p, "props", ["Blade"], "Knife");
    const knife = p.elements.find((e) => e.name === "Knife")!;
    expect(knife).toEqual({ id: knife.id, category: "props", name: "Knife", vendor: "Own", aliases: ["Blade", "Dagger"] });
    expect(p.elements.at(-1)).toBe(knife);
    expect(elementLinks(p, "weapons", "Holster").to).toEqual([{ category: "props", name: "Knife" }]);
    expect(elementLinks(p, "props", "Knife").from).toEqual([{ category: "weapons", name: "Holster" }]);
    const many = mergeElements(p, "props", Array.from({ length: 40 }, (_, i) => `N${i}`), "Knife");
    expect(many.elements.at(-1)!.aliases).toHaveLength(20);
  });

  it("links chain and refuse self, blank and repeat links", () => {
    let p = linkElement(empty, { category: "props", name: "A" }, { category: "props", name: "B" });
    p = linkElement(p, { category: "props", name: "B" }, { category: "props", name: "C" });
    expect(linkElement(p, { category: "props", name: "A" }, { category: "props", name: "a" })).toBe(p);
    expect(linkElement(p, { category: "props", name: "A" }, { category: "props", name: " " })).toBe(p);
    expect(linkElement(p, { category: "props", name: "A" }, { category: "props", name: "b" })).toBe(p);
    expect(names(addTag(p, "s1", "props", "A"))).toEqual(["s1/props/A", "s1/props/B", "s1/props/C"]);
  });

  it("numbers the cast by scenes, then first scene, reserving given numbers", () => {
    const scenes = ["s1", "s2", "s3", "s4", "s5", "s6"].map((id) => scene(id));
    let p = empty;
    for (const s of ["s2", "s3", "s4", "s5", "s6"]) p = addTag(p, s, "cast", "BEA");
    for (const s of ["s1", "s2", "s3", "s4", "s5"]) p = addTag(p, s, "cast", "AL");
    for (const s of ["s1", "s6"]) p = addTag(p, s, "cast", "CY");
    p = addTag(p, "s1", "props", "Cup");
    const numbered = (q: Production) => summarizeElements(q, scenes).map((e) => `${e.number ?? "-"} ${e.name} ${e.scenes.length}`);
    expect(numbered(p)).toEqual(["1 AL 5", "2 BEA 5", "3 CY 2", "- Cup 1"]);
    expect(numbered(upsertElement(p, "cast", "CY", { number: "1" }))).toEqual(["1 CY 2", "2 AL 5", "3 BEA 5", "- Cup 1"]);
    expect(summarizeElements(p, scenes)[0].eighths).toBe(40);
  });

  it("stores scene breakdowns without empty fields and removes an emptied one", () => {
    const p = updateSceneBreakdown(empty, "s1", { synopsis: "A fight.", notes: "" });
    expect(p.sceneBreakdowns).toEqual([{ sceneId: "s1", synopsis: "A fight." }]);
    expect(updateSceneBreakdown(p, "s1", { synopsis: "A fight." })).toBe(p);
    expect(updateSceneBreakdown(p, "s1", { synopsis: "" }).sceneBreakdowns).toEqual([]);
    expect(updateSceneBreakdown(empty, "s9", {})).toBe(empty);
  });
});

describe("random breakdown operations", () => {
  it("leave nothing the sanitiser would change", () => {
    let seed = 7;
    const rand = (n: number) => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return seed % n;
    };
    const doc = scriptOf("feature", "H:INT. A - DAY", "A:Knife, rope and a red car.", "H:EXT. B - NIGHT", "A:The car and the knife.");
    const scenes = listScenes(doc, paginate(doc));
    const words = ["Knife", "rope", "car", "red car", " Ünïcode  name ", "x".repeat(250), "Night, Gear"];
    const cats = ["props", "vehicles", "cast", "custom:night_gear", "weapons"];
    let p = addCategory(empty, "Night Gear").production;
    for (let i = 0; i < 400; i++) {
      const w = words[rand(words.length)];
      const c = cats[rand(cats.length)];
      const sceneId = scenes[rand(2)].id;
      switch (rand(10)) {
        case 0: p = addTag(p, sceneId, c, w); break;
        case 1: p = tagEveryMention(p, doc, c, w).production; break;
        case 2: p = p.tags.length ? updateTag(p, p.tags[rand(p.tags.length)].id, { quantity: rand(5) / 3, note: w }) : p; break;
        case 3: p = mergeElements(p, c, [w, words[rand(words.length)]], words[rand(words.length)]); break;
        case 4: p = linkElement(p, { category: c, name: w }, { category: cats[rand(cats.length)], name: words[rand(words.length)] }); break;
        case 5: p = upsertElement(p, c, w, { notes: w, aliases: [w, "alias"] }); break;
        case 6: p = tagSelection(p, doc, { blockId: "b2", start: rand(10), end: rand(28) }, c); break;
        case 7: p = addCategory(p, w).production; break;
        case 8: p = updateSceneBreakdown(p, sceneId, { synopsis: w.slice(0, 100), timeOfDay: "DAY" }); break;
        case 9: p = renameElement(p, c, w, words[rand(words.length)]); break;
      }
    }
    expect(p.tags.length).toBeGreaterThan(10);
    expect(sanitizeProduction(JSON.parse(JSON.stringify(p)))).toEqual(p);
    expect(JSON.stringify(sanitizeProduction(JSON.parse(JSON.stringify(p))))).toBe(JSON.stringify(p));
  });
});
