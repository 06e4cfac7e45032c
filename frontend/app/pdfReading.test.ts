import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { degrees, PDFDocument, StandardFonts } from "pdf-lib";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { parseFountain } from "../formats/fountain";
import { importScript } from "../formats/importScript";
import { pdfTextLines, type PdfPage } from "../formats/pdfLines";
import { agreement } from "../formats/printedScripts";
import { exportScriptPdf } from "../formats/scriptPdf";
import { decodeEntities } from "../formats/xml";
import type { Block } from "../model";
import { readPdfPages, recognisedItems, type PdfLibrary, type RecognisedPage, type RecognitionSetup } from "./pdfReading";

const library = pdfjs as unknown as PdfLibrary;
const standardFontDataUrl = new URL("../../node_modules/pdfjs-dist/standard_fonts/", import.meta.url).pathname;
const readPdf = (bytes: Uint8Array) => readPdfPages(library, bytes, { documentOptions: { standardFontDataUrl } });

const box = (x0: number, y0: number, x1: number, y1: number) => ({ x0, y0, x1, y1 });

describe("recognisedItems", () => {
  it("takes y from the line box, x and sizes from the word box, drops weak and blank words and spaces words apart", () => {
    const result: RecognisedPage = {
      blocks: [
        {
          paragraphs: [
            {
              lines: [
                {
                  bbox: box(300, 600, 900, 636),
                  words: [
                    { text: "INT.", confidence: 91, bbox: box(324, 603, 396, 633) },
                    { text: "HOUSE", confidence: 20, bbox: box(420, 600, 540, 636) },
                    { text: "~", confidence: 19.9, bbox: box(560, 600, 580, 636) },
                    { text: " ", confidence: 99, bbox: box(590, 600, 600, 636) },
                  ],
                },
              ],
            },
          ],
        },
      ],
    };
    expect(recognisedItems(result, 792)).toEqual([
      { str: "INT. ", x: 108, y: 580, width: 24, height: 10 },
      { str: "HOUSE", x: 140, y: 580, width: 40, height: 12 },
    ]);
    expect(recognisedItems({ blocks: null }, 792)).toEqual([]);
  });
});

/** A stand-in PDF library whose pages hold the given texts, and a recogniser that reads "WORD". */
function fakePdf(pageTexts: string[]) {
  const state = { open: 0, cleaned: 0, rendered: 0 };
  const viewport = (scale: number) => ({ width: 612 * scale, height: 792 * scale, convertToViewportPoint: (x: number, y: number) => [x * scale, (792 - y) * scale] });
  const lib: PdfLibrary = {
    getDocument: () => {
      state.open++;
      const doc = {
        numPages: pageTexts.length,
        getPage: async (n: number) => ({
          getViewport: ({ scale }: { scale: number }) => viewport(scale),
          streamTextContent: () =>
            new ReadableStream({
              start(controller) {
                const text = pageTexts[n - 1];
                controller.enqueue({ items: text === "" ? [] : [{ str: text, transform: [1, 0, 0, 1, 108, 700], width: 100, height: 12 }, { type: "beginMarkedContent" }] });
                controller.close();
              },
            }),
          render: () => {
            state.rendered++;
            return { promise: Promise.resolve() };
          },
          cleanup: () => state.cleaned++,
        }),
        destroy: async () => state.open--,
      };
      return { promise: Promise.resolve(doc), destroy: async () => undefined };
    },
  };
  const engine = { started: 0, ended: 0, released: 0 };
  const line = (y: number) => ({ bbox: box(324, y, 700, y + 36), words: [{ text: "WORD", confidence: 90, bbox: box(324, y, 420, y + 36) }] });
  const recognition: RecognitionSetup = {
    startRecogniser: async () => {
      engine.started++;
      return { recognise: async () => ({ blocks: [{ paragraphs: [{ lines: [line(300), line(400), line(500)] }] }] }), end: async () => engine.ended++ };
    },
    makeTarget: () => ({ canvas: {}, context: {}, reset: () => undefined, release: () => engine.released++ }),
  };
  return { lib, state, engine, recognition };
}

