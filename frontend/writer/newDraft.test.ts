import { describe, expect, it } from "vitest";
import { validateDocument, type Block, type ScriptDocument } from "../model";
import { emptyProduction, type Production, type Tag } from "../production/production";
import { sanitizeProduction } from "../production/sanitizeProduction";
import { draftScenes, matchScenes, replaceDraft, sceneSimilarity, type DraftChange } from "./newDraft";
import { sceneFingerprint } from "../production/suggestions";

type SceneSpec = [heading: string, body: string[], extra?: Partial<Block>];

function script(prefix: string, scenes: SceneSpec[], fields: Partial<ScriptDocument> = {}): ScriptDocument {
  const blocks: Block[] = [{ id: `${prefix}t`, type: "action", text: "FADE IN:" }];
  scenes.forEach(([heading, body, extra], i) => {
    blocks.push({ id: `${prefix}${i + 1}`, type: "scene_heading", text: heading, ...extra });
    body.forEach((text, k) => blocks.push({ id: `${prefix}${i + 1}.${k}`, type: "action", text }));
  });
  return { id: `doc_${prefix}`, format: "feature", titlePage: {}, blocks, ...fields };
}

const kitchen: SceneSpec = ["INT. KITCHEN - DAY", ["Mara slices bread with a long knife.", "The kettle screams on the stove."]];
const yard: SceneSpec = ["EXT. YARD - NIGHT", ["Rain hammers the tin roof of the shed.", "A gun lies in the mud by the gate."]];
const road: SceneSpec = ["EXT. ROAD - DAWN", ["Headlights sweep across the wet fields.", "The truck stops at the crossing."]];
const attic: SceneSpec = ["INT. ATTIC - NIGHT", ["Dust drifts through a beam of torchlight.", "Old letters spill from a trunk."]];
const numbered = (spec: SceneSpec, n: string): SceneSpec => [spec[0], spec[1], { ...spec[2], sceneNumber: n }];

const tag = (id: string, sceneId: string, name: string, anchored = true): Tag => ({
  id,
  sceneId,
  category: "props",
  name,
  ...(anchored ? { blockId: `${sceneId}.0`, range: { start: 0, end: name.length } } : {}),
});
const planned = (fields: Partial<Production>): Production => ({ ...emptyProduction(), ...fields });
const summary = (changes: DraftChange[]) => changes.map((c) => [c.kind, c.sceneId, c.number ?? "", c.tags, c.lostTags]);
const sceneIds = (doc: ScriptDocument) => doc.blocks.filter((b) => b.type === "scene_heading").map((b) => [b.id, b.sceneNumber ?? "", !!b.omitted]);

function checked(result: ReturnType<typeof replaceDraft>) {
  expect(result).not.toBeNull();
  const r = result!;
  expect(validateDocument(JSON.parse(JSON.stringify(r.doc)))).toEqual(r.doc);
  expect(sanitizeProduction(JSON.parse(JSON.stringify(r.production)))).toEqual(r.production);
  return r;
}

describe("scene matching", () => {
  it("scores headings, words and equal numbers", () => {
    const [a] = draftScenes(script("o", [numbered(kitchen, "4")]), true);
    const [b] = draftScenes(script("n", [numbered(["INT. BARN - DAY", kitchen[1]], "4")]), true);
    const [c] = draftScenes(script("n", [numbered(attic, "4")]), true);
    expect(sceneSimilarity(a, a)).toBeCloseTo(1.25);
    expect(sceneSimilarity(a, b)).toBeGreaterThanOrEqual(0.6);
    expect(sceneSimilarity(a, c)).toBeLessThan(0.35);
    const empty = draftScenes(script("e", [["INT. A", []], ["INT. A", []]]), true);
    expect(sceneSimilarity(empty[0], empty[1])).toBe(1);
    expect(draftScenes(script("o", [kitchen, [attic[0], attic[1], { omitted: true }]]), true)).toHaveLength(1);
  });

  it("keeps order: swapped scenes match one of the two", () => {
    const olds = draftScenes(script("o", [kitchen, yard, road]), true);
    const news = draftScenes(script("n", [kitchen, road, yard]), true);
    const m = matchScenes(olds, news);
    expect(m.get(0)).toBe(0);
    expect(m.size).toBe(2);
  });
});

