import { describe, expect, it } from "vitest";
import type { Block, FormatId, ScriptDocument } from "./document";
import { linesPerPage, scriptFormats } from "./formats";
import { generateScript, seededRandom } from "./generated-scripts";
import { countLinesUpTo, formatEighths, pageLabel, paginate, revisionHeader, splitSentences, wrapText, type Page, type PageLine } from "./pagination";
import { fillers, scriptOf } from "./script-notation";

const show = (l: PageLine): string => {
  const left = l.kind === "blank" ? "" : `${l.kind}:${l.text}`;
  return l.right ? `${left} || ${l.right.kind}:${l.right.text}` : left;
};
const rowsOf = (page: Page): string[] => page.lines.map(show);
const lastText = (page: Page): string => rowsOf(page).filter((r) => r !== "").at(-1) ?? "";

/** A plain reading of the wrapping rules, to check the fast wrapper against. */
function plainWrap(text: string, width: number): string[] {
  const out: string[] = [];
  for (const piece of text.split("\n")) {
    if (!/\S/.test(piece)) {
      out.push("");
      continue;
    }
    let line: string | null = null;
    for (let word of piece.split(/\s+/)) {
      if (word === "") continue;
      if (word.length > width) {
        if (line !== null) out.push(line);
        line = null;
        while (word.length > width) {
          out.push(word.slice(0, width));
          word = word.slice(width);
        }
      }
      if (line === null) line = word;
      else if (line.length + 1 + word.length <= width) line += " " + word;
      else {
        out.push(line);
        line = word;
      }
    }
    if (line !== null) out.push(line);
  }
  return out;
}

describe("wrapText", () => {
  it.each<[string, number, string[]]>([
    ["", 10, [""]],
    ["   ", 10, [""]],
    ["one two three", 7, ["one two", "three"]],
    ["one two three", 13, ["one two three"]],
    ["  lead   and  runs ", 20, ["lead and runs"]],
    ["a\n\nb", 10, ["a", "", "b"]],
    ["abcdefghijkl", 5, ["abcde", "fghij", "kl"]],
    ["hi abcdefghijkl xy", 5, ["hi", "abcde", "fghij", "kl xy"]],
    ["abcdefghij", 5, ["abcde", "fghij"]],
  ])("%j at %i", (text, width, lines) => {
    expect(wrapText(text, width)).toEqual(lines);
  });

  it("agrees with a plain reading of the rules on generated texts, as does its line counter", () => {
    const rnd = seededRandom(5);
    const alphabet = ["a", "b", "c", " ", " ", "  ", "\n", "\t", "\u00a0", "xyzxyzxyzxyz", ".", "\r"];
    for (let k = 0; k < 20000; k++) {
      let t = "";
      const n = Math.floor(rnd() * 30);
      for (let i = 0; i < n; i++) t += alphabet[Math.floor(rnd() * alphabet.length)];
      const w = 1 + Math.floor(rnd() * 8);
      expect(wrapText(t, w)).toEqual(plainWrap(t, w));
      const lim = Math.floor(rnd() * 6);
      expect(countLinesUpTo(t, w, lim)).toBe(Math.min(plainWrap(t, w).length, lim + 1));
    }
  });
});

describe("splitSentences", () => {
  it.each<[string, string[]]>([
    ["", [""]],
    ["No end mark", ["No end mark"]],
    ["One. Two! Three?", ["One. ", "Two! ", "Three?"]],
    ["Wait... what?! Now.", ["Wait... ", "what?! ", "Now."]],
    ['He said "go." Then left.', ['He said "go." ', "Then left."]],
    ["(Quietly.) Yes.", ["(Quietly.) ", "Yes."]],
    ["...and then. Done", ["...and then. ", "Done"]],
    ["It's 'done.' [Yes.] ok", ["It's 'done.' ", "[Yes.] ", "ok"]],
  ])("%j", (text, sentences) => {
    expect(splitSentences(text)).toEqual(sentences);
    expect(splitSentences(text).join("")).toBe(text);
  });
});