describe("readPdfPages", () => {
  it.each([
    [199, "recognised"],
    [200, "read as text"],
  ])("a PDF with %i non-blank characters is %s", async (count, outcome) => {
    const fake = fakePdf(["x".repeat(count - 50), ` ${"y".repeat(50)} `, ""]);
    const pages = await readPdfPages(fake.lib, new Uint8Array(4), { recognition: fake.recognition });
    expect(pages[0].items[0].str).toBe(outcome === "recognised" ? "WORD" : "x".repeat(count - 50));
    expect(fake.engine.started).toBe(outcome === "recognised" ? 1 : 0);
    expect(fake.state.open).toBe(0);
  });

  it("recognises at most 300 pages of 350, reporting progress 301 times, then ends the engine and closes the document", async () => {
    const fake = fakePdf(Array.from({ length: 350 }, () => ""));
    const calls: [number, number][] = [];
    const pages = await readPdfPages(fake.lib, new Uint8Array(4), { recognition: fake.recognition, progress: (d, t) => calls.push([d, t]) });
    expect(pages).toHaveLength(300);
    expect(pages[299]).toMatchObject({ width: 612, height: 792 });
    expect(calls).toHaveLength(301);
    expect(calls.slice(0, 2)).toEqual([[0, 300], [1, 300]]);
    expect(calls[300]).toEqual([300, 300]);
    expect([fake.engine.ended, fake.engine.released, fake.state.open, fake.state.rendered]).toEqual([1, 1, 0, 300]);
    expect(fake.state.cleaned).toBe(650);
  });

  it("stops between pages when aborted, ending the engine and closing the document", async () => {
    const fake = fakePdf(Array.from({ length: 10 }, () => ""));
    const controller = new AbortController();
    const read = readPdfPages(fake.lib, new Uint8Array(4), {
      recognition: fake.recognition,
      signal: controller.signal,
      progress: (done) => {
        if (done === 2) controller.abort();
      },
    });
    await expect(read).rejects.toMatchObject({ name: "AbortError" });
    expect([fake.state.rendered, fake.engine.ended, fake.engine.released, fake.state.open]).toEqual([2, 1, 1, 0]);
  });

  it("never recognises without a window, and passes the reader's failure on", async () => {
    const fake = fakePdf([""]);
    expect(await readPdfPages(fake.lib, new Uint8Array(4))).toEqual([{ width: 612, height: 792, items: [] }]);
    await expect(readPdf(new TextEncoder().encode("%PDF-1.4 nonsense"))).rejects.toThrow();
  });
});

async function threePages(change: (page: ReturnType<PDFDocument["addPage"]>, k: number) => void): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Courier);
  for (let k = 0; k < 2; k++) {
    const page = pdf.addPage([612, 792]);
    const lines: [string, number, number][] = [
      ["INT. DOCK - NIGHT", 108, 700],
      ["A quiet dock in the fog.", 108, 676],
      ["Written by someone", 306 - 9 * 7.2, 652],
      ["CUT TO:", 540 - 7 * 7.2, 628],
    ];
    for (const [text, x, y] of lines) page.drawText(text, { x, y, size: 12, font });
    change(page, k);
  }
  return pdf.save();
}

const flags = (pages: PdfPage[]) => pdfTextLines(pages).map((l) => [l.text, Math.round(l.indent * 100) / 100, !!l.centered, !!l.right]);

describe("reading text PDFs", () => {
  it("gives a cropped and a rotated page the same lines and flags as a plain one", async () => {
    const plain = flags(await readPdf(await threePages(() => undefined)));
    const cropped = await threePages((page) => {
      // The same text, moved by the box's origin.
      page.translateContent(50, 80);
      page.setMediaBox(50, 80, 612, 792);
    });
    const turned = await PDFDocument.create();
    const font = await turned.embedFont(StandardFonts.Courier);
    for (let k = 0; k < 2; k++) {
      // A landscape page drawn on its side and turned upright by /Rotate, as scanners store them.
      const page = turned.addPage([792, 612]);
      const lines: [string, number, number][] = [
        ["INT. DOCK - NIGHT", 108, 700],
        ["A quiet dock in the fog.", 108, 676],
        ["Written by someone", 306 - 9 * 7.2, 652],
        ["CUT TO:", 540 - 7 * 7.2, 628],
      ];
      for (const [text, x, y] of lines) page.drawText(text, { x: 792 - y, y: x, size: 12, font, rotate: degrees(90) });
      page.setRotation(degrees(90));
    }
    expect(plain[1]).toEqual(["A quiet dock in the fog.", 1.5, false, false]);
    expect(plain[2]).toEqual(["Written by someone", 3.35, true, false]);
    expect(plain[3]).toEqual(["CUT TO:", 6.8, false, true]);
    expect(flags(await readPdf(cropped))).toEqual(plain);
    expect(flags(await readPdf(await turned.save()))).toEqual(plain);
  });
});

const norm = (text: string) => text.toUpperCase().replace(/\s+/g, " ").trim();

