import { describe, expect, it } from "vitest";
import { paginate, type ScriptDocument } from "../model";
import { scriptOf } from "../model/script-notation";
import { addTag, upsertElement } from "./breakdown";
import { emptyProduction, type Production } from "./production";
import { listScenes } from "./scenes";
import {
  addSuggestedTags,
  markSceneReviewed,
  reviewChanges,
  sceneFingerprint,
  sceneFlags,
  setSceneFlag,
  suggestFlags,
  suggestTags,
} from "./suggestions";

const scenesOf = (doc: ScriptDocument) => listScenes(doc, paginate(doc));

describe("suggestTags", () => {
  // One scene per edge-case sentence, so the golden list shows which sentence gave what.
  const doc = scriptOf(
    "feature",
    "H:EXT. STREET - DAY",
    "A:Across the road A POLICE CAR waits by the kerb with its engine running.",
    "A:THE POLICE CAR SCREECHES AWAY FROM THE CURB",
    "H:INT. HALL - DAY",
    "A:She sees THE GUN on the table. Later the GUN is gone.",
    "H:INT. ROOM - DAY",
    "A:ANNA waves at MARIE and at BOB.",
    "C:ANNA MARIE",
    "D:Hello.",
    "H:INT. YARD - DAY",
    "A:The dog goes on JUMPING and BARKING in the yard while the phone is RINGING; then a BARK, and a BANG.",
    "H:INT. SHOP - DAY",
    "A:He picks up the colt from the counter.",
    "P:(eyeing the colt)",
    "H:INT. CAFE - DAY",
    "A:Two OFFICERS stand guard. DON'T look. The FBI arrives.",
    "A:The Red car and the car.",
  );
  let production: Production = upsertElement(emptyProduction(), "weapons", "Revolver", { aliases: ["Colt"] });
  production = addTag(production, "b1", "vehicles", "Red car");
  production = addTag(production, "b1", "vehicles", "car");

  it("gives the golden list", () => {
    const got = suggestTags(doc, scenesOf(doc), production).map((s) => [s.sceneId, s.category, s.name, s.why, s.range?.start]);
    expect(got).toEqual([
      ["b1", "vehicles", "Police car", "caps", 18],
      ["b4", "weapons", "Gun", "caps", 41],
      ["b6", "props", "Bob", "caps", 27],
      ["b6", "cast", "ANNA MARIE", "speaking", undefined],
      ["b10", "sound", "Ringing", "caps", 67],
      ["b10", "sound", "Bark", "caps", 83],
      ["b10", "sound", "Bang", "caps", 95],
      ["b12", "weapons", "Revolver", "known", 16],
      ["b15", "background", "Officers", "caps", 4],
            ["b15", "vehicles", "Red car", "known", 4],
      ["b15", "vehicles", "car", "known", 8],
    ]);
  });

  it("gives each scene on its own what the whole script gives for it, tags and flags", () => {
    const scenes = scenesOf(doc);
    const flagged = setSceneFlag(production, "b10", "animals", false);
    expect(scenes.flatMap((s) => suggestTags(doc, [s], flagged))).toEqual(suggestTags(doc, scenes, flagged));
    expect(scenes.flatMap((s) => suggestFlags(doc, [s], flagged))).toEqual(suggestFlags(doc, scenes, flagged));
    expect(suggestFlags(doc, scenes, flagged).length).toBeGreaterThan(0);
  });

  it("drops what is already tagged and adds accepted ones once, with their links", () => {
    const linked = upsertElement(production, "weapons", "Revolver", { aliases: ["Colt"], links: [{ category: "props", name: "Holster" }] });
    const suggestions = suggestTags(doc, scenesOf(doc), linked);
    const accepted = suggestions.filter((s) => s.why === "known");
    const next = addSuggestedTags(linked, [...accepted, ...accepted]);
    expect(next.tags.map((t) => [t.sceneId, t.category, t.name])).toEqual([
      ["b1", "vehicles", "Red car"],
      ["b1", "vehicles", "car"],
      ["b12", "weapons", "Revolver"],
      ["b15", "vehicles", "Red car"],
      ["b15", "vehicles", "car"],
      ["b12", "props", "Holster"],
    ]);
    expect(new Set(next.tags.map((t) => t.id)).size).toBe(next.tags.length);
    expect(suggestTags(doc, scenesOf(doc), next).some((s) => s.why === "known")).toBe(false);
    expect(addSuggestedTags(next, accepted)).toBe(next);
  });
});