describe("labels, eighths and revision headers", () => {
  it.each([
    ["1", ""],
    ["2", "2."],
    ["12A", "12A."],
    ["3-4", "3-4."],
  ])("pageLabel %s", (n, label) => expect(pageLabel(n)).toBe(label));

  it.each([
    [0, "0/8"],
    [1, "1/8"],
    [4, "4/8"],
    [8, "1"],
    [9, "1 1/8"],
    [16, "2"],
    [43, "5 3/8"],
  ])("formatEighths %i", (n, text) => expect(formatEighths(n)).toBe(text));

  it.each([
    ["blue", "2025-03-04", "BLUE REVISIONS 3/4/25"],
    ["blue", "2025-03-14T10:30:00Z", "BLUE REVISIONS 3/14/25"],
    ["blue-2", "2026-11-02", "SECOND BLUE REVISIONS 11/2/26"],
    ["pink", "2005-01-09", "PINK REVISIONS 1/9/05"],
    ["pink", "not a date", "PINK REVISIONS"],
    ["pink", "2025-02-30", "PINK REVISIONS"],
    ["pink", "", "PINK REVISIONS"],
  ])("revisionHeader %s %s", (color, date, header) => {
    expect(revisionHeader({ color, date })).toBe(header);
  });
});

describe("paginate: flow", () => {
  it("makes no pages for nothing, hidden blocks or bare page breaks", () => {
    for (const doc of [scriptOf("feature"), scriptOf("feature", "N:note", "SE:Act", "SY:sum"), scriptOf("feature", "PB", "PB")]) {
      expect(paginate(doc).pages).toEqual([]);
    }
  });

  it("makes no empty page for page breaks at the start or twice in a row", () => {
    const pages = paginate(scriptOf("feature", "PB", "A:One.", "PB", "PB", "A:Two.", "PB")).pages;
    expect(pages.map(rowsOf)).toEqual([["action:One."], ["action:Two."]]);
    expect(pages.map((p) => p.label)).toEqual(["", "2."]);
    expect(pages.map((p) => p.index)).toEqual([0, 1]);
  });

  it("lays out lines with their style, capitals, underline and revision", () => {
    const doc = scriptOf("feature", "H:int. house - day", "A:She waits.", "C:bob|V.O.", "P:(softly)", "D:Hi.", "T:cut to:");
    doc.blocks[1].revision = "pink";
    const page = paginate(doc).pages[0];
    expect(rowsOf(page)).toEqual([
      "scene_heading:INT. HOUSE - DAY",
      "",
      "action:She waits.",
      "",
      "character:BOB (V.O.)",
      "parenthetical:(softly)",
      "dialogue:Hi.",
      "",
      "transition:CUT TO:",
    ]);
    expect(page.lines[2]).toEqual({ kind: "action", text: "She waits.", blockId: "b2", left: 1.5, width: 6, align: "left", revision: "pink" });
    expect(page.lines[8]).toMatchObject({ align: "right", left: 6, width: 1.5 });
    expect(page.lines[1]).toEqual({ kind: "blank", text: "", left: 0, width: 0, align: "left" });
    expect(page.revision).toBe("pink");
    expect(page.revisionHeader).toBeUndefined();
    const act = paginate(scriptOf("feature", "AB:act one")).pages[0].lines[0];
    expect(act).toMatchObject({ text: "ACT ONE", underline: true, align: "center" });
  });

  it("prints an omitted scene as OMITTED", () => {
    const doc = scriptOf("feature", "H:INT. GONE - DAY");
    doc.blocks[0].omitted = true;
    const p = paginate(doc);
    expect(rowsOf(p.pages[0])).toEqual(["scene_heading:OMITTED"]);
    expect(p.sceneEighths.get("b1")).toBe(1);
  });

  it.each<[string, number, boolean]>([
    ["four rows left", 4, false],
    ["five rows left", 5, true],
  ])("a heading with a one-line speech needs five rows (%s)", (_name, left, stays) => {
    // n one-line actions fill 2n - 1 rows; a two-line first action adds one.
    const rowsUsed = linesPerPage(scriptFormats.feature) - left;
    const specs = rowsUsed % 2 === 1 ? fillers((rowsUsed + 1) / 2) : ["A:Two\nlines", ...fillers(rowsUsed / 2 - 1)];
    const p = paginate(scriptOf("feature", ...specs, "H:INT. HALL - DAY", "C:BOB", "D:Yes."));
    const heading = `b${specs.length + 1}`;
    expect(p.blockPage.get(heading)).toBe(stays ? 0 : 1);
    expect(p.blockPage.get(`b${specs.length + 3}`)).toBe(stays ? 0 : 1);
    expect(p.pages[0].lines.length).toBe(stays ? 54 : rowsUsed);
  });

  it("never strands a heading at the foot of a page when the speech after it moves", () => {
    // 48 rows used, six left: the heading fits with its two rows, the four-line speech cannot split.
    const speech = "D:" + "word ".repeat(34 * 4 / 5).trim();
    const doc = scriptOf("feature", "A:Two\nlines", ...fillers(23), "T:CUT TO:", "H:INT. HALL - DAY", "C:BOB", speech);
    const p = paginate(doc);
    expect(p.pages[0].lines.length).toBe(48);
    expect(lastText(p.pages[0])).toBe("action:Filler 23");
    expect(rowsOf(p.pages[1]).slice(0, 5)).toEqual(["transition:CUT TO:", "", "scene_heading:INT. HALL - DAY", "", "character:BOB"]);
    expect(p.blockPage.get("b25")).toBe(1);
    expect(p.blockPage.get("b26")).toBe(1);
  });

  it("keeps a heading with an action that moves whole", () => {
    const doc = scriptOf("feature", ...fillers(25), "H:INT. HALL - DAY", "A:" + "x\n".repeat(3) + "x");
    const p = paginate(doc);
    expect(lastText(p.pages[0])).toBe("action:Filler 25");
    expect(rowsOf(p.pages[1])[0]).toBe("scene_heading:INT. HALL - DAY");
  });

  it("moves a speech of one-sentence blocks whole to the next page", () => {
    const doc = scriptOf("feature", ...fillers(25), "C:ANN", "D:One long sentence that takes two rows here", "P:(beat)", "D:Another one.");
    const p = paginate(doc);
    expect(p.pages[0].lines.length).toBe(49);
    expect(rowsOf(p.pages[1])).toEqual(["character:ANN", "dialogue:One long sentence that takes two", "dialogue:rows here", "parenthetical:(beat)", "dialogue:Another one."]);
  });

  const oneLine = (k: number) => `Sentence ${k} fills this line up.`;

  it.each<[string, string]>([
    ["C:BOB", "BOB (CONT'D)"],
    ["C:bob|V.O.", "BOB (V.O.) (CONT'D)"],
  ])("splits a speech between sentences with MORE and %s continued", (cue, contd) => {
    const dialogue = "D:" + [1, 2, 3, 4, 5, 6].map(oneLine).join(" ");
    // 47 rows used, seven left: space, cue, four rows of dialogue, (MORE).
    const p = paginate(scriptOf("feature", ...fillers(24), cue, dialogue));
    expect(rowsOf(p.pages[0]).slice(47)).toEqual([
      "",
      `character:${contd.replace(" (CONT'D)", "")}`,
      ...[1, 2, 3, 4].map((k) => `dialogue:${oneLine(k)}`),
      "more:(MORE)",
    ]);
    expect(rowsOf(p.pages[1])).toEqual([`contd:${contd}`, `dialogue:${oneLine(5)}`, `dialogue:${oneLine(6)}`]);
    expect(p.pages[1].lines[0]).toEqual({ kind: "contd", text: contd, left: 3.7, width: 3.3, align: "left" });
    expect(p.pages[0].lines[53]).toEqual({ kind: "more", text: "(MORE)", left: 3.7, width: 3.3, align: "left" });
    expect(p.blockPage.get("b26")).toBe(0);
  });

  it("splits at the last sentence that fits, rewrapping head and tail", () => {
    const dialogue = "D:" + "Go. ".repeat(40).trim();
    // 49 used, five left: space, cue, two rows of head, (MORE).
    const p = paginate(scriptOf("feature", ...fillers(25), "C:BOB", dialogue));
    const row = (n: number) => "dialogue:" + "Go. ".repeat(n).trim();
    expect(rowsOf(p.pages[0]).slice(49)).toEqual(["", "character:BOB", row(9), row(9), "more:(MORE)"]);
    expect(rowsOf(p.pages[1])).toEqual(["contd:BOB (CONT'D)", row(9), row(9), row(4)]);
  });

  it("refuses a split that leaves a single row under the cue", () => {
    // Six rows left; the only boundary leaves one row of head.
    const long = "and then a long sentence without any end that runs on and on ".repeat(3) + "over six rows";
    const p = paginate(scriptOf("feature", "A:Two\nlines", ...fillers(23), "C:BOB", `D:Short one. ${long}`));
    expect(p.pages[0].lines.length).toBe(48);
    expect(rowsOf(p.pages[1])[0]).toBe("character:BOB");
  });

  it("refuses a split that leaves a single row after it", () => {
    // An action on 49 used rows: a head of four rows would leave one row of tail.
    const wide = (k: number) => `Action sentence ${k} takes up nearly the whole of one line.`;
    const p = paginate(scriptOf("feature", ...fillers(25), "A:" + [1, 2, 3, 4, 5].map(wide).join(" ")));
    expect(rowsOf(p.pages[0]).slice(49)).toEqual(["", ...[1, 2, 3].map((k) => `action:${wide(k)}`)]);
    expect(rowsOf(p.pages[1])).toEqual([`action:${wide(4)}`, `action:${wide(5)}`]);
  });

  it("runs a long unsplittable unit on below a heading that opens the page", () => {
    const p = paginate(scriptOf("feature", "H:INT. A - DAY", "A:" + Array.from({ length: 60 }, () => "x").join("\n")));
    expect(rowsOf(p.pages[0]).slice(0, 3)).toEqual(["scene_heading:INT. A - DAY", "", "action:x"]);
    expect(p.pages[0].lines.length).toBe(54);
    expect(p.pages[1].lines.length).toBe(8);
  });

  it("runs a speech longer than a page with MORE on row 54 and the cue on row 1", () => {
    const dialogue = "D:" + Array.from({ length: 120 }, (_, i) => `Line ${i} is here and it is long enough.`).join(" ");
    const p = paginate(scriptOf("feature", "C:BOB", dialogue));
    expect(p.pages.length).toBeGreaterThan(2);
    p.pages.forEach((page, i) => {
      expect(page.lines.length).toBeLessThanOrEqual(54);
      if (i > 0) expect(page.lines[0].text).toBe("BOB (CONT'D)");
      if (i < p.pages.length - 1) {
        expect(page.lines.length).toBe(54);
        expect(page.lines[53].kind).toBe("more");
      }
    });
  });

  it("splits an action between sentences without marks", () => {
    const action = "A:" + Array.from({ length: 10 }, (_, i) => `Sentence number ${i} goes on to fill a line.`).join(" ");
    const p = paginate(scriptOf("feature", ...fillers(25), action));
    expect(p.pages[0].lines.length).toBeLessThanOrEqual(54);
    expect(p.pages[0].lines.at(-1)?.kind).toBe("action");
    expect(p.pages[1].lines[0].kind).toBe("action");
    expect(p.pages.flatMap((pg) => pg.lines).some((l) => l.kind === "more" || l.kind === "contd")).toBe(false);
  });

  it("puts an act header and its heading on one page in multi-camera, and opens a page per heading", () => {
    const p = paginate(
      scriptOf("tv-multi-cam", "AB:act one", "H:int. bar - night", "C:SAM", "D:Line one is here and it goes on to wrap. And more words.", "H:int. hall - night"),
    );
    expect(p.pages.map(rowsOf)).toEqual([
      [
        "act_break:ACT ONE",
        "scene_heading:INT. BAR - NIGHT",
        "",
        "character:SAM",
        "dialogue:Line one is here and it goes on to",
        "",
        "dialogue:wrap. And more words.",
      ],
      ["scene_heading:INT. HALL - NIGHT"],
    ]);
    expect(p.pages[0].lines[1].underline).toBe(true);
  });

  it("takes five rows for three double-spaced lines", () => {
    const p = paginate(scriptOf("tv-multi-cam", "C:SAM", "D:" + "word ".repeat(20).trim()));
    expect(p.pages[0].lines.length).toBe(6);
    expect(p.sceneEighths.size).toBe(0);
  });

  it("sets dual dialogue side by side from the same row", () => {
    const p = paginate(scriptOf("feature", "A:Go.", "C:ANN", "D:Short.", "C*:BOB", "P:(yelling)", "D:A much longer answer that wraps over lines."));
    expect(rowsOf(p.pages[0])).toEqual([
      "action:Go.",
      "",
      "character:ANN || character:BOB",
      "dialogue:Short. || parenthetical:(yelling)",
      " || dialogue:A much longer answer that",
      " || dialogue:wraps over lines.",
    ]);
    const [cue, , pad] = p.pages[0].lines.slice(2);
    expect(cue).toMatchObject({ left: 2.4, width: 2, blockId: "b2", right: { left: 5.5, width: 2, blockId: "b4" } });
    expect(cue.underline).toBeUndefined();
    expect(pad).toMatchObject({ kind: "blank", left: 0, width: 0 });
    expect(p.blockPage.get("b4")).toBe(0);
  });

  it("lays a dual cue with no speech before it out as an ordinary speech", () => {
    const p = paginate(scriptOf("feature", "A:Go.", "C*:BOB", "D:Hi."));
    expect(rowsOf(p.pages[0])).toEqual(["action:Go.", "", "character:BOB", "dialogue:Hi."]);
  });

  it("sets commercial rows in two columns", () => {
    const p = paginate(scriptOf("commercial", "AV:OPEN ON: a kitchen.|VO: Mornings are hard. Coffee makes them easier for everyone.", "AV:Logo|"));
    expect(rowsOf(p.pages[0])).toEqual([
      "av_row:OPEN ON: a kitchen. || av_row:VO: Mornings are hard. Coffee",
      " || av_row:makes them easier for everyone.",
      "",
      "av_row:Logo || av_row:",
    ]);
    expect(p.pages[0].lines[0].right).toMatchObject({ left: 4.4, width: 3.1 });
  });

  it("lays out the novel at 27 rows with chapters on new pages", () => {
    const paragraphs = Array.from({ length: 30 }, (_, i) => `PA:Paragraph ${i}.`);
    const p = paginate(scriptOf("novel", "CH:Chapter One", ...paragraphs, "CH:Chapter Two", "PA:End."));
    expect(p.pages.map((pg) => pg.lines.length)).toEqual([27, 4, 2]);
    expect(rowsOf(p.pages[2])).toEqual(["chapter_heading:Chapter Two", "paragraph:End."]);
  });

  it("maps inline styles onto the rows of a block, never onto MORE rows", () => {
    const doc = scriptOf("feature", "A:Some bold words here and plain ones after that run on past sixty characters.");
    doc.blocks[0].styles = [{ start: 5, end: 15, bold: true }, { start: 60, end: 77, italic: true }];
    const lines = paginate(doc).pages[0].lines;
    expect(lines.map((l) => l.text)).toEqual(["Some bold words here and plain ones after that run on past", "sixty characters."]);
    expect(lines[0].styles).toEqual([{ start: 5, end: 15, bold: true }]);
    expect(lines[1].styles).toEqual([{ start: 1, end: 17, italic: true }]);
  });

  it("takes a page's revision from its most recent colour and its header from the history", () => {
    const doc = scriptOf("feature", "A:One.", "A:Two.", "PB", "A:Three.");
    doc.blocks[0].revision = "yellow";
    doc.blocks[1].revision = "blue";
    doc.blocks[3].revision = "white";
    doc.revisions = [
      { color: "blue", date: "2025-01-01" },
      { color: "yellow", date: "2025-03-04" },
    ];
    const p = paginate(doc);
    expect(p.pages[0]).toMatchObject({ revision: "yellow", revisionHeader: "YELLOW REVISIONS 3/4/25" });
    expect(p.pages[1].revision).toBeUndefined();
  });
});

