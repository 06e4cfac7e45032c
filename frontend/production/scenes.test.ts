import { describe, expect, it } from "vitest";
import { paginate, type FormatId, type ScriptDocument } from "../model";
import { fillers, scriptOf } from "../model/script-notation";
import { sanitizeProduction } from "./sanitizeProduction";
import { headingLocation, headingSetting, headingTime } from "./sceneSummary";
import { listScenes, projectScenes, sceneBlocks, sceneOfBlock, speakingCastTags } from "./scenes";
import { scene } from "./testFixtures";

describe("heading parts", () => {
  it.each<[string, string, string | null, string | null]>([
    ["INT. KITCHEN - NIGHT", "INT", "KITCHEN", "NIGHT"],
    ["EXT. ROAD -- DAY", "EXT", "ROAD", "DAY"],
    ["INT. HALL", "INT", "HALL", null],
    ["I/E CAR - MOVING", "INT/EXT", "CAR", "MOVING"],
    ["I/E. CAR - MOVING", "INT/EXT", "CAR", "MOVING"],
    ["INT./EXT. PORCH - DAWN", "INT/EXT", "PORCH", "DAWN"],
    ["EXT./INT. PORCH - DAWN", "INT/EXT", "PORCH", "DAWN"],
    ["INT/EXT. HOUSE - DAY", "INT/EXT", "HOUSE", "DAY"],
    ["INT/EXT CAR - DAY", "INT/EXT", "CAR", "DAY"],
    ["EXT/INT. CAR - NIGHT", "INT/EXT", "CAR", "NIGHT"],
    ["INT./EXT CAR - DAY", "INT/EXT", "CAR", "DAY"],
    ["EST. CITY - DAY", "UNKNOWN", "CITY", "DAY"],
    ["Interior kitchen - day", "INT", null, "DAY"],
    ["int kitchen - day", "INT", "KITCHEN", "DAY"],
    ["INT. HOUSE - KITCHEN - NIGHT", "INT", "HOUSE - KITCHEN", "NIGHT"],
    ["INT.  HOUSE-KITCHEN  -  LATER ", "INT", "HOUSE-KITCHEN", "LATER"],
    ["INT.", "INT", null, null],
    ["THE END", "UNKNOWN", null, null],
  ])("%j", (heading, setting, location, time) => {
    expect([headingSetting(heading), headingLocation(heading), headingTime(heading.toUpperCase())]).toEqual([setting, location, time]);
  });
});

const feature = scriptOf(
  "feature",
  "C:PROLOGUE VOICE",
  "H:int. kitchen - night",
  "C:MARIA",
  "D:Hello.",
  "C:Maria ",
  "D:Again.",
  "C:BO|V.O.",
  "D:Hi.",
  "C:MARIA",
  "D:Third.",
  "H:EXT. ROAD -- DAY",
  ...fillers(30),
  "H:INT. HALL",
);
feature.blocks[1] = { ...feature.blocks[1], sceneNumber: "1A" };
feature.blocks[feature.blocks.length - 1] = { ...feature.blocks[feature.blocks.length - 1], omitted: true };