describe("scene flags", () => {
  const doc = scriptOf(
    "feature",
    "H:EXT. FIELD - NIGHT",
    "A:The boy (9) falls to the ground. A dog barks.",
    "H:INT. FLAT - NIGHT",
    "A:She fires the gun. He crashes into the table.",
    "H:SOMEWHERE - NIGHT",
    "A:Quiet.",
    "AV:Wide of the harbour|VO: The ocean waits.",
  );
  const scenes = scenesOf(doc);

  it.each<[string, string[]]>([
    ["b1", ["night_exterior:EXT. FIELD - NIGHT", "minors:boy", "stunts:falls to the ground", "animals:dog"]],
    ["b3", ["weapons:fires the gun", "fire_smoke:fires", "vehicles:crashes into", "stunts:crashes into"]],
    // A heading's scene runs on over the row to the next heading.
    ["b5", ["night_exterior:SOMEWHERE - NIGHT", "water:ocean"]],
  ])("suggests for %s", (sceneId, want) => {
    const got = suggestFlags(doc, scenes, emptyProduction()).filter((f) => f.sceneId === sceneId);
    expect(got.map((f) => `${f.flag}:${f.why}`).sort()).toEqual(want.sort());
  });

  it("searches a row's audio column too", () => {
    const av = scriptOf("commercial", "AV:Wide of the harbour|VO: The ocean waits.");
    expect(suggestFlags(av, listScenes(av, paginate(av)), emptyProduction()).map((f) => f.flag)).toEqual(["water"]);
  });

  it("never suggests a dismissed or implied flag; confirming clears the dismissal", () => {
    let p = setSceneFlag(emptyProduction(), "b1", "minors", false);
    p = addTag(p, "b3", "weapons", "Pistol");
    expect(sceneFlags(p, "b3")).toEqual(["weapons"]);
    const flags = suggestFlags(doc, scenes, p);
    expect(flags.some((f) => f.sceneId === "b1" && f.flag === "minors")).toBe(false);
    expect(flags.some((f) => f.sceneId === "b3" && f.flag === "weapons")).toBe(false);
    p = setSceneFlag(p, "b1", "minors", true);
    p = setSceneFlag(p, "b1", "animals", true);
    expect(p.sceneBreakdowns.find((b) => b.sceneId === "b1")).toEqual({ sceneId: "b1", flags: ["minors", "animals"] });
    expect(setSceneFlag(p, "b1", "minors", true)).toBe(p);
    expect(sceneFlags(upsertElement(p, "weapons", "Pistol", { flags: ["heights"] }), "b3")).toEqual(["weapons", "heights"]);
  });
});

describe("rewrite review", () => {
  it("fingerprints as FNV-1a 32 over code units", () => {
    const doc = scriptOf("feature", "H:INT. A - DAY", "A:Zoë 😀");
    let h = 0x811c9dc5n;
    for (const ch of "scene_heading|INT. A - DAY\naction|Zoë 😀\n")
      for (let i = 0; i < ch.length; i++) h = ((h ^ BigInt(ch.charCodeAt(i))) * 16777619n) & 0xffffffffn;
    expect(sceneFingerprint(doc, "b1")).toBe(h.toString(36));
    const retyped = { ...doc, blocks: [doc.blocks[0], { ...doc.blocks[1], type: "shot" as const }] };
    expect(sceneFingerprint(retyped, "b1")).not.toBe(sceneFingerprint(doc, "b1"));
  });

  it("lists changed scenes, lost tags and orphans", () => {
    const doc = scriptOf("feature", "H:INT. A - DAY", "A:A knife.", "H:INT. B - DAY", "A:A rope.", "H:INT. C - DAY");
    let p = markSceneReviewed(emptyProduction(), doc, "b1");
    p = markSceneReviewed(p, doc, "b3");
    p = { ...p, tags: [
      { id: "t1", sceneId: "b1", category: "props", name: "Knife", blockId: "b2" },
      { id: "t2", sceneId: "b3", category: "props", name: "Rope", blockId: "b4" },
      { id: "t3", sceneId: "b5", category: "props", name: "Lamp", blockId: "b9" },
    ] };
    const edited: ScriptDocument = { ...doc, blocks: [doc.blocks[0], { ...doc.blocks[1], text: "A fork." }, doc.blocks[2]] };
    const review = reviewChanges(edited, p);
    expect(review.changedScenes).toEqual(["b1", "b3"]);
    expect(review.lostTags.map((t) => t.id)).toEqual(["t1", "t2"]);
    expect(review.orphanTags.map((t) => t.id)).toEqual(["t3"]);
    expect(reviewChanges(doc, p)).toEqual({ changedScenes: [], lostTags: [p.tags[2]], orphanTags: [] });
  });

  it.each([
    ["She lifts THE KNIFE.", "knife", false],
    ["She lifts the knife.", "KNIFE", false],
    ["A knife.", "Knife.", false],
    ["A (sharp) knife.", "(Sharp)", false],
    ["A fork.", "knife", true],
    ["A kni fe.", "knife", true],
    // Outside plain ASCII, Unicode case folding decides.
    ["Café au lait.", "CAFÉ", false],
    ["The STRASSE sign.", "straße", true],
    // A Kelvin sign and a long s fold to k and s.
    ["Der \u212Aessel.", "kessel", false],
    ["A \u017Fpoon.", "spoon", false],
  ])("in %j a tag named %j is lost: %s", (text, name, lost) => {
    const doc = scriptOf("feature", "H:INT. A - DAY", `A:${text}`);
    const p = { ...emptyProduction(), tags: [{ id: "t1", sceneId: "b1", category: "props", name, blockId: "b2" }] };
    expect(reviewChanges(doc, p).lostTags.length === 1).toBe(lost);
  });
});
