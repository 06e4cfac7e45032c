import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument, type TextStyle } from "./document";
import { findMatches, replaceAllMatches, searchPattern, type FindOptions } from "./find";

describe("findMatches", () => {
  it.each<[string, string, FindOptions, [number, number][]]>([
    ["a.c abc", "a.c", {}, [[0, 3]]],
    ["f(x) = (x)", "(x)", {}, [[1, 4], [7, 10]]],
    ["the cat sat", "cat", { wholeWord: true }, [[4, 7]]],
    ["cat-like", "cat", { wholeWord: true }, [[0, 3]]],
    ["concat cats cat_2", "cat", { wholeWord: true }, []],
    ["écat caté", "cat", { wholeWord: true }, []],
    ["cat2 ٣cat", "cat", { wholeWord: true }, []],
    ["INT. Int. int.", "int.", {}, [[0, 4], [5, 9], [10, 14]]],
    ["INT. Int. int.", "int.", { matchCase: true }, [[10, 14]]],
    ["aaaa", "aa", {}, [[0, 2], [2, 4]]],
    ["ÉCOLE école", "école", {}, [[0, 5], [6, 11]]],
    ["a$b ^c|d", "$b ^c|", {}, [[1, 7]]],
    ["x-y [z]", "-y [z]", {}, [[1, 7]]],
    ["😀 hi 😀", "hi", { wholeWord: true }, [[3, 5]]],
    // canonically equivalent text matches, in the text's own offsets
    ["cafe\u0301 au lait", "café", {}, [[0, 5]]],
    ["café au lait", "cafe\u0301", {}, [[0, 4]]],
    ["a cafe\u0301!", "café", { wholeWord: true }, [[2, 7]]],
    ["Zoe\u0308 and zoë", "ZOË", {}, [[0, 4], [9, 12]]],
    ["Zoe\u0308 and zoë", "zoë", { matchCase: true }, [[9, 12]]],
    ["x e\u0301\u0323 e\u0323\u0301 \u1eb9\u0301", "e\u0323\u0301", {}, [[2, 5], [6, 9], [10, 12]]],
    // a hit never ends or starts inside a character sequence
    ["cafe\u0301 cafe", "cafe", {}, [[6, 10]]],
    ["café", "cafe", {}, []],
    ["cafe\u0301", "cafe", { wholeWord: true }, []],
    ["e\u0301cole ecole", "cole", { wholeWord: true }, []],
    ["e\u0301\u0301 e\u0301", "e\u0301", {}, [[4, 6]]],
    ["👨\u200d👩\u200d👧 👩", "👩", {}, [[9, 11]]],
    ["👨\u200d👩\u200d👧", "👨\u200d👩", {}, []],
    ["🇫🇷🇩🇪", "🇷🇩", {}, []],
    ["🇫🇷🇩🇪", "🇩🇪", {}, [[4, 8]]],
    ["한 ᄒ", "ᄒ", {}, [[2, 3]]],
  ])("%s / %s %j", (text, query, options, hits) => {
    expect(findMatches([text], query, options)).toEqual(hits.map(([start, end]) => ({ index: 0, start, end })));
  });

  it("goes text by text and gives nothing for the empty query", () => {
    expect(findMatches(["x", "ax", "b"], "x")).toEqual([
      { index: 0, start: 0, end: 1 },
      { index: 1, start: 1, end: 2 },
    ]);
    expect(findMatches(["abc"], "")).toEqual([]);
    expect(searchPattern("")).toBeUndefined();
  });
});

describe("replaceAllMatches", () => {
  const italic = (start: number, end: number): TextStyle => ({ start, end, italic: true });

  it("keeps styles between hits when a block has several", () => {
    const block = makeBlock("action", "Bob met Alice and Bob", { styles: [italic(8, 13)] });
    const doc = makeDocument("feature", [block]);
    const { doc: out, count } = replaceAllMatches(doc, "Bob", "Robert");
    expect(count).toBe(2);
    expect(out.blocks[0].text).toBe("Robert met Alice and Robert");
    expect(out.blocks[0].styles).toEqual([italic(11, 16)]);
  });

  it.each<[string, TextStyle[], string, string, string, TextStyle[] | undefined]>([
    ["Ask Bob now", [italic(4, 7)], "Bob", "ROBERT", "Ask ROBERT now", [italic(4, 10)]],
    ["Bob met", [italic(0, 3)], "Bob", "Bobby", "Bobby met", [italic(0, 5)]],
    ["Bob and Bob", [italic(0, 3), { start: 8, end: 11, bold: true }], "bob", "Al", "Al and Al", [italic(0, 2), { start: 7, end: 9, bold: true }]],
    ["pay Bob", [], "Bob", "$& $1 $$", "pay $& $1 $$", undefined],
    ["one two one", [italic(4, 7)], "one", "", " two ", [italic(1, 4)]],
  ])("%s: %s → %s", (text, styles, query, replacement, expected, expectedStyles) => {
    const doc = makeDocument("feature", [makeBlock("action", text, { styles: styles.length ? styles : undefined })]);
    const out = replaceAllMatches(doc, query, replacement).doc.blocks[0];
    expect(out.text).toBe(expected);
    expect(out.styles).toEqual(expectedStyles);
  });

  it.each<[string, string, string, string, number]>([
    ["cafe\u0301 au lait", "café", "tea", "tea au lait", 1],
    ["café au lait", "cafe", "tea", "café au lait", 0],
    ["cafe\u0301 au lait", "cafe", "tea", "cafe\u0301 au lait", 0],
    ["cafe\u0301, cafe", "cafe", "tea", "cafe\u0301, tea", 1],
    ["Zoe\u0308 met ZOË", "zoë", "Ann", "Ann met Ann", 2],
    ["We 👨\u200d👩\u200d👧 and 👩", "👩", "👵", "We 👨\u200d👩\u200d👧 and 👵", 1],
  ])("in %j replaces %j with %j whole characters only", (text, query, replacement, expected, count) => {
    const doc = makeDocument("feature", [makeBlock("action", text)]);
    const out = replaceAllMatches(doc, query, replacement);
    expect(out.doc.blocks[0].text).toBe(expected);
    expect(out.count).toBe(count);
    if (count === 0) expect(out.doc).toBe(doc);
  });

  it("changes only hit blocks, only their text, and returns the document itself without hits", () => {
    const row = makeBlock("av_row", "Bob smiles", { audio: "Bob: hi", seconds: 3 });
    const other = makeBlock("av_row", "Logo", { audio: "Bob" });
    const doc = makeDocument("commercial", [row, other]);
    const { doc: out, count } = replaceAllMatches(doc, "bob", "Al");
    expect(count).toBe(1);
    expect(out.blocks[0]).toEqual({ ...row, text: "Al smiles" });
    expect(out.blocks[1]).toBe(other);
    expect(doc.blocks[0].text).toBe("Bob smiles");
    expect(replaceAllMatches(doc, "zebra", "x")).toEqual({ doc, count: 0 });
    expect(replaceAllMatches(doc, "zebra", "x").doc).toBe(doc);
    expect(replaceAllMatches(doc, "", "x").doc).toBe(doc);
    expect(replaceAllMatches(doc, "Bob", "Bob").doc).toBe(doc);
  });

  it("refuses a replacement that makes a block too long, changing nothing", () => {
    const doc = makeDocument("feature", [makeBlock("action", "a".repeat(60_000))]);
    expect(() => replaceAllMatches(doc, "a", "bb")).toThrow("A block can hold at most 100,000 characters.");
    expect(doc.blocks[0].text).toBe("a".repeat(60_000));
  });
});
