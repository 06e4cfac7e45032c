// Small files shaped to make a reader's time or memory grow out of proportion to their size.
import { describe, expect, it } from "vitest";
import { inflateSync, strToU8, zipSync } from "fflate";
import { DocumentError } from "../model";
import { parseFountain } from "./fountain";
import { readDocx } from "./docx";
import { ImportError } from "./importError";
import { importScript } from "./importScript";
import { readOsf } from "./osf";
import { entryTexts } from "./packages";
import { pdfTextLines } from "./pdfLines";
import { oneBlockDeflate, zipOf } from "./hostileFixtures";
import { wordDocumentXml, wordTable } from "./wordFixtures";
import { readPlainText } from "./plainText";
import { readRtf } from "./rtf";
import { wordPackage, wordParagraph } from "./wordFixtures";

/**
 * Runs a reader and fails when it takes longer than a bound far above its linear time (the faults
 * it guards took minutes; a loaded test machine may take several times the quiet figures of the
 * benchmark, bench/formats-hostile.bench.ts).
 */
function quickly<T>(read: () => T, ms = 15_000): T {
  const start = performance.now();
  const out = read();
  expect(performance.now() - start).toBeLessThan(ms);
  return out;
}

const run = 300_000;
const spaces = " ".repeat(run);
const wide = "\u3000".repeat(run);

describe("runs of white space", () => {
  it("reads Fountain headings and action with a long run of spaces in linear time", () => {
    const doc = quickly(() => parseFountain(`INT. HOUSE - DAY${spaces}x\n\nEXT. YARD${spaces}#12#\n\nRain${spaces}falls.${spaces}\n`));
    expect(doc.blocks.map((b) => b.type)).toEqual(["scene_heading", "scene_heading", "action"]);
    expect(doc.blocks[1]).toMatchObject({ text: "EXT. YARD", sceneNumber: "12" });
    expect(doc.blocks[2].text).toBe(`Rain${spaces}falls.`);
  });

  it.each([
    ["a numbered heading", `12 INT. HOUSE - DAY${wide}x`],
    ["a heading numbered at both ends", `12 INT. HOUSE${wide}12`],
    ["a line with a star after the run", `Rain${wide}x*`],
  ])("classifies %s with a run of wide spaces in linear time", (_, text) => {
    const lines = `\n${text}\n\n${" ".repeat(25)}ANN\n${" ".repeat(15)}Hi.\n`.repeat(2);
    const doc = quickly(() => readPlainText(lines));
    expect(doc.blocks.length).toBeGreaterThan(1);
  });

  it("reads a Word file of wide spaces in linear time", () => {
    const bytes = wordPackage(wordParagraph({ text: `12 INT. HOUSE${wide}x` }) + wordParagraph({ text: `Rain${wide}x*` }));
    expect(bytes.length).toBeLessThan(20_000);
    const doc = quickly(() => readDocx(bytes));
    expect(doc.blocks[0]).toMatchObject({ type: "scene_heading", sceneNumber: "12" });
  });

  it("reads an RTF file of wide spaces in linear time", () => {
    const doc = quickly(() => readRtf(`{\\rtf1 12 INT. HOUSE${wide}x\\par Rain${"\\u12288?".repeat(run / 3)}x*\\par}`));
    expect(doc.blocks[0]).toMatchObject({ type: "scene_heading", sceneNumber: "12" });
  });
});

const tooLarge = new ImportError("That file is too large to be a script.");
const damaged = new ImportError("That file looks damaged: it couldn't be unpacked.");

/** Calls a reader that must fail, and gives what it threw. */
function failure(read: () => unknown): unknown {
  try {
    read();
  } catch (error) {
    return error;
  }
  throw new Error("read without failing");
}