describe("paginate: scene lengths", () => {
  const actionOf = (lines: number) => "A:" + Array.from({ length: lines }, () => "x").join("\n");
  it.each<[string, string[], number]>([
    ["27 rows", ["H:INT. A - DAY", actionOf(25)], 4],
    ["a whole page", ["H:INT. A - DAY", actionOf(52)], 8],
    ["55 rows", ["H:INT. A - DAY", actionOf(53)], 9],
    ["one row", ["H:INT. A - DAY"], 1],
  ])("%s", (_name, specs, eighths) => {
    const doc = scriptOf("feature", ...specs, "H:INT. B - DAY");
    expect(paginate(doc).sceneEighths.get("b1")).toBe(eighths);
  });

  it("counts the space between blocks, and a scene filling a page from the middle is still 8/8", () => {
    // Scene 2 starts at row 3 (after a space) and fills the rest of page 1 and two rows of page 2.
    const doc = scriptOf("feature", "H:INT. A - DAY", "H:INT. B - DAY", ...fillers(26), "H:INT. C - DAY");
    const p = paginate(doc);
    expect(p.sceneEighths.get("b1")).toBe(1);
    // 2 rows for its heading, then 26 fillers of 2 rows each: 54 rows.
    expect(p.sceneEighths.get("b2")).toBe(8);
    const feature = generateScript({ blocks: 4000, seed: 7 });
    const fp = paginate(feature);
    const total = [...fp.sceneEighths.values()].reduce((a, b) => a + b, 0);
    // every row of every page belongs to a scene, so the scenes add up to the pages (rounding up per scene)
    expect(total / 8).toBeGreaterThanOrEqual(fp.pages.length - 1);
    expect(total / 8).toBeLessThan(fp.pages.length + fp.sceneEighths.size / 8);
  });

  it("gives blocks before the first heading to no scene", () => {
    const p = paginate(scriptOf("feature", ...fillers(30), "H:INT. A - DAY", "A:x"));
    expect([...p.sceneEighths]).toEqual([["b31", 1]]);
  });
});

