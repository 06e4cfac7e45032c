import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument, type Block, type BlockType } from "../model";
import { pythonCsv } from "../production/csvGolden";
import type { SceneSummary } from "../production/sceneSummary";
import { projectScenes } from "../production/scenes";
import { characterReport, charactersCsv, csvCell, locationReport, locationsCsv, reportFileName, sceneNumberOf } from "./reports";

const b = (type: BlockType, text: string, id?: string): Block => ({ ...makeBlock(type, text), ...(id ? { id } : {}) });

const doc = makeDocument(
  "feature",
  [
    b("scene_heading", "INT. KITCHEN - DAY", "s1"),
    b("action", "LENA pours tea. MARCUS watches. ANN is out; a voice ANNOUNCES the news."),
    b("character", "LENA", "c1"),
    b("dialogue", "Two sugars."),
    b("character", "MARCUS (V.O.)"),
    b("dialogue", "One."),
    b("scene_heading", "EXT. GARDEN - NIGHT", "s2"),
    b("action", "Lena alone. DR. OKAFOR arrives."),
    b("character", "LENA ^"),
    b("dialogue", "Who's there?"),
    b("scene_heading", "INT. KITCHEN - DAY", "s3"),
    b("character", "DR. OKAFOR"),
    b("dialogue", "Only me."),
    b("scene_heading", "KITCHEN - NIGHT", "s4"),
    b("character", "MARCUS"),
    b("dialogue", "Again."),
  ],
  { title: "Tea: a story / draft" },
);

describe("characterReport", () => {
  const scenes = projectScenes(doc);
  const rows = characterReport(doc, scenes);
  it("folds cue extensions and the dual mark into one name, most speeches first, then words, then name", () => {
    expect(rows.map((r) => [r.name, r.speeches, r.words])).toEqual([
      ["LENA", 2, 4],
      ["MARCUS", 2, 2],
      ["DR. OKAFOR", 1, 2],
    ]);
  });
  it("lists mentions only where the name stands as a whole word and the character does not speak", () => {
    const by = new Map(rows.map((r) => [r.name, r]));
    expect(by.get("LENA")!.scenes).toEqual(["s1", "s2"]);
    expect(by.get("LENA")!.mentioned).toEqual([]);
    expect(by.get("DR. OKAFOR")!.mentioned).toEqual(["s2"]);
    expect(by.get("MARCUS")!.scenes).toEqual(["s1", "s4"]);
    // ANN in ANNOUNCES is no mention; ANN never speaks so has no row either.
    expect(by.has("ANN")).toBe(false);
  });
  it("counts letters of every script as word characters in a mention", () => {
    const named = makeDocument("feature", [
      b("scene_heading", "INT. A - DAY", "a"),
      b("character", "ANN"),
      b("dialogue", "Hi."),
      b("scene_heading", "INT. B - DAY", "b"),
      b("action", "ANNÉ waves. ANNE\u0301 too. ÅANN and ANN_2 stay out."),
      b("scene_heading", "INT. C - DAY", "c"),
      b("action", "Ann's bag, by the door."),
      b("scene_heading", "INT. D - DAY", "d"),
      b("action", "Zoë (ann) hums."),
    ]);
    expect(characterReport(named, projectScenes(named))[0]).toMatchObject({ name: "ANN", mentioned: ["c", "d"] });
  });
  it("orders equal speakers by name", () => {
    const twins = makeDocument("feature", [b("scene_heading", "INT. A - DAY"), b("character", "ZED"), b("dialogue", "Hi."), b("character", "AMY"), b("dialogue", "Hi.")]);
    expect(characterReport(twins, projectScenes(twins)).map((r) => r.name)).toEqual(["AMY", "ZED"]);
  });
});

describe("locationReport", () => {
  const scene = (id: string, location: string, time: string | null, setting: SceneSummary["setting"], eighths: number): SceneSummary => ({
    id, heading: `${setting}. ${location}`, setting, location, time, page: 1, eighths, speaking: [], omitted: false,
  });
  const scenes = [
    scene("a", "Kitchen", "DAY", "INT", 4),
    scene("b", "kitchen", "NIGHT", "EXT", 3),
    scene("c", "KITCHEN", "day", "UNKNOWN", 8),
    scene("d", "Garden", null, "EXT", 2),
    { ...scene("e", "Attic", "DAY", "INT", 40), omitted: true },
  ];
  it("groups by location, keeps settings met and counts times of day", () => {
    const rows = locationReport(scenes);
    expect(rows.map((r) => [r.location, r.settings, r.scenes, r.eighths, [...r.times]])).toEqual([
      ["KITCHEN", ["INT", "EXT"], ["a", "b", "c"], 15, [["DAY", 2], ["NIGHT", 1]]],
      ["GARDEN", ["EXT"], ["d"], 2, [["UNSPECIFIED", 1]]],
    ]);
  });
  it("writes the CSV that a spreadsheet reads back", async () => {
    const text = locationsCsv(scenes);
    expect(text.endsWith("\r\n")).toBe(true);
    expect(await pythonCsv(text)).toEqual([
      ["Location", "Int/Ext", "Scenes", "Pages", "Time of day", "Scene numbers"],
      ["KITCHEN", "INT/EXT", "3", "1 7/8", "DAY 2, NIGHT 1", "1 2 3"],
      ["GARDEN", "EXT", "1", "2/8", "UNSPECIFIED 1", "4"],
    ]);
  });
});

describe("the CSV files", () => {
  it("writes the characters CSV with scene labels and pages", async () => {
    const scenes = projectScenes(doc);
    const rows = await pythonCsv(charactersCsv(doc, scenes));
    expect(rows[0]).toEqual(["Character", "Speeches", "Words", "Scenes speaking", "Speaks in", "Also named in", "First page", "Last page"]);
    expect(rows[1]).toEqual(["LENA", "2", "4", "2", "1 2", "", "1", "1"]);
    expect(rows[3]).toEqual(["DR. OKAFOR", "1", "2", "1", "3", "2", "1", "1"]);
  });
  it.each([
    [undefined, ""],
    ["plain", "plain"],
    ["-12", `"'-12"`],
    ["=SUM(A1)", `"'=SUM(A1)"`],
    ['say "hi", then', `"say ""hi"", then"`],
    ["a\rb", `"a\rb"`],
    [3, "3"],
  ])("csvCell(%j) is %s", (value, want) => expect(csvCell(value)).toBe(want));
  it("names the file from the title with refused characters as spaces", () => {
    expect(reportFileName(doc, "Characters")).toBe("Tea  a story   draft - Characters.csv");
    expect(reportFileName(makeDocument("feature"), "Locations")).toBe("Untitled - Locations.csv");
  });
  it("labels a scene by its number, its place, or ?", () => {
    const scenes = [{ id: "x", number: "4A" }, { id: "y" }] as SceneSummary[];
    expect([sceneNumberOf(scenes, "x"), sceneNumberOf(scenes, "y"), sceneNumberOf(scenes, "z")]).toEqual(["4A", "2", "?"]);
  });
});