describe("listScenes", () => {
  it("summarises each heading with its page, length and speaking parts", () => {
    const p = paginate(feature);
    const scenes = listScenes(feature, p);
    expect(scenes).toEqual([
      { id: "b2", number: "1A", heading: "INT. KITCHEN - NIGHT", setting: "INT", location: "KITCHEN", time: "NIGHT", page: 1, eighths: p.sceneEighths.get("b2"), speaking: ["MARIA", "BO"], omitted: false },
      { id: "b11", heading: "EXT. ROAD -- DAY", setting: "EXT", location: "ROAD", time: "DAY", page: 1, eighths: p.sceneEighths.get("b11"), speaking: [], omitted: false },
      { id: "b42", heading: "INT. HALL", setting: "INT", location: "HALL", time: null, page: 2, eighths: 1, speaking: [], omitted: true },
    ]);
    expect(Object.keys(scenes[0]).slice(0, 3)).toEqual(["id", "number", "heading"]);
    expect(scenes[1].eighths).toBe(Math.ceil((61 * 8) / 54));
    expect(listScenes(feature)).toEqual(scenes);
  });

  it("falls back to page 1 and one eighth when the pagination does not know a scene", () => {
    const empty = { pages: [], blockPage: new Map<string, number>(), sceneEighths: new Map<string, number>() };
    expect(listScenes(feature, empty).map((s) => [s.page, s.eighths])).toEqual([[1, 1], [1, 1], [1, 1]]);
  });

  it("summarises the rows of a script without headings", () => {
    const long = "Open on a wide field of wheat under a storm sky, the farmer walks in slowly";
    const doc = scriptOf(
      "commercial",
      `AV:  Open   on\nfield |ANNCR (V.O.): one two three four five six seven eight nine ten\nSFX: thunder\nANNA: Hello\nVO: Buy\nANNA (O.S.): again`,
      `AV:${long}|MUSIC: strings`,
      "AV:",
    );
    const scenes = listScenes(doc);
    expect(scenes).toEqual([
      { id: "b1", number: "1", heading: "SHOT 1: Open on field", setting: "UNKNOWN", location: null, time: null, page: 1, eighths: 0, speaking: ["ANNCR", "ANNA"], omitted: false, seconds: 6 },
      { id: "b2", number: "2", heading: `SHOT 2: ${long.slice(0, 57)}...`, setting: "UNKNOWN", location: null, time: null, page: 1, eighths: 0, speaking: [], omitted: false, seconds: 2 },
      { id: "b3", number: "3", heading: "SHOT 3", setting: "UNKNOWN", location: null, time: null, page: 1, eighths: 0, speaking: [], omitted: false, seconds: 2 },
    ]);
  });

  it("keeps a row heading of 60 characters whole", () => {
    const sixty = "x".repeat(60);
    expect(listScenes(scriptOf("commercial", `AV:${sixty}`))[0].heading).toBe(`SHOT 1: ${sixty}`);
  });

  it("prefers headings over rows", () => {
    expect(listScenes(scriptOf("feature", "AV:row", "H:INT. A - DAY")).map((s) => s.id)).toEqual(["b2"]);
  });
});

describe("the sample script", () => {
  // The sample script as the Fountain reader gives it.
  const sample = scriptOf(
    "feature",
    "T:FADE IN:",
    "H:EXT. BAYOU ROAD - NIGHT",
    "A:Headlights cut through fog. A rusted pickup crawls along the levee.",
    "H:int pickup truck -- continuous",
    "A:Marcus (40s, tired eyes) grips the wheel. Beside him, LENA (30s) studies a map by flashlight. We see the needle on the gas gauge touching E.",
    "C:MARCUS",
    "D:We should've turned back an hour ago.",
    "C:LENA",
    "P:(Not looking up.)",
    "D:We're close. I can feel it.",
    "C:MARKUS",
    "D:You said that in Lafayette.",
    "C:LENA|os",
    "D:And I was right in Lafayette.",
    "T:CUT TO:",
    "H:EXT. FISHING CAMP - NIGHT",
    "A:A single bulb burns over a screen door. Somebody is awake.",
  );

  it("has three scenes with their settings, places, times and speakers", () => {
    const scenes = listScenes(sample);
    expect(scenes.map((s) => [s.id, s.heading, s.setting, s.location, s.time, s.page, s.speaking])).toEqual([
      ["b2", "EXT. BAYOU ROAD - NIGHT", "EXT", "BAYOU ROAD", "NIGHT", 1, []],
      ["b4", "INT PICKUP TRUCK -- CONTINUOUS", "INT", "PICKUP TRUCK", "CONTINUOUS", 1, ["MARCUS", "LENA", "MARKUS"]],
      ["b16", "EXT. FISHING CAMP - NIGHT", "EXT", "FISHING CAMP", "NIGHT", 1, []],
    ]);
    expect(scenes.every((s) => s.eighths >= 1 && !s.omitted && s.number === undefined)).toBe(true);
    expect(speakingCastTags(scenes).map((t) => t.id)).toEqual(["tag_b4_MARCUS", "tag_b4_LENA", "tag_b4_MARKUS"]);
  });
});

