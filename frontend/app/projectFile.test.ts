import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import {
  backupTime,
  emptyPrevis,
  numberedProjectName,
  projectFileName,
  projectFileText,
  readProjectFile,
  validateLaterList,
  validatePrevis,
  type LaterItem,
  type ProjectParts,
} from "./projectFile";

const parts = (): ProjectParts => ({
  document: makeDocument("feature", [makeBlock("scene_heading", "INT. HOUSE - DAY")], { title: "Home" }),
  previs: emptyPrevis(),
  production: emptyProduction(),
  budget: emptyBudget(),
  later: [{ id: "l1", text: "call back", done: false, at: 5 }],
});

describe("project file", () => {
  it("moves an older file's paperwork from the production into the budget, keeping the budget's own", () => {
    const { document } = parts();
    const release = { id: "pw_1", kind: "talent_release", title: "Ann (ANN)", status: "signed", contactId: "c1" };
    const permit = { id: "pw_2", kind: "permit", title: "Dock: filming permit", status: "needed" };
    const file = {
      app: "quillary",
      version: 1,
      document,
      production: { ...emptyProduction(), paperwork: [release, permit, { id: "pw_3", kind: "wrong" }] },
      budget: { ...emptyBudget(), paperwork: [permit] },
    };
    const out = readProjectFile(JSON.stringify(file), []);
    expect("paperwork" in out.production).toBe(false);
    expect(out.budget.paperwork).toEqual([permit, release]);
    expect(Object.keys(JSON.parse(projectFileText(out)).budget).at(-1)).toBe("paperwork");
  });


  it("writes the keys in their order without indentation, and reads back the same parts", () => {
    const p = parts();
    const text = projectFileText(p);
    expect(Object.keys(JSON.parse(text))).toEqual(["app", "version", "document", "previs", "production", "budget", "later"]);
    expect(text).not.toMatch(/\n/);
    expect(text.startsWith('{"app":"quillary","version":1,')).toBe(true);
    expect(readProjectFile(text, [])).toEqual(p);
  });

  it.each([
    ["another app", { app: "other" }, "Not a Framewick Studio project file."],
    ["no app", { app: undefined }, "Not a Framewick Studio project file."],
    ["a list", [], "Not a Framewick Studio project file."],
    ["previs without frames", { previs: { media: [] } }, "Bad previs data"],
    ["a broken document", { document: { id: "d", format: "feature", blocks: "no" } }, "Blocks are missing or too many"],
  ])("refuses %s", (_name, change, message) => {
    const file = Array.isArray(change) ? change : { ...JSON.parse(projectFileText(parts())), ...change };
    expect(() => readProjectFile(JSON.stringify(file), [])).toThrow(message);
  });

  it("fills what the file lacks: empty previs, production and budget; the parked ideas stay", () => {
    const held: LaterItem[] = [{ id: "x", text: "keep", done: true, at: 1 }];
    const { document } = parts();
    const out = readProjectFile(JSON.stringify({ app: "quillary", document }), held);
    expect(out.later).toBe(held);
    expect(out.previs).toEqual(emptyPrevis());
    expect(out.production).toEqual(emptyProduction());
    expect(out.budget).toEqual(emptyBudget());
    expect(readProjectFile(JSON.stringify({ app: "quillary", version: 7, document, production: 42 }), held).production).toEqual(
      emptyProduction(),
    );
  });
});

describe("part validators", () => {
  it("previs keeps only entries whose id is text, frames only those of a scene", () => {
    expect(validatePrevis({ media: [{ id: "m" }, { id: 3 }, null], frames: [{ id: "f", x: 1 }, { id: "g", sceneId: "s" }] })).toEqual({
      media: [{ id: "m", kind: "other", category: "previs", name: "file", mime: "", size: 0, uri: "local:m", createdAt: "" }],
      frames: [{ id: "g", sceneId: "s", order: 1, caption: "" }],
    });
    expect(() => validatePrevis(42)).toThrow("Bad previs data");
  });

  it("parked ideas are rebuilt, cut to 500 characters and to the first 500 entries", () => {
    const many = Array.from({ length: 600 }, (_, i) => ({ id: `i${i}`, text: "t" }));
    expect(validateLaterList(many)).toHaveLength(500);
    expect(validateLaterList([{ id: "a", text: "x".repeat(700), done: "yes", at: "soon", extra: 1 }, { id: 1, text: "" }])).toEqual([
      { id: "a", text: "x".repeat(500), done: false, at: 0 },
    ]);
    expect(() => validateLaterList({})).toThrow("Bad list");
  });
});

describe("project names", () => {
  it.each([
    ["A".repeat(99) + " and more letters", "A".repeat(99)],
    ["!!!", "Untitled"],
    [undefined, "Untitled"],
    ["  The  Long\tNight: Part 2/3 ", "The Long Night Part 2 3"],
    // Letters, digits and marks of every script are kept; punctuation and symbols of any script are not.
    ["Ça va — très_bien-1", "Ça va très_bien-1"],
    ["東京の朝", "東京の朝"],
    ["Зимний день", "Зимний день"],
    ["שלום", "שלום"],
    ["Night: Ferry", "Night Ferry"],
    ["« Le Jour » ¡Olé!", "Le Jour Olé"],
    ["🌊 Tide", "Tide"],
    ["Cafe\u0301", "Caf\u00e9"],
    ["می\u200cخواهم", "می\u200cخواهم"],
    ["\u200d \u200c", "Untitled"],
    ["٣ أيام", "٣ أيام"],
    // Cut to the 100 bytes the host keeps, never inside a character.
    ["東".repeat(40), "東".repeat(33)],
    ["e\u0301".repeat(60), "\u00e9".repeat(50)],
  ])("%s saves as %s", (title, name) => {
    expect(projectFileName(title)).toBe(name);
    expect(new TextEncoder().encode(projectFileName(title)).length).toBeLessThanOrEqual(100);
  });

  it.each([
    ["Untitled", 1, "Untitled"],
    ["Untitled", 2, "Untitled 2"],
    ["B".repeat(100), 12, "B".repeat(97) + " 12"],
    ["B".repeat(97) + " x", 3, "B".repeat(97) + " 3"],
    ["東".repeat(33), 2, "東".repeat(32) + " 2"],
  ])("%s as number %i is %s", (base, n, name) => {
    expect(numberedProjectName(base, n)).toBe(name);
  });

  it.each([
    ["Home.1700000000000.quillary", 1_700_000_000_000],
    ["Home.0001700000000000", 1_700_000_000_000],
    ["Home.quillary", null],
    ["Home.0.quillary", null],
    ["Home.-5.quillary", null],
    ["Home.later.quillary", null],
  ])("the earlier version %s is from %s", (file, at) => {
    expect(backupTime(file)).toBe(at);
  });
});
