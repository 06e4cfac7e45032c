import { describe, expect, it } from "vitest";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { parseFountain } from "./fountain";
import { importScript } from "./importScript";
import type { PdfPage } from "./pdfLines";
import { agreement, printedPdf, type PrintedRow } from "./printedScripts";
import { exportScriptPdf } from "./scriptPdf";

const standardFontDataUrl = new URL("../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url).pathname;

/** The text items of each page, as the app's PDF reader gives them. */
async function readPdf(bytes: Uint8Array): Promise<PdfPage[]> {
  const doc = await pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false, useSystemFonts: false, disableFontFace: true, standardFontDataUrl }).promise;
  try {
    const pages: PdfPage[] = [];
    for (let n = 1; n <= doc.numPages; n++) {
      const page = await doc.getPage(n);
      const { width, height } = page.getViewport({ scale: 1 });
      const content = await page.getTextContent();
      const items = content.items.flatMap((i) => ("str" in i ? [{ str: i.str, x: i.transform[4], y: i.transform[5], width: i.width, height: i.height }] : []));
      pages.push({ width, height, items });
    }
    return pages;
  } finally {
    await doc.destroy();
  }
}

const read = async (pages: PrintedRow[][]) => (await importScript("script.pdf", await printedPdf(pages), { readPdf })).doc;
const rows = (blocks: readonly { type: string; text: string; sceneNumber?: string }[]) => blocks.map((b) => [b.type, b.text, ...(b.sceneNumber ? [b.sceneNumber] : [])]);

/** Where a layout starts a speech's lines, in inches. */
interface Speech {
  cue: number;
  paren: number;
}
const app: Speech = { cue: 3.7, paren: 3.1 };
const speechRows = (layout: Speech) => ({
  cue: (text: string, gap = 1): PrintedRow => ({ text, at: layout.cue, gap }),
  aside: (text: string): PrintedRow => ({ text, at: layout.paren }),
});
const says = (text: string): PrintedRow => ({ text, at: 2.5 });
const act = (text: string, gap = 1): PrintedRow => ({ text, at: 1.5, gap });

