import { describe, expect, it } from "vitest";
import { readRtf, rtfLines } from "./rtf";

const texts = (rtf: string) => rtfLines(rtf).map((l) => l.text);

describe("rtfLines", () => {
  it.each<[string, string, string[]]>([
    ["paragraphs", "{\\rtf1 Hello\\par World\\par}", ["Hello", "World"]],
    ["a Unicode character and its fallback", "{\\rtf1 A\\u8212?B\\par}", ["A\u2014B"]],
    ["a negative Unicode unit", "{\\rtf1 \\u-4064?\\par}", ["\uf020"]],
    ["a two-character fallback, used up by hex", "{\\rtf1\\uc2 \\u8220\\'93\\'94x\\par}", ["\u201cx"]],
    ["uc restored at the group's end", "{\\rtf1 {\\uc2 \\u8220??}\\u8221?y\\par}", ["\u201c\u201dy"]],
    ["skipped destinations", "{\\rtf1{\\fonttbl{\\f0 Courier;}}{\\*\\generator Writer 1;}{\\info{\\title T}}Text\\par}", ["Text"]],
    ["escapes and symbols", "{\\rtf1 a\\{b\\}c\\\\d\\~e\\emdash\\lquote x\\rquote\\ldblquote y\\rdblquote\\endash\\par}", ["a{b}c\\d e\u2014\u2018x\u2019\u201cy\u201d\u2013"]],
    ["a line break inside a paragraph", "{\\rtf1 one\\line two\\par}", ["one", "two"]],
    ["a backslash before a line feed", "{\\rtf1 one\\\ntwo}", ["one", "two"]],
    ["raw line ends ignored", "{\\rtf1 one\r\ntwo\\par}", ["onetwo"]],
    ["a control word's one space", "{\\rtf1\\b  bold\\par}", [" bold"]],
    ["text left at the end", "{\\rtf1 tail", ["tail"]],
    // Mends: Windows-1252 for every high byte, table cells as paragraphs, binary data skipped.
    ["Windows-1252 bytes", "{\\rtf1 \\'85\\'91\\'96\\'99\\'92\\'e9\\par}", ["\u2026\u2018\u2013\u2122\u2019\u00e9"]],
    ["table cells", "{\\rtf1\\trowd\\cellx1000\\cellx2000 JOHN\\cell MARY\\cell\\row}", ["JOHN", "MARY", ""]],
    ["binary data with braces", "{\\rtf1 a{\\*\\picprop}\\bin6 }{\\}{xb\\par}", ["ab"]],
  ])("reads %s", (_name, rtf, lines) => {
    expect(texts(rtf)).toEqual(lines);
  });

  it("gives indents from li and a negative fi, tabs before text for this paragraph only, and alignment", () => {
    const rtf = "{\\rtf1\\pard\\li2880\\fi-720 CUE\\par\\tab\\tab Said\\tab it\\par Next\\par\\pard\\qc Centre\\par{\\qr Right\\par}Left\\par}";
    expect(rtfLines(rtf)).toEqual([
      { text: "CUE", indent: 1.5, gapBefore: true },
      { text: "Said it", indent: 2.5, gapBefore: true },
      { text: "Next", indent: 1.5, gapBefore: true },
      { text: "Centre", indent: 0, centered: true, gapBefore: true },
      { text: "Right", indent: 0, right: true, gapBefore: true },
      { text: "Left", indent: 0, centered: true, gapBefore: true },
    ]);
  });

  it("types a laid-out script", () => {
    const rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}\\pard INT. KITCHEN - DAY\\par\\pard Ann cooks.\\par\\pard Ann reads.\\par" +
      "\\pard\\li3600 ANN (V.O.)\\par\\pard\\li2160 It\\rquote s done.\\par}";
    expect(readRtf(rtf).blocks.map((b) => [b.type, b.text, b.extension])).toEqual([
      ["scene_heading", "INT. KITCHEN - DAY", undefined],
      ["action", "Ann cooks.", undefined],
      ["action", "Ann reads.", undefined],
      ["character", "ANN", "V.O."],
      ["dialogue", "It\u2019s done.", undefined],
    ]);
  });
});