describe("the exported script read back", () => {
  it("returns every heading and every word, and agrees on the element types of at least 97 % of the printed blocks", async () => {
    const source = parseFountain(readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8"));
    const bytes = await exportScriptPdf(source, { now: new Date("2025-03-14T00:00:00Z") });
    const { doc, kind, inferred } = await importScript("feature.pdf", bytes, { readPdf });
    expect([kind, inferred]).toEqual(["PDF", true]);
    // A forced heading without INT or EXT prints like action, so the layout cannot tell it.
    const headings = (blocks: readonly Block[]) =>
      blocks.filter((b) => b.type === "scene_heading" && /^(?:INT|EXT|EST|I\/E)[./ ]/i.test(b.text)).map((b) => norm(b.text));
    expect(headings(doc.blocks)).toEqual(headings(source.blocks));

    // What the print cannot tell apart still differs: a lyric under a speech is printed at the
    // dialogue's indent in the same face with no gap, so it reads as dialogue, and a forced
    // heading without INT or EXT or a scene number prints like a line of action.
    const { types, words, extraWords, differ } = agreement(source.blocks, doc.blocks);
    expect(types, differ.slice(0, 12).join("\n")).toBeGreaterThanOrEqual(0.97);
    expect([words, extraWords], differ.slice(0, 12).join("\n")).toEqual([1, 0]);
  });

  it("reads side-by-side dual dialogue back as a speech and its dual", async () => {
    const source = parseFountain(
      "INT. DOCK - NIGHT\n\nFog rolls in.\n\nANN\n(to Bob)\nYou came back.\n\nBOB (O.S.) ^\nI always do, whatever the tide says about it.\n\nThey sit.\n",
    );
    const { doc } = await importScript("dual.pdf", await exportScriptPdf(source), { readPdf });
    expect(doc.blocks.map(({ id: _id, ...rest }) => rest)).toEqual([
      { type: "scene_heading", text: "INT. DOCK - NIGHT" },
      { type: "action", text: "Fog rolls in." },
      { type: "character", text: "ANN" },
      { type: "parenthetical", text: "(to Bob)" },
      { type: "dialogue", text: "You came back." },
      { type: "character", text: "BOB", extension: "O.S.", dual: true },
      { type: "dialogue", text: "I always do, whatever the tide says about it." },
      { type: "action", text: "They sit." },
    ]);
  });

  it("places each line's text and left edge where poppler's pdftotext finds them, within 0.02 inch", async () => {
    const source = parseFountain(readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8"));
    const bytes = await exportScriptPdf(source, { now: new Date("2025-03-14T00:00:00Z") });
    const dir = mkdtempSync(join(tmpdir(), "framewick-pdf-"));
    try {
      writeFileSync(join(dir, "f.pdf"), bytes);
      execFileSync("pdftotext", ["-bbox", join(dir, "f.pdf"), join(dir, "f.html")]);
      const html = readFileSync(join(dir, "f.html"), "utf8");
      // Poppler's words grouped into lines by page and by bottoms within 2.5 points.
      const words: { page: number; x: number; bottom: number; text: string }[] = [];
      let pageNo = 0;
      for (const m of html.matchAll(/<page\b|<word xMin="([\d.]+)" yMin="[\d.]+" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<\/word>/g)) {
        if (m[0] === "<page") pageNo++;
        else words.push({ page: pageNo, x: Number(m[1]), bottom: Number(m[2]), text: decodeEntities(m[3]) });
      }
      const byPage = new Map<number, { bottom: number; words: typeof words }[]>();
      for (const w of words) {
        const lines = byPage.get(w.page) ?? [];
        const line = lines.find((l) => Math.abs(l.bottom - w.bottom) < 2.5);
        if (line) line.words.push(w);
        else lines.push({ bottom: w.bottom, words: [w] });
        byPage.set(w.page, lines);
      }
      const theirs = new Map<number, { left: number; text: string }[]>();
      for (const [page, lines] of byPage) {
        theirs.set(page, lines.map((l) => ({ left: Math.min(...l.words.map((w) => w.x)), text: l.words.sort((a, b) => a.x - b.x).map((w) => w.text).join(" ") })));
      }
      const ours = pdfTextLines(await readPdf(bytes));
      let checked = 0;
      for (const line of ours) {
        const candidates = theirs.get(line.page ?? 1) ?? [];
        const text = line.text.replace(/\s+/g, " ");
        const match = candidates.find((c) => c.text === text);
        expect(match, `page ${line.page}: ${text}`).toBeDefined();
        expect(Math.abs((match?.left ?? 0) / 72 - line.indent), text).toBeLessThanOrEqual(0.02);
        checked++;
      }
      expect(checked).toBe([...theirs.values()].flat().length);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