describe("replaceDraft", () => {
  const oldNumbered = script("o", [numbered(kitchen, "1"), numbered(yard, "2"), numbered(road, "3")]);
  const oldPlain = script("o", [kitchen, yard, road]);
  const production = planned({
    tags: [tag("tg1", "o2", "gun"), tag("tg2", "o2", "lantern"), tag("tg3", "o3", "truck", false), tag("tg4", "o9", "ghost")],
    sceneBreakdowns: [
      { sceneId: "o1", reviewed: sceneFingerprint(oldNumbered, "o1") },
      { sceneId: "o2", reviewed: "stale" },
    ],
  });

  it("matches an identical draft scene by scene, keeping ids, numbers and valid review marks", () => {
    const r = checked(replaceDraft(oldNumbered, script("n", [kitchen, yard, road]), production));
    expect(summary(r.changes)).toEqual([
      ["same", "o1", "1", 0, []],
      ["same", "o2", "2", 2, ["lantern"]],
      ["same", "o3", "3", 1, []],
    ]);
    expect(sceneIds(r.doc)).toEqual([["o1", "1", false], ["o2", "2", false], ["o3", "3", false]]);
    expect(r.doc.id).toBe("doc_o");
    const gun = r.production.tags.find((t) => t.id === "tg1")!;
    expect(gun).toMatchObject({ blockId: "n2.1", range: { start: 2, end: 5 } });
    expect(r.production.tags.find((t) => t.id === "tg2")).not.toHaveProperty("blockId");
    expect(r.production.tags.find((t) => t.id === "tg3")).toBe(production.tags[2]);
    expect(r.production.tags.find((t) => t.id === "tg4")).toBe(production.tags[3]);
    expect(r.production.sceneBreakdowns[0].reviewed).toBe(sceneFingerprint(r.doc, "o1"));
    expect(r.production.sceneBreakdowns[1].reviewed).toBe(sceneFingerprint(r.doc, "o2"));
  });

  it("re-anchors a tag to GUN or Gun, in the first block that holds it", () => {
    for (const word of ["GUN", "Gun"]) {
      const body = [yard[1][0], `The ${word} is gone.`, "gun again"];
      const r = checked(replaceDraft(oldPlain, script("n", [kitchen, [yard[0], body], road]), production));
      expect(r.production.tags[0]).toMatchObject({ blockId: "n2.1", range: { start: 4, end: 7 } });
      expect(r.changes[1]).toMatchObject({ kind: "changed", lostTags: ["lantern"] });
    }
  });

  it("shows swapped scenes as one matched, one cut and one added", () => {
    const r = checked(replaceDraft(oldNumbered, script("n", [kitchen, road, yard]), production));
    expect(r.changes.map((c) => c.kind).sort()).toEqual(["added", "cut", "same", "same"]);
  });

  it("matches a new heading on the same body as a rewritten scene", () => {
    const r = checked(replaceDraft(oldNumbered, script("n", [kitchen, ["EXT. BACK YARD - NIGHT", yard[1]], road]), production));
    expect(r.changes[1]).toMatchObject({ kind: "changed", sceneId: "o2", number: "2", heading: "EXT. BACK YARD - NIGHT" });
    expect(r.production.sceneBreakdowns).toBe(production.sceneBreakdowns);
  });

  it("does not match two scenes that share only their number", () => {
    const r = checked(replaceDraft(script("o", [numbered(kitchen, "1")]), script("n", [numbered(attic, "1")]), production));
    expect(summary(r.changes)).toEqual([
      ["cut", "o1", "1", 0, []],
      ["added", "n1", "1A", 0, []],
    ]);
  });

  it("keeps a cut scene as an omitted heading in a numbered script and letters a new one", () => {
    const r = checked(replaceDraft(oldNumbered, script("n", [kitchen, attic, road]), production));
    expect(sceneIds(r.doc)).toEqual([["o1", "1", false], ["o2", "2", true], ["n2", "2A", false], ["o3", "3", false]]);
    expect(summary(r.changes)).toEqual([
      ["same", "o1", "1", 0, []],
      ["cut", "o2", "2", 2, []],
      ["added", "n2", "2A", 0, []],
      ["same", "o3", "3", 1, []],
    ]);
    expect(r.production.tags).toBe(production.tags);
  });

  it("drops a cut scene in an unnumbered script and keeps the draft's own numbers", () => {
    const r = checked(replaceDraft(oldPlain, script("n", [numbered(kitchen, "7"), road]), production));
    expect(sceneIds(r.doc)).toEqual([["o1", "7", false], ["o3", "", false]]);
    expect(summary(r.changes)).toEqual([
      ["same", "o1", "7", 0, []],
      ["cut", "o2", "", 2, []],
      ["same", "o3", "", 1, []],
    ]);
  });

  it("lists leading cuts first", () => {
    const r = checked(replaceDraft(oldNumbered, script("n", [yard, road]), production));
    expect(r.changes[0]).toMatchObject({ kind: "cut", sceneId: "o1", number: "1" });
    expect(sceneIds(r.doc)[0]).toEqual(["o1", "1", true]);
  });

  it("letters a scene added between 5 and 6", () => {
    const old = script("o", [numbered(kitchen, "5"), numbered(yard, "6")]);
    const r = checked(replaceDraft(old, script("n", [kitchen, attic, yard]), emptyProduction()));
    expect(sceneIds(r.doc).map((s) => s[1])).toEqual(["5", "5A", "6"]);
  });

  it("leaves a heading unnumbered when the letters run out", () => {
    const taken = ["5", ...Array.from({ length: 26 }, (_, a) => `5${String.fromCharCode(65 + a)}`)];
    for (let a = 0; a < 25; a++) for (let b = 0; b < 26; b++) taken.push(`5${String.fromCharCode(65 + a, 65 + b)}`);
    const oldScenes = taken.map((n, i): SceneSpec => [`INT. ROOM ${i} - DAY`, [`unique words number${i} here`], { sceneNumber: n }]);
    const old = script("o", oldScenes);
    const next = script("n", [oldScenes[0], attic, ...oldScenes.slice(1)].map(([h, b]): SceneSpec => [h, b]));
    const r = checked(replaceDraft(old, next, emptyProduction()));
    expect(r.doc.blocks.find((b) => b.id === "n2")).not.toHaveProperty("sceneNumber");
  });

  it("gives null when the old script's only heading is omitted", () => {
    const old = script("o", [[kitchen[0], kitchen[1], { omitted: true }]]);
    expect(replaceDraft(old, script("n", [kitchen]), production)).toBeNull();
    expect(replaceDraft(oldPlain, script("n", []), production)).toBeNull();
  });

  it("carries revisions, the dictionary and the title page when the draft has none; notes and beats are the draft's own", () => {
    const old = {
      ...oldNumbered,
      titlePage: { title: "Old" },
      revisions: [{ color: "blue", date: "2026-01-01" }],
      dictionary: ["Mara"],
      comments: [{ id: "n_1", blockId: "o2.0", start: 0, end: 4, quote: "Rain", author: "A", at: "2026-01-01T00:00:00.000Z", text: "Hm" }],
      beats: [{ id: "beat_1", text: "Turn", x: 0, y: 0, sceneId: "o2" }],
    };
    const r = checked(replaceDraft(old, script("n", [kitchen, yard, road]), production));
    expect(r.doc).toMatchObject({ titlePage: { title: "Old" }, revisions: old.revisions, dictionary: ["Mara"] });
    expect(r.doc).not.toHaveProperty("comments");
    expect(r.doc).not.toHaveProperty("beats");
    const own = { comments: [{ ...old.comments[0], id: "n_2", blockId: "n1.0" }], beats: [{ id: "beat_2", text: "New turn", x: 5, y: 5 }] };
    const titled = checked(replaceDraft(old, script("n", [kitchen], { titlePage: { title: "New" }, ...own }), production));
    expect(titled.doc).toMatchObject({ titlePage: { title: "New" }, ...own });
  });
});
