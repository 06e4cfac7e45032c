import { describe, expect, it } from "vitest";
import type { BlockType, FormatId } from "./document";
import {
  charsPerLine,
  elementStyle,
  enterElementType,
  getFormat,
  linesPerPage,
  nextElementType,
  previousElementType,
  scriptFormats,
  type ScriptFormat,
} from "./formats";

const fmt = (id: FormatId): ScriptFormat => scriptFormats[id];

describe("scriptFormats", () => {
  it("holds the eight formats in menu order", () => {
    expect(Object.keys(scriptFormats)).toEqual([
      "feature",
      "short",
      "tv-single-cam",
      "tv-multi-cam",
      "stage-play",
      "audio-drama",
      "novel",
      "commercial",
    ]);
    expect(getFormat("sitcom")).toBeUndefined();
    expect(getFormat("novel")?.name).toBe("Novel manuscript");
    expect(getFormat("commercial")?.disabledRules).toBeUndefined();
    expect(getFormat("tv-multi-cam")?.disabledRules).toEqual([]);
  });

  it("gives 54 rows to the letter page and 27 to the novel page", () => {
    for (const format of Object.values(scriptFormats)) {
      expect(linesPerPage(format)).toBe(format.id === "novel" ? 27 : 54);
    }
  });

  it.each<[FormatId, BlockType, number]>([
    ["feature", "dialogue", 35],
    ["feature", "parenthetical", 24],
    ["feature", "character", 33],
    ["feature", "transition", 15],
    ["feature", "scene_heading", 60],
    ["tv-multi-cam", "parenthetical", 20],
    ["tv-multi-cam", "dialogue", 35],
    ["stage-play", "action", 40],
    ["stage-play", "dialogue", 60],
    ["audio-drama", "dialogue", 50],
    ["audio-drama", "parenthetical", 40],
    ["novel", "paragraph", 78],
    ["novel", "scene_heading", 72],
    ["commercial", "av_row", 31],
    ["feature", "act_break", 60],
  ])("%s %s has %i characters per line", (id, type, chars) => {
    expect(charsPerLine(fmt(id), elementStyle(fmt(id), type))).toBe(chars);
  });

  it("replaces overridden styles whole and falls back to action", () => {
    expect(elementStyle(fmt("stage-play"), "action")).toEqual({ left: 3.5, width: 4, align: "left", spaceBefore: 1 });
    expect(elementStyle(fmt("tv-multi-cam"), "dialogue").lineSpacing).toBe(2);
    expect(elementStyle(fmt("novel"), "dialogue")).toEqual({ left: 1.5, width: 6, spaceBefore: 1 });
    expect(elementStyle(fmt("feature"), "act_break")).toMatchObject({ newPage: true, underline: true, align: "center" });
    expect(fmt("commercial").avColumns?.audio).toEqual({ left: 4.4, width: 3.1, spaceBefore: 1 });
  });

  it("follows the Enter flow, staying on a type without an entry", () => {
    expect(enterElementType(fmt("feature"), "dialogue")).toBe("character");
    expect(enterElementType(fmt("feature"), "lyric")).toBe("lyric");
    expect(enterElementType(fmt("novel"), "chapter_heading")).toBe("paragraph");
    expect(enterElementType(fmt("commercial"), "av_row")).toBe("av_row");
  });
});

describe("Tab and Shift-Tab", () => {
  it.each<[FormatId, BlockType, boolean, boolean, BlockType]>([
    ["feature", "action", true, false, "character"],
    ["feature", "action", true, true, "character"],
    ["feature", "character", true, true, "parenthetical"],
    ["feature", "dialogue", false, false, "transition"],
    ["feature", "dialogue", true, false, "parenthetical"],
    ["tv-single-cam", "lyric", false, false, "act_break"],
    ["tv-single-cam", "synopsis", false, false, "scene_heading"],
    ["feature", "act_break", true, false, "scene_heading"],
    ["novel", "chapter_heading", true, false, "paragraph"],
    ["novel", "synopsis", true, false, "chapter_heading"],
    ["novel", "paragraph", false, false, "scene_break"],
    ["commercial", "av_row", true, false, "av_row"],
    ["commercial", "note", false, false, "av_row"],
  ])("%s %s (empty %s, again %s) gives %s", (id, type, empty, again, next) => {
    expect(nextElementType(fmt(id), type, empty, again)).toBe(next);
  });

  it.each<[FormatId, BlockType, BlockType]>([
    ["feature", "scene_heading", "synopsis"],
    ["feature", "action", "scene_heading"],
    ["feature", "av_row", "scene_heading"],
    ["novel", "chapter_heading", "synopsis"],
  ])("Shift-Tab in %s on %s gives %s", (id, type, prev) => {
    expect(previousElementType(fmt(id), type)).toBe(prev);
  });
});
