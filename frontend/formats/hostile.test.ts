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
import { cpuMs, oneBlockDeflate, zipOf } from "./hostileFixtures";
import { wordDocumentXml, wordTable } from "./wordFixtures";
import { readPlainText } from "./plainText";
import { readRtf } from "./rtf";
import { wordPackage, wordParagraph } from "./wordFixtures";

const shrink = 16;

/**
 * Reads an input made at size `n` and one made at n / shrink, in turns, three times each, and fails
 * when the larger's least processor time is more than shrink² / 2 times the smaller's: linear
 * reading takes about shrink times, quadratic shrink² (the faults guarded took minutes). The
 * figures themselves are the benchmark's, bench/formats-hostile.bench.ts. Answers the larger
 * input's result.
 */
function linear<I, T>(make: (n: number) => I, read: (input: I) => T, n: number): T {
  const small = make(Math.max(1, Math.round(n / shrink)));
  const full = make(n);
  const time = (input: I): [number, T] => {
    const start = cpuMs();
    const out = read(input);
    return [cpuMs() - start, out];
  };
  let smallMs = Infinity;
  let fullMs = Infinity;
  let out!: T;
  for (let k = 0; k < 3; k++) {
    smallMs = Math.min(smallMs, time(small)[0]);
    const [ms, got] = time(full);
    fullMs = Math.min(fullMs, ms);
    out = got;
  }
  expect(fullMs / Math.max(smallMs, 0.01), `${fullMs.toFixed(1)} ms against ${smallMs.toFixed(1)} ms`).toBeLessThan(shrink ** 2 / 2);
  return out;
}

const run = 300_000;
const spaces = (n: number) => " ".repeat(n);
const wide = (n: number) => "\u3000".repeat(n);

describe("runs of white space", { timeout: 300_000 }, () => {
  it("reads Fountain headings and action with a long run of spaces in linear time", () => {
    const doc = linear((n) => `INT. HOUSE - DAY${spaces(n)}x\n\nEXT. YARD${spaces(n)}#12#\n\nRain${spaces(n)}falls.${spaces(n)}\n`, parseFountain, run);
    expect(doc.blocks.map((b) => b.type)).toEqual(["scene_heading", "scene_heading", "action"]);
    expect(doc.blocks[1]).toMatchObject({ text: "EXT. YARD", sceneNumber: "12" });
    expect(doc.blocks[2].text).toBe(`Rain${spaces(run)}falls.`);
  });

  it.each<[string, (n: number) => string]>([
    ["a numbered heading", (n) => `12 INT. HOUSE - DAY${wide(n)}x`],
    ["a heading numbered at both ends", (n) => `12 INT. HOUSE${wide(n)}12`],
    ["a line with a star after the run", (n) => `Rain${wide(n)}x*`],
  ])("classifies %s with a run of wide spaces in linear time", (_, text) => {
    const lines = (n: number) => `\n${text(n)}\n\n${" ".repeat(25)}ANN\n${" ".repeat(15)}Hi.\n`.repeat(2);
    const doc = linear(lines, readPlainText, run);
    expect(doc.blocks.length).toBeGreaterThan(1);
  });

  it("reads a Word file of wide spaces in linear time", () => {
    const bytes = (n: number) => wordPackage(wordParagraph({ text: `12 INT. HOUSE${wide(n)}x` }) + wordParagraph({ text: `Rain${wide(n)}x*` }));
    expect(bytes(run).length).toBeLessThan(20_000);
    const doc = linear(bytes, readDocx, run);
    expect(doc.blocks[0]).toMatchObject({ type: "scene_heading", sceneNumber: "12" });
  });

  it("reads an RTF file of wide spaces in linear time", () => {
    const doc = linear((n) => `{\\rtf1 12 INT. HOUSE${wide(n)}x\\par Rain${"\\u12288?".repeat(n / 3)}x*\\par}`, readRtf, run);
    expect(doc.blocks[0]).toMatchObject({ type: "scene_heading", sceneNumber: "12" });
  });
});

const tooLarge = new ImportError("That file is too large to be a script.");
const damaged = new ImportError("That file looks damaged: it couldn't be unpacked.");

/** What a reader gave or threw. */
function outcome(read: () => unknown): unknown {
  try {
    return read();
  } catch (error) {
    return error;
  }
}


