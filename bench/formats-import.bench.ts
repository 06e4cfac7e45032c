import { bench, describe } from "vitest";
import { readFileSync } from "node:fs";
import { paginate } from "../frontend/model";
import { readCeltx } from "../frontend/formats/celtx";
import { readDocx } from "../frontend/formats/docx";
import { parseFountain } from "../frontend/formats/fountain";
import { readRtf } from "../frontend/formats/rtf";
import { wordPackage, wordParagraph } from "../frontend/formats/wordFixtures";
import { medianMs, report } from "./model-median";

const feature = parseFountain(readFileSync(new URL("../testdata/feature.fountain", import.meta.url), "utf8"));
const pages = paginate(feature).pages.length;

// The feature as a Word file: one paragraph per block, indented as printed.
const indents: Record<string, number> = { character: 3600, dialogue: 2160, parenthetical: 2880, transition: 8640 };
const docx = wordPackage(feature.blocks.map((b) => wordParagraph({ text: b.text, left: indents[b.type] })).join(""));

// The feature as RTF and as a Celtx page, repeated to 10 and 50 MiB. The RTF's paragraphs are
// long, so that 50 MiB stays within the lines a script may have.
const rtfBody = feature.blocks.map((b) => `\\pard\\li${indents[b.type] ?? 0} ${`${b.text.replace(/[\\{}]/g, "")} `.repeat(16)}\\'85\\u8212?\\par\n`).join("");
const celtxBody = feature.blocks.map((b) => `<p class="${b.type === "scene_heading" ? "sceneheading" : b.type === "dialogue" ? "dialog" : b.type}">${b.text.replace(/[<&]/g, "")}<br>&amp;</p>\n`).join("");
const sized = (head: string, body: string, tail: string, mib: number) => head + body.repeat(Math.ceil((mib * 1024 * 1024) / body.length)) + tail;
const rtf10 = sized("{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}\n", rtfBody, "}", 10);
const rtf50 = sized("{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}\n", rtfBody, "}", 50);
const celtx10 = sized("<html><body>", celtxBody, "</body></html>", 10);
const celtx50 = sized("<html><body>", celtxBody, "</body></html>", 50);

report(`readDocx, ${pages}-page feature`, medianMs(() => readDocx(docx), 15, 3), 300);
const r10 = medianMs(() => readRtf(rtf10), 3, 1);
const r50 = medianMs(() => readRtf(rtf50), 3, 1);
report("readRtf, 10 MiB", r10, 6 * r10);
report(`readRtf, 50 MiB (${(r50 / r10).toFixed(2)} times 10 MiB, target within 6)`, r50, 6 * r10);
const c10 = medianMs(() => readCeltx(celtx10), 3, 1);
const c50 = medianMs(() => readCeltx(celtx50), 3, 1);
report("readCeltx, 10 MiB", c10, 6 * c10);
report(`readCeltx, 50 MiB (${(c50 / c10).toFixed(2)} times 10 MiB, target within 6)`, c50, 6 * c10);

describe("reading other programs' scripts", () => {
  bench(`readDocx ${pages} pages (target under 300 ms)`, () => {
    readDocx(docx);
  }, { iterations: 10, time: 0 });
  bench("readRtf 50 MiB", () => {
    readRtf(rtf50);
  }, { iterations: 2, time: 0 });
  bench("readCeltx 50 MiB", () => {
    readCeltx(celtx50);
  }, { iterations: 2, time: 0 });
});