describe("printed script pages", () => {
  it.each<[string, Speech]>([
    ["as this app prints them", app],
    ["with cues at 3.5 and parentheticals at 3 inches", { cue: 3.5, paren: 3 }],
  ])("reads a screenplay laid out %s as its writer meant it", async (_, speech) => {
    const { cue, aside } = speechRows(speech);
    const doc = await read([
      [
        // A title block at the top of the first page of the script itself.
        { text: "THE LONG NIGHT", at: "page centre" },
        { text: "WRITTEN BY", at: "page centre", gap: 1 },
        { text: "ANN LEE", at: "page centre" },
        { text: "FIRST DRAFT", at: "page centre", gap: 1 },
        { text: "EXT. BAYOU ROAD - NIGHT", at: 1.5, gap: 3, number: "1" },
        act("Headlights cut through fog. A rusted pickup crawls along"),
        act("the levee.", 0),
        // A cue that happens to sit on the page's middle, over its speech.
        cue("MRS. PENHALE"),
        says("We should have turned back an hour"),
        says("ago."),
        cue("LENA"),
        // A parenthetical of two clauses wrapped over two lines, its first line centred on the page.
        aside("(to Bob, and then to all"),
        aside("of them)"),
        says("We're close."),
        aside("(beat; then, to the"),
        aside("window)"),
        says("I can feel it."),
        // A heading printed over two lines, numbered in the margins.
        { text: "INT. PICKUP TRUCK - ON THE LEVEE ROAD, HEADING NORTH -", at: 1.5, gap: 1, number: "2" },
        { text: "CONTINUOUS", at: 1.5 },
        act("Marcus grips the wheel."),
      ],
      [
        // Forced headings: told by their margin numbers, and without them honestly action.
        { text: "FLASHBACK - LENA'S KITCHEN", at: 1.5, number: "3" },
        act("A kettle screams on the stove. Lena, nine years old, stands"),
        act("on a chair to reach it.", 0),
        act("DREAM SEQUENCE"),
        act("Water rises through the floor, warm as a bath, and the"),
        act("kettle floats away.", 0),
        // A centred title line directly over a heading.
        { text: "THREE DAYS LATER", at: "centre", gap: 1 },
        { text: "EXT. FISHING CAMP - DAY", at: 1.5, number: "4" },
        act("A single bulb burns over a screen door."),
        { text: "THE END", at: "centre", gap: 2 },
      ],
    ]);
    expect(rows(doc.blocks)).toEqual([
      ["centered", "THE LONG NIGHT"],
      ["centered", "WRITTEN BY"],
      ["centered", "ANN LEE"],
      ["centered", "FIRST DRAFT"],
      ["scene_heading", "EXT. BAYOU ROAD - NIGHT", "1"],
      ["action", "Headlights cut through fog. A rusted pickup crawls along the levee."],
      ["character", "MRS. PENHALE"],
      ["dialogue", "We should have turned back an hour ago."],
      ["character", "LENA"],
      ["parenthetical", "(to Bob, and then to all of them)"],
      ["dialogue", "We're close."],
      ["parenthetical", "(beat; then, to the window)"],
      ["dialogue", "I can feel it."],
      ["scene_heading", "INT. PICKUP TRUCK - ON THE LEVEE ROAD, HEADING NORTH - CONTINUOUS", "2"],
      ["action", "Marcus grips the wheel."],
      ["scene_heading", "FLASHBACK - LENA'S KITCHEN", "3"],
      ["action", "A kettle screams on the stove. Lena, nine years old, stands on a chair to reach it."],
      ["action", "DREAM SEQUENCE"],
      ["action", "Water rises through the floor, warm as a bath, and the kettle floats away."],
      ["centered", "THREE DAYS LATER"],
      ["scene_heading", "EXT. FISHING CAMP - DAY", "4"],
      ["action", "A single bulb burns over a screen door."],
      ["centered", "THE END"],
    ]);
  });

  it("keeps a speech whole across a blank row, and starts a new paragraph where a line ended short", async () => {
    const { cue } = speechRows(app);
    const doc = await read([
      [
        { text: "INT. KITCHEN - DAY", at: 1.5 },
        act("Elias fries eggs in a pan blackened by forty years of"),
        act("breakfasts. The radio mutters the shipping forecast to", 0),
        act("nobody. Outside, the gulls wheel and cry over the harbour", 0),
        act("and the ferry's horn sounds once.", 0),
        cue("ELIAS"),
        says("It's a small island, love."),
        { ...says("It's a small island and the ferry's"), gap: 1 },
        says("the only news we get. Sit down. Eat"),
        says("something."),
        says("Oh the water is wide, I cannot get"),
        says("o'er"),
        says("And neither have I wings to fly"),
        act("She sits. She does not eat. The kettle begins to sing and"),
        act("nobody moves to take it off the ring.", 0),
      ],
    ]);
    expect(rows(doc.blocks).slice(2)).toEqual([
      ["character", "ELIAS"],
      ["dialogue", "It's a small island, love.\n\nIt's a small island and the ferry's the only news we get. Sit down. Eat something."],
      ["dialogue", "Oh the water is wide, I cannot get o'er"],
      ["dialogue", "And neither have I wings to fly"],
      ["action", "She sits. She does not eat. The kettle begins to sing and nobody moves to take it off the ring."],
    ]);
  });
});

const shortScript = `Title: THE LONG NIGHT
Credit: Written by
Author: Ann Lee
Draft date: First Draft

EXT. BAYOU ROAD - NIGHT #1#

Headlights cut through fog. A rusted pickup crawls along the levee, its one good lamp swinging.

MARCUS
(gripping the wheel, eyes on the mirror)
We should have turned back an hour ago.

LENA
(not looking up from the map; then, quietly, to herself)
We're close. I can feel it.

INT. PICKUP TRUCK - ON THE LEVEE ROAD, GOING NORTH TO THE OLD FISHING CAMP - CONTINUOUS #2#

Marcus grips the wheel. Lena folds the map.

MRS. PENHALE (O.S.)
(over the radio, crackling and far away)
You'll be the ones that missed the ferry.

MARCUS
Does everyone know?

> THREE DAYS LATER <

EXT. FISHING CAMP - DAY #3#

A single bulb burns over a screen door. Somebody is awake.

LENA
(to Marcus, then to the door)
Told you.

> THE END <
`;

describe("the app's own PDF read back", () => {
  it("agrees with a short script with a title page, wrapped parentheticals, a two-line heading and a centred ending", async () => {
    const source = parseFountain(shortScript);
    const { doc } = await importScript("short.pdf", await exportScriptPdf(source, { now: new Date("2025-03-14T00:00:00Z") }), { readPdf });
    expect(doc.titlePage).toMatchObject({ title: "THE LONG NIGHT", credit: "Written by", authors: ["Ann Lee"] });
    const { types, words, extraWords, differ } = agreement(source.blocks, doc.blocks);
    expect([types, words, extraWords], differ.join("\n")).toEqual([1, 1, 0]);
  });
});