// The largest packages take minutes of a busy machine's time: a longer ceiling than the other shapes.
describe("packages", { timeout: 600_000 }, () => {
  it("stops inflating an entry whose one deflate block holds 48 MiB where it declares 1,000 bytes", () => {
    const size = 48 * 1024 * 1024;
    const bomb = (n: number) => zipOf("word/document.xml", new Uint8Array(0), { declared: 1000, packed: oneBlockDeflate(0x3c, n) });
    expect(inflateSync(oneBlockDeflate(0x41, 1000))).toEqual(new Uint8Array(1000).fill(0x41));
    expect(bomb(size).length).toBeLessThan(1024 * 1024);
    expect(linear(bomb, (b) => outcome(() => readDocx(b)), size)).toEqual(damaged);
  });

  it("inflates an entry listed 1,000 times once", () => {
    const xml = wordDocumentXml(`<w:p><w:r><w:t>Rain.</w:t></w:r></w:p><!--${" ".repeat(4 * 1024 * 1024)}-->`);
    const doc = linear((n) => zipOf("word/document.xml", strToU8(xml), { listed: n }), readDocx, 1000);
    expect(doc.blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it("refuses a small Word file that unpacks to 60 MiB of paragraphs before building them", () => {
    // Each size is packed once: the 60 MiB one is measured and then read.
    const packed = new Map<number, Uint8Array>();
    const bytes = (n: number) => {
      if (!packed.has(n)) packed.set(n, zipSync({ "word/document.xml": strToU8(wordDocumentXml("<w:p/>".repeat(n))) }, { level: 1 }));
      return packed.get(n)!;
    };
    const paragraphs = (60 * 1024 * 1024) / 6;
    expect(bytes(paragraphs).length).toBeLessThan(1024 * 1024);
    expect(linear(bytes, (b) => outcome(() => readDocx(b)), paragraphs)).toEqual(tooLarge);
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

describe("XML shapes", { timeout: 300_000 }, () => {
  it("reads a Word file of a great many declarations in linear time", () => {
    const xml = (n: number) => `<?xml version="1.0"?>${"<!x>".repeat(n)}${wordDocumentXml("<w:p><w:r><w:t>Rain.</w:t></w:r></w:p>").slice(21)}`;
    const bytes = (n: number) => zipSync({ "word/document.xml": strToU8(xml(n)) });
    expect(bytes(500_000).length).toBeLessThan(20_000);
    expect(linear(bytes, readDocx, 500_000).blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it.each<[string, (n: number) => string]>([
    ["a run of 300,000 tabs", (n) => `<w:p><w:r>${"<w:tab/>".repeat(n)}<w:t>Rain.</w:t></w:r></w:p>`],
    ["a row of 300,000 cells", (n) => `<w:tbl><w:tr>${"<w:tc/>".repeat(n)}</w:tr></w:tbl><w:p><w:r><w:t>Rain.</w:t></w:r></w:p>`],
  ])("reads a Word element with %s", (_, body) => {
    const doc = linear((n) => zipSync({ "word/document.xml": strToU8(wordDocumentXml(body(n))) }), readDocx, 300_000);
    expect(doc.blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it("reads an Open Screenplay title page of 300,000 paragraphs", () => {
    const xml = (n: number) => `<document type="Open Screenplay Format"><titlepage>${"<para><text>A</text></para>".repeat(n)}</titlepage><paragraphs><para><text>Rain.</text></para></paragraphs></document>`;
    const doc = linear(xml, readOsf, 300_000);
    expect(doc.titlePage.title).toBe("A");
    expect(doc.blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it("refuses a part of more elements than a script holds", () => {
    const xml = (n: number) => `<document><paragraphs>${"<para/>".repeat(n)}</paragraphs></document>`;
    expect(linear(xml, (x) => outcome(() => readOsf(x)), 2_000_001)).toEqual(tooLarge);
  });
});

describe("other shapes", { timeout: 300_000 }, () => {
  it("reads a time cell of 20,000 digits in a commercial's table in linear time", () => {
    const bytes = (n: number) => wordPackage(wordTable([["TIME", "VIDEO", "AUDIO"], ["1".repeat(n), "A car.", "Go."], [`0:00 - 0:05 ${"1".repeat(n)}`, "A road.", "On."]]));
    const doc = linear(bytes, readDocx, 20_000);
    expect(doc.blocks.map((b) => b.seconds)).toEqual([undefined, 5]);
  });

  it("groups 100,000 rows of a PDF page in linear time", () => {
    const items = (n: number) => Array.from({ length: n }, (_, k) => ({ str: k % 2 ? "b" : "a", x: 108 + (k % 2) * 100, y: 700_000 - Math.floor(k / 2) * 12, width: 7, height: 12 }));
    const lines = linear(items, (i) => pdfTextLines([{ width: 612, height: 792, items: i }]), 100_000);
    expect(lines.length).toBe(50_000);
    expect(lines[0].text).toBe("a b");
  });
});

describe("RTF shapes", { timeout: 300_000 }, () => {
  it("reads 50 million open braces in linear time and bounded memory", () => {
    const doc = linear((n) => `{\\rtf1 Rain.\\par ${"{".repeat(n)}`, readRtf, 50_000_000);
    expect(doc.blocks.map((b) => b.text)).toEqual(["Rain."]);
  });

  it("refuses more paragraphs with text than a script holds, and reads runs of empty ones as one", () => {
    expect(linear((n) => `{\\rtf1 ${"a\\par ".repeat(n)}}`, (text) => outcome(() => readRtf(text)), 200_001)).toEqual(tooLarge);
    expect(linear((n) => `{\\rtf1 Rain.${"\\par ".repeat(n)}Snow.\\par}`, readRtf, 5_000_000).blocks.map((b) => b.text)).toEqual(["Rain.", "Snow."]);
  });

  it("refuses a laid-out plain text of more lines than a script holds before building them", () => {
    expect(linear((n) => `${" ".repeat(20)}A\n`.repeat(n), (text) => outcome(() => readPlainText(text)), 200_001)).toEqual(tooLarge);
  });

  it("builds no more blocks than a script holds from a Fountain text", async () => {
    const text = "Rain.\n\n".repeat(1_000_000);
    expect(linear((n) => "Rain.\n\n".repeat(n), parseFountain, 1_000_000).blocks.length).toBe(50_001);
    await expect(importScript("a.fountain", strToU8(text))).rejects.toEqual(new DocumentError("Blocks are missing or too many"));
  });
});