describe("projectScenes", () => {
  it.each<[FormatId, number]>([
    ["feature", 2],
    ["short", 2],
    ["tv-single-cam", 2],
    ["tv-multi-cam", 2],
    ["stage-play", 2],
    ["audio-drama", 2],
    ["novel", 0],
  ])("gives %s %d scenes", (format, count) => {
    const doc = scriptOf(format, "H:INT. A - DAY", "A:Text.", "H:EXT. B - NIGHT", "CH:Chapter", "PA:Prose.");
    expect(projectScenes(doc)).toHaveLength(count);
  });

  it("lists a commercial's rows with their running time", () => {
    const doc: ScriptDocument = scriptOf("commercial", "AV:Open on field\nslow push|ANNCR: Buy now", "AV:|x", "AV:" + "y".repeat(60));
    doc.blocks[1] = { ...doc.blocks[1], seconds: 65 };
    expect(projectScenes(doc)).toEqual([
      { id: "b1", number: "1", heading: "Open on field", setting: "UNKNOWN", location: null, time: ":02", page: 1, eighths: 1, speaking: [], omitted: false },
      { id: "b2", number: "2", heading: "Shot 2", setting: "UNKNOWN", location: null, time: "1:05", page: 1, eighths: 1, speaking: [], omitted: false },
      { id: "b3", number: "3", heading: "y".repeat(48), setting: "UNKNOWN", location: null, time: ":02", page: 1, eighths: 1, speaking: [], omitted: false },
    ]);
  });
});

describe("speakingCastTags", () => {
  it("adds a cast tag for each speaking part without one", () => {
    const scenes = [scene("s1", { speaking: ["ANNA", "BO"] }), scene("s2", { speaking: ["ANNA"] })];
    const existing = [{ id: "t", sceneId: "s1", category: "cast", name: "ANNA" }];
    expect(speakingCastTags(scenes, existing)).toEqual([
      { id: "tag_s1_BO", sceneId: "s1", category: "cast", name: "BO" },
      { id: "tag_s2_ANNA", sceneId: "s2", category: "cast", name: "ANNA" },
    ]);
    expect(speakingCastTags(scenes, [{ id: "t", sceneId: "s1", category: "props", name: "BO" }])).toHaveLength(3);
  });

  it("makes tags that survive a reload, however long the scene id or name", () => {
    const scenes = [scene("s".repeat(128), { speaking: ["N".repeat(300), "N".repeat(250)] })];
    const tags = speakingCastTags(scenes);
    expect(tags).toHaveLength(1);
    expect(sanitizeProduction({ tags }).tags).toEqual(tags);
    const near = [scene("s".repeat(120), { speaking: ["ANNABELLE", "ANNABETH"] })];
    const two = speakingCastTags(near);
    expect(sanitizeProduction({ tags: two }).tags).toEqual(two);
  });
});

describe("scene helpers", () => {
  const doc = scriptOf("feature", "A:Before.", "H:INT. A - DAY", "A:In A.", "AV:row", "A:After row.", "H:INT. B - DAY", "A:In B.");
  it.each<[string, string | null]>([["b1", null], ["b2", "b2"], ["b3", "b2"], ["b4", "b4"], ["b5", "b4"], ["b7", "b6"], ["nope", null]])(
    "sceneOfBlock(%s) is %s",
    (block, sceneId) => expect(sceneOfBlock(doc, block)).toBe(sceneId),
  );
  it.each<[string, string[]]>([["b2", ["b2", "b3", "b4", "b5"]], ["b4", ["b4"]], ["b6", ["b6", "b7"]], ["nope", []]])(
    "sceneBlocks(%s)",
    (sceneId, ids) => expect(sceneBlocks(doc, sceneId).map((b) => b.id)).toEqual(ids),
  );
  it("hands on the document's own blocks", () => {
    expect(sceneBlocks(doc, "b6")[0]).toBe(doc.blocks[5]);
  });
});
