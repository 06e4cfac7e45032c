import { describe, expect, it } from "vitest";
import { readAvPdf } from "./avPdf";
import type { LayoutLine } from "./layoutLines";
import { guessSpotLength, spotFromRows, timeRangeSeconds } from "./spot";

describe("guessSpotLength", () => {
  it.each<[string[], number]>([
    [["Spot :45"], 45],
    [["3s"], 30],
    [["Beach_60s.pdf"], 60],
    [["Summer 60s."], 60],
    [["A 15-second cut"], 15],
    [["20 sec"], 20],
    [["1234s then 90 seconds"], 90],
    [["Untitled", "Promo_10S.pdf"], 10],
    [["200s and 181s", "x"], 30],
    [["Beachside"], 30],
  ])("%j gives %i", (texts, seconds) => {
    expect(guessSpotLength(...texts)).toBe(seconds);
  });
});

describe("timeRangeSeconds", () => {
  it.each<[string, number | undefined]>([
    ["0:00-0:05", 5],
    [":05-:10 OPEN ON", 5],
    ["1:05\u20131:30", 25],
    ["0:00 - 0:05", 5],
    ["0:10-0:05", undefined],
    ["0:00-10:00", undefined],
    ["0:00-9:59", 599],
    ["OPEN 0:00-0:05", undefined],
    ["0:05", undefined],
  ])("%s gives %s", (text, seconds) => {
    expect(timeRangeSeconds(text)).toBe(seconds);
  });
});

describe("spotFromRows", () => {
  it("drops blank rows, keeps one row when none is left and titles the spot", () => {
    const doc = spotFromRows([{ video: " Beach ", audio: " VO: Hi. ", seconds: 5 }, { video: " ", audio: "" }], "Beach :15", "x.pdf");
    expect(doc.format).toBe("commercial");
    expect(doc.spot).toEqual({ length: 15 });
    expect(doc.blocks.map((b) => [b.type, b.text, b.audio, b.seconds])).toEqual([["av_row", "Beach", "VO: Hi.", 5]]);
    const empty = spotFromRows([], "", "a.pdf");
    expect(empty.titlePage.title).toBe("Untitled spot");
    expect(empty.blocks.map((b) => [b.type, b.text, b.audio])).toEqual([["av_row", "", ""]]);
  });
});

const line = (text: string, indent: number, more: Partial<LayoutLine> = {}): LayoutLine => ({ text, indent, page: 1, ...more });
const cells = (...pairs: [number, string][]) => pairs.map(([x, text]) => ({ x, text }));

describe("readAvPdf", () => {
  it("reads a timed two-column spot", () => {
    const lines = [
      line("Summer Beach", 3, { centered: true, gapBefore: true }),
      line("Client: Sunny", 1),
      line("TIME VIDEO AUDIO", 1, { gapBefore: true, cells: cells([1, "TIME"], [2, "VIDEO:"], [4.5, "AUDIO"]) }),
      line("0:00-0:05 OPEN ON a beach VO: Summer.", 1, { gapBefore: true, cells: cells([1, "0:00-0:05"], [2, "OPEN ON a beach"], [4.5, "VO: Summer."]) }),
      line("waves VO: Sun.", 2, { cells: cells([2, "waves"], [4.5, "VO: Sun."]) }),
      line("TIME VIDEO AUDIO", 1, { gapBefore: true, cells: cells([1, "TIME"], [2, "VIDEO"], [4.5, "AUDIO"]) }),
      line("0:05-0:15 LOGO SFX: chime", 1, { gapBefore: true, cells: cells([1, "0:05-0:15"], [2, "LOGO"], [4.5, "SFX: chime"]) }),
    ];
    const doc = readAvPdf(lines, "Beach_60s.pdf");
    expect(doc?.titlePage.title).toBe("Summer Beach");
    expect(doc?.spot).toEqual({ length: 60 });
    expect(doc?.blocks.map((b) => [b.text, b.audio, b.seconds])).toEqual([
      ["OPEN ON a beach waves", "VO: Summer. VO: Sun.", 5],
      ["LOGO", "SFX: chime", 10],
    ]);
  });

  it("takes a leading range in the first video cell, and joins after a gap with a line feed", () => {
    const lines = [
      line("SHOTS SOUND", 1, { cells: cells([1, "SHOTS"], [4, "SOUND"]) }),
      line(":00-:04 Sunrise. Birds.", 1, { gapBefore: true, cells: cells([1, ":00-:04 Sunrise."], [4, "Birds."]) }),
      line("More birds.", 4, { gapBefore: true }),
    ];
    const doc = readAvPdf(lines, "spot.pdf");
    expect(doc?.blocks.map((b) => [b.text, b.audio, b.seconds])).toEqual([["Sunrise.", "Birds.\nMore birds.", 4]]);
    expect(doc?.titlePage.title).toBe("Untitled spot");
  });

  it.each<[string, LayoutLine[]]>([
    ["no header", [line("INT. HOUSE - DAY", 1.5), line("Hello", 1.5)]],
    ["audio left of video", [line("AUDIO VIDEO", 1, { cells: cells([1, "AUDIO"], [4, "VIDEO"]) })]],
  ])("is no commercial with %s", (_name, lines) => {
    expect(readAvPdf(lines, "a.pdf")).toBeUndefined();
  });
});