// ---- properties over generated scripts ----

function visibleText(doc: ScriptDocument, block: Block): string {
  const hidden = scriptFormats[doc.format].elements[block.type]?.hidden && block.type !== "page_break";
  if (hidden || block.type === "page_break") return "";
  const text = block.type === "character" && block.extension ? `${block.text} (${block.extension})` : block.omitted ? "OMITTED" : block.text;
  return text.replace(/\s+/g, "").toUpperCase();
}

describe("paginate: properties of generated scripts", () => {
  const cases: [FormatId, number][] = [
    ["feature", 1],
    ["feature", 2],
    ["feature", 3],
    ["tv-multi-cam", 4],
    ["tv-single-cam", 5],
    ["stage-play", 6],
    ["audio-drama", 7],
    ["novel", 8],
    ["commercial", 9],
  ];
  it.each(cases)("%s seed %i", (format, seed) => {
    const doc = generateScript({ format, blocks: 1500, seed });
    const before = JSON.stringify(doc);
    const p = paginate(doc);
    const max = linesPerPage(scriptFormats[format]);
    const placed = new Map<string, string>();
    p.pages.forEach((page, i) => {
      expect(page.index).toBe(i);
      expect(page.lines.length).toBeGreaterThan(0);
      expect(page.lines.length).toBeLessThanOrEqual(max);
      page.lines.forEach((line, r) => {
        if (line.kind === "more") {
          expect(r).toBe(page.lines.length - 1);
          expect(p.pages[i + 1].lines[0].kind).toBe("contd");
        }
        if (line.kind === "contd") {
          expect(r).toBe(0);
          expect(p.pages[i - 1].lines.at(-1)?.kind).toBe("more");
        }
        for (const l of line.right ? [line, line.right] : [line]) {
          if (!l.blockId) continue;
          const block = doc.blocks.find((b) => b.id === l.blockId) as Block;
          const own = block.type === "av_row" && l === line.right ? "audio:" : "";
          placed.set(own + l.blockId, (placed.get(own + l.blockId) ?? "") + l.text.replace(/\s+/g, "").toUpperCase());
        }
      });
      if (format === "feature" || format === "stage-play") {
        // nothing that keeps with the next ends a page alone
        const last = page.lines.filter((l) => l.kind !== "blank").at(-1) as PageLine;
        if (i < p.pages.length - 1 && p.pages[i + 1].lines[0].kind !== "blank") {
          const nextOpens = doc.blocks.findIndex((b) => b.id === last.blockId) + 1;
          const following = doc.blocks.slice(nextOpens).find((b) => b.type !== "note");
          if (following?.type !== "page_break") expect(["scene_heading", "transition", "shot"]).not.toContain(last.kind);
        }
      }
    });
    let lastPage = 0;
    for (const block of doc.blocks) {
      expect(placed.get(block.id) ?? "").toBe(visibleText(doc, block));
      if (block.type === "av_row") expect(placed.get("audio:" + block.id) ?? "").toBe((block.audio ?? "").replace(/\s+/g, "").toUpperCase());
      const page = p.blockPage.get(block.id);
      expect(page === undefined).toBe(visibleText(doc, block) === "" && block.type !== "av_row" ? placed.get(block.id) === undefined : false);
      if (page !== undefined) {
        expect(page).toBeGreaterThanOrEqual(lastPage);
        lastPage = page;
      }
      if (block.type === "scene_heading") expect(p.sceneEighths.get(block.id)).toBeGreaterThanOrEqual(1);
    }
    expect(JSON.stringify(doc)).toBe(before);
    expect(JSON.stringify(paginate(doc).pages)).toBe(JSON.stringify(p.pages));
  });
});
