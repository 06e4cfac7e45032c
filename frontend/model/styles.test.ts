import { describe, expect, it } from "vitest";
import { makeBlock, type TextStyle } from "./document";
import { seededRandom } from "./generated-scripts";
import { normalizeStyles, parseEmphasis, rangesFromMasks, replaceBlockText, styleMask, styleRuns, wrapStyles, writeEmphasis } from "./styles";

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

  const bi = (start: number, end: number): TextStyle => ({ start, end, bold: true, italic: true });
  const bu = (start: number, end: number): TextStyle => ({ start, end, bold: true, underline: true });
  const iu = (start: number, end: number): TextStyle => ({ start, end, italic: true, underline: true });
  const wj = "\u2060";

  it.each<[string, TextStyle[]]>([
    // touching runs
    ["ab", [b(0, 1), i(1, 2)]],
    ["ab", [i(0, 1), b(1, 2)]],
    ["ab", [b(0, 1), bi(1, 2)]],
    ["ab", [bi(0, 1), b(1, 2)]],
    ["ab", [iu(0, 1), u(1, 2)]],
    ["ab", [u(0, 1), iu(1, 2)]],
    ["abc", [b(0, 1), i(1, 2), u(2, 3)]],
    ["abcd", [bi(0, 1), i(1, 2), bu(2, 3), b(3, 4)]],
    // runs inside words
    ["unbelievable", [i(2, 9)]],
    ["snake_case", [b(0, 5), i(6, 10)]],
    ["x*y*z", [b(1, 4)]],
    ["a\\b", [b(0, 2), i(2, 4)]],
    // next to punctuation
    ["Hi, there!", [b(0, 2), i(4, 9)]],
    ["(beat) no.", [i(0, 6)]],
    ["\"Go!\" she said", [b(1, 3), u(3, 4)]],
    ["*bold* text", [i(1, 5)]],
    // a word joiner of the writer's own, beside markers
    [`a${wj}b`, [b(0, 1), i(2, 3)]],
    [`ab${wj}`, [b(0, 1), i(1, 2)]],
    [wj, [b(0, 1)]],
    [`${wj}${wj}x`, [b(0, 2), i(2, 3)]],
  ])("reads back %j %j as written", (text, styles) => {
    expect(parseEmphasis(writeEmphasis(text, styles))).toEqual({ text, styles: normalizeStyles(text, styles) });
  });

  it("writes touching runs with a word joiner between their markers", () => {
    expect(writeEmphasis("ab", [b(0, 1), i(1, 2)])).toBe(`**a**${wj}*b*`);
    expect(writeEmphasis("a b", [b(0, 1), i(2, 3)])).toBe("**a** *b*");
  });

  it("reads back random styled texts, styles on white space at a run's edge aside", () => {
    const rnd = seededRandom(40);
    const alphabet = ["a", "b", " ", "*", "_", "\\", ",", "!", "(", "é", wj];
    for (let n = 0; n < 1500; n++) {
      const length = 1 + Math.floor(rnd() * 9);
      let text = "";
      const masks: number[] = [];
      for (let k = 0; k < length; k++) {
        text += alphabet[Math.floor(rnd() * alphabet.length)];
        masks.push(rnd() < 0.4 ? 0 : 1 + Math.floor(rnd() * 7));
      }
      const styles = rangesFromMasks(masks);
      // The markers sit inside a run's surrounding white space, which is written without them.
      const expected = masks.slice();
      for (const run of styles) {
        let s = run.start;
        while (s < run.end && /\s/.test(text[s])) expected[s++] = 0;
        let e = run.end;
        while (e > s && /\s/.test(text[e - 1])) expected[--e] = 0;
      }
      expect(parseEmphasis(writeEmphasis(text, styles)), JSON.stringify([text, styles])).toEqual({ text, styles: rangesFromMasks(expected) });
    }
  });
});
