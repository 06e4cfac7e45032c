import { bench, describe } from "vitest";
import { strToU8, zipSync } from "fflate";
import { readDocx } from "../frontend/formats/docx";
import { parseFountain } from "../frontend/formats/fountain";
import { oneBlockDeflate, zipOf } from "../frontend/formats/hostileFixtures";
import { readOsf } from "../frontend/formats/osf";
import { entryTexts } from "../frontend/formats/packages";
import { readRtf } from "../frontend/formats/rtf";
import { wordDocumentXml, wordPackage, wordParagraph } from "../frontend/formats/wordFixtures";
import { medianMs, report } from "./model-median";

// Small files in the shapes that once froze or crashed a reader; each should read or be refused
// well under a second.
const attempt = (read: () => unknown) => () => {
  try {
    read();
  } catch {
    // refused with its sentence
  }
};

const spaces = " ".repeat(300_000);
const wide = "\u3000".repeat(300_000);
const fountain = `INT. HOUSE - DAY${spaces}x\n\nEXT. YARD${spaces}#12#\n\nRain${spaces}falls.\n`;
const wideWord = wordPackage(wordParagraph({ text: `12 INT. HOUSE${wide}x` }) + wordParagraph({ text: `Rain${wide}x*` }));
const wideRtf = `{\\rtf1 12 INT. HOUSE${wide}x\\par Rain${wide}x*\\par}`;
const declarations = zipSync({ "word/document.xml": strToU8(`<?xml version="1.0"?>${"<!x>".repeat(500_000)}${wordDocumentXml("<w:p/>").slice(21)}`) });
const lying = zipOf("word/document.xml", new Uint8Array(0), { declared: 1000, packed: oneBlockDeflate(0x3c, 48 * 1024 * 1024) });
const listed = zipOf("word/document.xml", strToU8(wordDocumentXml(`<w:p><w:r><w:t>Rain.</w:t></w:r></w:p><!--${" ".repeat(16 * 1024 * 1024)}-->`)), { listed: 1000 });
const paragraphs = zipSync({ "word/document.xml": strToU8(wordDocumentXml("<w:p/>".repeat((60 * 1024 * 1024) / 6))) }, { level: 1 });
const runs = zipSync({ "word/document.xml": strToU8(wordDocumentXml(`<w:p>${"<w:r/>".repeat((60 * 1024 * 1024) / 6)}</w:p>`)) }, { level: 1 });
const braces = `{\\rtf1 Rain.\\par ${"{".repeat(50_000_000)}`;
const elements = `<document><paragraphs>${"<para/>".repeat(2_000_001)}</paragraphs></document>`;
// A real entry at the cap: 64 MiB of Word paragraphs that do not repeat.
const big = zipOf("word/document.xml", strToU8(Array.from({ length: 1_100_000 }, (_, k) => `<w:p><w:t>Line ${k} of the draft.</w:t></w:p>`).join("").slice(0, 64 * 1024 * 1024)));

const kib = (bytes: Uint8Array | string) => `${Math.round(bytes.length / 1024)} KiB`;
const cases: [string, () => unknown, number][] = [
  [`Fountain, 300,000 spaces after a heading (${kib(fountain)})`, () => parseFountain(fountain), 200],
  [`Word, wide spaces (${kib(wideWord)})`, () => readDocx(wideWord), 300],
  [`RTF, wide spaces (${kib(wideRtf)})`, () => readRtf(wideRtf), 300],
  [`Word, 500,000 declarations (${kib(declarations)})`, attempt(() => readDocx(declarations)), 300],
  [`ZIP, one deflate block of 48 MiB declaring 1,000 bytes (${kib(lying)})`, attempt(() => readDocx(lying)), 100],
  [`ZIP, 16 MiB entry listed 1,000 times (${kib(listed)})`, () => readDocx(listed), 1000],
  [`Word, 60 MiB of empty paragraphs (${kib(paragraphs)})`, attempt(() => readDocx(paragraphs)), 1000],
  [`Word, 60 MiB of empty runs (${kib(runs)})`, attempt(() => readDocx(runs)), 1000],
  [`RTF, 50 million "{" (${kib(braces)})`, () => readRtf(braces), 1000],
  [`XML, 2,000,001 elements (${kib(elements)})`, attempt(() => readOsf(elements)), 1500],
  [`ZIP, inflating and checking a 64 MiB entry (${kib(big)})`, () => entryTexts(big, ["word/document.xml"]), 1000],
];
for (const [label, run, target] of cases) report(label, medianMs(run, 3, 1), target);

describe("hostile shapes", () => {
  for (const [label, run] of cases) bench(label, () => void run(), { iterations: 2, time: 0 });
});
