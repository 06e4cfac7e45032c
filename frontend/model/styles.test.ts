import { describe, expect, it } from "vitest";
import { makeBlock, type TextStyle } from "./document";
import { normalizeStyles, parseEmphasis, replaceBlockText, styleMask, styleRuns, wrapStyles, writeEmphasis } from "./styles";

const b = (start: number, end: number): TextStyle => ({ start, end, bold: true });
const i = (start: number, end: number): TextStyle => ({ start, end, italic: true });
const u = (start: number, end: number): TextStyle => ({ start, end, underline: true });

describe("normalizeStyles", () => {
  it.each<[string, TextStyle[] | undefined, TextStyle[]]>([
    ["Hello", [b(0, 3), b(2, 5)], [b(0, 5)]],
    ["Hello", [b(0, 2), i(2, 5)], [b(0, 2), i(2, 5)]],
    ["Hello", [b(3, 3), b(7, 9)], []],
    ["Hello", [b(2, 1)], []],
    ["Hello", [b(-2, 1.7)], [b(0, 1)]],
    ["Hello", [b(0, 5), i(1, 3)], [b(0, 1), { start: 1, end: 3, bold: true, italic: true }, b(3, 5)]],
    ["Hello", [{ start: 0, end: 5 }], []],
    ["Hello", undefined, []],
    ["Hello", [b(0, 2), b(2, 4)], [b(0, 4)]],
  ])("%s %j", (text, styles, expected) => {
    expect(normalizeStyles(text, styles)).toEqual(expected);
  });

  it("masks carry the three bits", () => {
    expect(Array.from(styleMask(4, [b(0, 2), i(1, 3), u(3, 9)]))).toEqual([1, 3, 2, 4]);
  });
});

describe("styleRuns", () => {
  it("cuts the text into runs that join back to it", () => {
    const runs = styleRuns("Hi there", [i(0, 3)]);
    expect(runs).toEqual([
      { text: "Hi ", bold: false, italic: true, underline: false },
      { text: "there", bold: false, italic: false, underline: false },
    ]);
    expect(styleRuns("", [b(0, 1)])).toEqual([]);
    expect(styleRuns("plain", undefined).map((r) => r.text)).toEqual(["plain"]);
  });
});

describe("replaceBlockText", () => {
  it.each<[string, TextStyle[], string, TextStyle[] | undefined]>([
    ["Hello world", [b(6, 11)], "Hello big world", [b(6, 15)]],
    ["Hello world", [b(0, 5)], "Hello world!", [b(0, 5)]],
    ["Hello world", [b(6, 11)], "Hello world!", [b(6, 12)]],
    ["Hello world", [b(0, 5)], "Hi world", [b(0, 2)]],
    ["Hello world", [b(0, 5)], "", undefined],
    ["abcabc", [i(3, 6)], "abc", undefined],
    ["aaa", [b(1, 2)], "aaaa", [b(1, 2)]],
  ])("%s %j to %s", (text, styles, next, expected) => {
    const block = makeBlock("action", text, { styles });
    const out = replaceBlockText(block, next);
    expect(out.text).toBe(next);
    expect(out.styles).toEqual(expected);
    if (!expected) expect("styles" in out).toBe(false);
    expect(block.text).toBe(text);
  });

  it("hands back the very block when the text is the same", () => {
    const block = makeBlock("action", "Same", { styles: [b(0, 4)] });
    expect(replaceBlockText(block, "Same")).toBe(block);
  });

  it("refuses a text over 100,000 characters", () => {
    expect(() => replaceBlockText(makeBlock("action", "x"), "y".repeat(100_001))).toThrow("A block can hold at most 100,000 characters.");
  });
});

describe("wrapStyles", () => {
  it.each<[string, TextStyle[], string[], TextStyle[][]]>([
    ["int. house", [b(0, 10)], ["INT. HOUSE"], [[b(0, 10)]]],
    ["bold plain", [b(0, 4)], ["BOLD PLAIN"], [[b(0, 4)]]],
    ["one two  three", [i(4, 14)], ["ONE TWO", "THREE"], [[i(4, 7)], [i(0, 5)]]],
    ["a b", [b(0, 3)], [" a b "], [[b(1, 4)]]],
    ["Straße", [b(0, 6)], ["STRASSE"], [[b(0, 7)]]],
    ["x", [], ["x"], [[]]],
  ])("%s %j on %j", (text, styles, lines, expected) => {
    expect(wrapStyles(text, styles, lines)).toEqual(expected);
  });
});

describe("parseEmphasis", () => {
  it.each<[string, string, TextStyle[]]>([
    ["*Hi* there", "Hi there", [i(0, 2)]],
    ["**bold** and _under_", "bold and under", [b(0, 4), u(9, 14)]],
    ["a*b", "a*b", []],
    ["snake__case", "snake__case", []],
    ["\\*x\\*", "*x*", []],
    ["***both***", "both", [{ start: 0, end: 4, bold: true, italic: true }]],
    ["_**bu**_", "bu", [{ start: 0, end: 2, bold: true, underline: true }]],
    ["****x****", "*x*", [{ start: 0, end: 2, bold: true, italic: true }]],
    ["*a **b* c**", "a **b c**", [i(0, 5)]],
    ["back\\\\slash", "back\\slash", []],
  ])("%s", (source, text, styles) => {
    expect(parseEmphasis(source)).toEqual({ text, styles });
  });
});

describe("writeEmphasis", () => {
  it.each<[string, TextStyle[] | undefined, string]>([
    ["Hi there", [i(0, 3)], "*Hi* there"],
    ["5*3", undefined, "5\\*3"],
    ["a\\b", undefined, "a\\b"],
    ["bold and under", [b(0, 4), u(9, 14)], "**bold** and _under_"],
    ["bu", [{ start: 0, end: 2, bold: true, underline: true }], "_**bu**_"],
    ["a   b", [b(1, 4)], "a   b"],
    ["snake_case *x*", [b(11, 14)], "snake\\_case **\\*x\\***"],
    ["two\\\\slashes", undefined, "two\\\\\\\\slashes"],
  ])("%s %j", (text, styles, written) => {
    expect(writeEmphasis(text, styles)).toBe(written);
  });

  it("reads back what it writes for styles separated by white space", () => {
    const cases: [string, TextStyle[]][] = [
      ["The *cat* sat_ on \\ the mat", [b(4, 9), i(15, 17)]],
      ["a\\\\b plain", []],
      ["under and bold italic", [u(0, 5), { start: 10, end: 21, bold: true, italic: true }]],
    ];
    for (const [text, styles] of cases) {
      expect(parseEmphasis(writeEmphasis(text, styles))).toEqual({ text, styles: normalizeStyles(text, styles) });
    }
  });
});
