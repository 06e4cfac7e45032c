import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { formatSeconds, makeAvRow, makeSpotDocument, rowSeconds, spokenWords, spotTimeline } from "./spotTiming";

const ten = "one two three four five six seven eight nine ten";

describe("spot timing", () => {
  it.each<[string, string, number]>([
    ["a labelled speaker's ten words", `ANNCR (V.O.): ${ten}`, 10],
    ["unspoken lines", "SFX: door slams\nmusic out : fade\nNat Sound: birds\nSUPER: Logo", 0],
    ["a cue word that is only a prefix of the line", "Musical chairs are fun", 4],
    ["directions in parentheses", "ANNA: Hello (beat) there (smiles)", 2],
    ["apostrophes inside words", "It's Maria’s day", 3],
    ["blank lines", "\n  \nHi\n", 1],
  ])("%s", (_name, audio, words) => {
    expect(spokenWords(audio)).toBe(words);
  });

  it.each<[string, Parameters<typeof makeAvRow>, number]>([
    ["ten spoken words", ["Shot", `ANNCR (V.O.): ${ten}`], 4],
    ["two spoken words", ["Shot", "ANNCR: Buy now"], 2],
    ["only sound effects", ["Shot", "SFX: whoosh"], 2],
    ["own seconds of 0", ["Shot", ten, 0], 0],
    ["eleven words round up", ["Shot", `${ten} more`], 5],
  ])("a row of %s runs %d seconds", (_name, args, seconds) => {
    expect(rowSeconds(makeAvRow(...args))).toBe(seconds);
  });

  it("times rows in order and ignores other blocks", () => {
    const doc = makeDocument("commercial", [
      makeAvRow("A", "", 3),
      makeBlock("note", "ignored"),
      makeAvRow("B", "", 5),
      makeAvRow("C", "", 7),
    ]);
    const timeline = spotTimeline(doc);
    expect(timeline.rows.map((r) => [r.block.text, r.start, r.seconds])).toEqual([["A", 0, 3], ["B", 3, 5], ["C", 8, 7]]);
    expect(timeline.total).toBe(15);
  });

  it.each<[number, string]>([[30, ":30"], [65, "1:05"], [0, ":00"], [59.6, "1:00"], [3600, "60:00"]])(
    "formatSeconds(%d) is %s",
    (seconds, text) => expect(formatSeconds(seconds)).toBe(text),
  );

  it("makes rows and spot documents", () => {
    const row = makeAvRow("Open on a field");
    expect(Object.keys(row)).toEqual(["id", "type", "text", "audio"]);
    expect(makeAvRow("x", "y", 4).seconds).toBe(4);
    const doc = makeSpotDocument({ length: 30 });
    expect(Object.keys(doc)).toEqual(["id", "format", "titlePage", "blocks", "spot"]);
    expect(doc.titlePage).toEqual({ title: "Untitled spot" });
    expect(doc.blocks.map((b) => [b.type, b.text, b.audio])).toEqual([["av_row", "", ""]]);
  });
});