describe("packages", () => {
  it("stops inflating an entry whose one deflate block holds 48 MiB where it declares 1,000 bytes", () => {
    const size = 48 * 1024 * 1024;
    const bomb = zipOf("word/document.xml", new Uint8Array(0), { declared: 1000, packed: oneBlockDeflate(0x3c, size) });
    expect(inflateSync(oneBlockDeflate(0x41, 1000))).toEqual(new Uint8Array(1000).fill(0x41));
    expect(bomb.length).toBeLessThan(1024 * 1024);
    expect(quickly(() => failure(() => readDocx(bomb)))).toEqual(damaged);
  });

  it("inflates an entry listed 1,000 times once", () => {
    const xml = wordDocumentXml(`<w:p><w:r><w:t>Rain.</w:t></w:r></w:p><!--${" ".repeat(4 * 1024 * 1024)}-->`);
    const bytes = zipOf("word/document.xml", strToU8(xml), { listed: 1000 });
    const doc = quickly(() => readDocx(bytes));
    expect(doc.blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it("refuses a small Word file that unpacks to 60 MiB of paragraphs before building them", () => {
    const bytes = zipSync({ "word/document.xml": strToU8(wordDocumentXml("<w:p/>".repeat((60 * 1024 * 1024) / 6))) }, { level: 1 });
    expect(bytes.length).toBeLessThan(1024 * 1024);
    expect(quickly(() => failure(() => readDocx(bytes)))).toEqual(tooLarge);
  });

  it("refuses a flipped byte by the entry's CRC instead of reading wrong text", async () => {
    const xml = strToU8(wordDocumentXml("<w:p><w:r><w:t>INT. HOUSE - DAY</w:t></w:r></w:p>"));
    const bytes = zipOf("word/document.xml", xml, { stored: true });
    const at = 30 + "word/document.xml".length + xml.indexOf(0x48 /* H */);
    bytes[at] ^= 0x01;
    expect(() => entryTexts(bytes, ["word/document.xml"])).toThrow(damaged);
    await expect(importScript("a.docx", bytes)).rejects.toEqual(damaged);
  });

  it("refuses an entry declaring more than 64 MiB without inflating it", () => {
    const bytes = zipOf("document.xml", strToU8("<document/>"), { declared: 64 * 1024 * 1024 + 1 });
    expect(() => entryTexts(bytes, ["document.xml"])).toThrow(tooLarge);
  });
});

describe("XML shapes", () => {
  it("reads a Word file of a great many declarations in linear time", () => {
    const xml = `<?xml version="1.0"?>${"<!x>".repeat(500_000)}${wordDocumentXml("<w:p><w:r><w:t>Rain.</w:t></w:r></w:p>").slice(21)}`;
    const bytes = zipSync({ "word/document.xml": strToU8(xml) });
    expect(bytes.length).toBeLessThan(20_000);
    expect(quickly(() => readDocx(bytes)).blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it.each([
    ["a run of 300,000 tabs", `<w:p><w:r>${"<w:tab/>".repeat(300_000)}<w:t>Rain.</w:t></w:r></w:p>`],
    ["a row of 300,000 cells", `<w:tbl><w:tr>${"<w:tc/>".repeat(300_000)}</w:tr></w:tbl><w:p><w:r><w:t>Rain.</w:t></w:r></w:p>`],
  ])("reads a Word element with %s", (_, body) => {
    const doc = quickly(() => readDocx(zipSync({ "word/document.xml": strToU8(wordDocumentXml(body)) })));
    expect(doc.blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it("reads an Open Screenplay title page of 300,000 paragraphs", () => {
    const xml = `<document type="Open Screenplay Format"><titlepage>${"<para><text>A</text></para>".repeat(300_000)}</titlepage><paragraphs><para><text>Rain.</text></para></paragraphs></document>`;
    const doc = quickly(() => readOsf(xml));
    expect(doc.titlePage.title).toBe("A");
    expect(doc.blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it("refuses a part of more elements than a script holds", () => {
    const xml = `<document><paragraphs>${"<para/>".repeat(2_000_001)}</paragraphs></document>`;
    expect(quickly(() => failure(() => readOsf(xml)))).toEqual(tooLarge);
  });
});

describe("other shapes", () => {
  it("reads a time cell of 20,000 digits in a commercial's table in linear time", () => {
    const bytes = wordPackage(wordTable([["TIME", "VIDEO", "AUDIO"], ["1".repeat(20_000), "A car.", "Go."], [`0:00 - 0:05 ${"1".repeat(20_000)}`, "A road.", "On."]]));
    const doc = quickly(() => readDocx(bytes));
    expect(doc.blocks.map((b) => b.seconds)).toEqual([undefined, 5]);
  });

  it("groups 100,000 rows of a PDF page in linear time", () => {
    const items = Array.from({ length: 100_000 }, (_, k) => ({ str: k % 2 ? "b" : "a", x: 108 + (k % 2) * 100, y: 700_000 - Math.floor(k / 2) * 12, width: 7, height: 12 }));
    const lines = quickly(() => pdfTextLines([{ width: 612, height: 792, items }]));
    expect(lines.length).toBe(50_000);
    expect(lines[0].text).toBe("a b");
  });
});

describe("RTF shapes", () => {
  it("reads 50 million open braces in linear time and bounded memory", () => {
    const doc = quickly(() => readRtf(`{\\rtf1 Rain.\\par ${"{".repeat(50_000_000)}`));
    expect(doc.blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it("refuses more paragraphs with text than a script holds, and reads runs of empty ones as one", () => {
    expect(quickly(() => failure(() => readRtf(`{\\rtf1 ${"a\\par ".repeat(200_001)}}`)))).toEqual(tooLarge);
    expect(quickly(() => readRtf(`{\\rtf1 Rain.${"\\par ".repeat(5_000_000)}Snow.\\par}`)).blocks.map((b) => b.text)).toEqual(["Rain.", "Snow."]);
  });

  it("refuses a laid-out plain text of more lines than a script holds before building them", () => {
    expect(quickly(() => failure(() => readPlainText(`${" ".repeat(20)}A\n`.repeat(200_001))))).toEqual(tooLarge);
  });

  it("builds no more blocks than a script holds from a Fountain text", async () => {
    const text = "Rain.\n\n".repeat(1_000_000);
    expect(quickly(() => parseFountain(text)).blocks.length).toBe(50_001);
    await expect(importScript("a.fountain", strToU8(text))).rejects.toEqual(new DocumentError("Blocks are missing or too many"));
  });
});
