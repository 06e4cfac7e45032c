// Seeded mutations of small files of every format the import reads: each either reads or fails
// with its reader's own error, soon, and never with a TypeError or RangeError.
import { describe, expect, it } from "vitest";
import { strToU8, unzipSync, zipSync } from "fflate";
import { DocumentError, makeBlock, makeDocument } from "../model";
import { readAvPdf } from "./avPdf";
import { FdxError, writeFdx } from "./fdx";
import { ImportError } from "./importError";
import { importScript } from "./importScript";
import { classifyLines } from "./layoutLines";
import { pdfTextLines, type PdfPage } from "./pdfLines";
import { wordPackage, wordParagraph, wordTable } from "./wordFixtures";
import { XmlError } from "./xml";
import { cpuMs, seededRandom } from "./hostileFixtures";


const source = makeDocument("feature", [
  makeBlock("scene_heading", "INT. KITCHEN - NIGHT", { sceneNumber: "12A" }),
  makeBlock("action", "Rain on the glass."),
  makeBlock("character", "ANN", { extension: "V.O." }),
  makeBlock("parenthetical", "(quietly)"),
  makeBlock("dialogue", "It's late."),
  makeBlock("transition", "CUT TO:"),
]);

const fountain =
  "Title: Rain\nAuthor: Ann Lee\n\nINT. KITCHEN - NIGHT #12A#\n\nRain on the *glass*.\n\nANN (V.O.) ^\n(quietly)\nIt's late.\n\n> CUT TO:\n\n[[a note]]\n/* gone */\n";
const laidOut = [
  "INT. KITCHEN - NIGHT",
  "",
  "Rain on the glass.",
  "",
  `${" ".repeat(25)}ANN`,
  `${" ".repeat(20)}(quietly)`,
  `${" ".repeat(15)}It's late.`,
  "",
  `${" ".repeat(60)}CUT TO:`,
].join("\n");
const rtf =
  "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}{\\*\\generator x;}\\pard 12 INT. KITCHEN - NIGHT 12\\par\\pard Rain\\'85\\u8212?\\par" +
  "\\pard\\li3600 ANN\\par\\pard\\li2880 (quietly)\\par\\pard\\li2160\\fi-720 It's late.\\line Go.\\par\\pard\\qr CUT TO:\\par}";
const osf =
  '<?xml version="1.0"?><document type="Open Screenplay Format" version="30"><titlepage><para><text>Rain</text></para><para><text>by</text></para><para><text>Ann</text></para></titlepage>' +
  '<paragraphs><para><style baseStyleName="Scene Heading" number="12"/><text>INT. KITCHEN</text></para><para><style basestyle="Action"/><text>Rain &amp; wind.</text></para>' +
  '<para><style base="Character"/><text>ANN (V.O.)</text></para><para><style name="Dialogue"/><text>Late.</text></para></paragraphs></document>';
const celtx =
  '<html><body><p class="sceneheading">INT. KITCHEN</p><p class=action>Rain &amp; <b>wind</b>.<br>More.</p><p class=\'character\'>ANN (V.O.)</p><p class="dialog">Late.</p></body></html>';
const word = wordPackage(
  [
    wordParagraph({ text: "Rain" , align: "center" }),
    wordParagraph({ text: "INT. KITCHEN - NIGHT", style: "SceneHeading" }),
    wordParagraph({ text: "Rain on the glass." }),
    wordParagraph({ text: "ANN", left: 3600 }),
    wordParagraph({ text: "It's late.", left: 2160, tabs: 1 }),
  ].join(""),
  [{ id: "SceneHeading", name: "Scene Heading", basedOn: "Normal" }, { id: "Normal", name: "Normal", left: 0 }],
);
const spotWord = wordPackage(wordParagraph({ text: "Spot :30" }) + wordTable([["TIME", "VIDEO", "AUDIO"], ["0:00 - 0:05", "A car.", "VO: Go."]]));

const files: [string, Uint8Array][] = [
  ["a.fountain", strToU8(fountain)],
  ["a.txt", strToU8(laidOut)],
  ["a.fdx", strToU8(writeFdx(source))],
  ["a.rtf", strToU8(rtf)],
  ["a.osf", strToU8(osf)],
  ["a.html", strToU8(celtx)],
  ["a.docx", word],
  ["spot.docx", spotWord],
  ["a.fadein", zipSync({ "document.xml": strToU8(osf) })],
  ["a.celtx", zipSync({ "project.rdf": strToU8("<rdf/>"), "script-1.html": strToU8(celtx) })],
  ["a.highland", zipSync({ "__MACOSX/a.fountain": strToU8("x"), "text.fountain": strToU8(fountain) })],
];

const spans = ["{", "}", "<w:p>", "</w:p>", "<para>", "<![CDATA[", "<!x", "&#x", "\\u", "\\'", "#", "*", "(", "\n\n", "PK", "\u0000"];
const runs = [" ", "\u3000", "\u00a0", "\t", "\n", "  \n", "{", "<a>", "\\par ", "*"];

/** One mutation of some bytes: flips, a cut, a span duplicated or removed, a run or a nesting inserted. */
function mutate(bytes: Uint8Array, next: () => number): Uint8Array {
  const at = () => Math.floor(next() * (bytes.length + 1));
  const choice = Math.floor(next() * 6);
  if (choice === 0) {
    const out = bytes.slice();
    const flips = 1 + Math.floor(next() * 8);
    for (let k = 0; k < flips && out.length > 0; k++) out[Math.floor(next() * out.length)] ^= 1 << Math.floor(next() * 8);
    return out;
  }
  if (choice === 1) return bytes.slice(0, at());
  const from = at();
  const to = Math.min(bytes.length, from + Math.floor(next() * 64));
  const insert = (piece: Uint8Array) => {
    const out = new Uint8Array(bytes.length + piece.length);
    out.set(bytes.subarray(0, from));
    out.set(piece, from);
    out.set(bytes.subarray(from), from + piece.length);
    return out;
  };
  if (choice === 2) return insert(bytes.slice(from, to).length > 0 ? bytes.slice(from, to) : strToU8(spans[Math.floor(next() * spans.length)]));
  if (choice === 3) return Uint8Array.of(...bytes.subarray(0, from), ...bytes.subarray(to));
  const piece = runs[Math.floor(next() * runs.length)];
  const count = choice === 4 ? 1 + Math.floor(next() * 20_000) : 1 + Math.floor(next() * 200);
  return insert(strToU8(piece.repeat(count)));
}

/** A package with one entry mutated, so the reader inside is reached, not only the unpacking. */
function mutateInside(bytes: Uint8Array, next: () => number): Uint8Array {
  const entries = unzipSync(bytes);
  const names = Object.keys(entries);
  const name = names[Math.floor(next() * names.length)];
  return zipSync({ ...entries, [name]: mutate(entries[name], next) });
}

const readersOwn = (e: unknown): boolean =>
  e instanceof ImportError || e instanceof FdxError || e instanceof DocumentError || e instanceof XmlError;

/** Imports a file, failing the test on any other error or on a read that takes far too long (in processor time). */
async function importsOrExplains(name: string, bytes: Uint8Array, label: string): Promise<void> {
  const start = cpuMs();
  try {
    await importScript(name, bytes);
  } catch (error) {
    if (!readersOwn(error)) throw new Error(`${label}: ${String(error)}`);
    expect((error as Error).message, label).toMatch(/\S/);
  }
  const ms = cpuMs() - start;
  if (ms > 10_000) throw new Error(`${label}: took ${Math.round(ms)} ms`);
}

// More rounds for a longer hunt: FUZZ_ROUNDS=5000 npx vitest run frontend/formats/readers.fuzz.test.ts
const rounds = Number(process.env.FUZZ_ROUNDS ?? 60);

describe("readers under mutated files", () => {
  it.each(files)("%s reads or fails with its reader's own error", async (name, bytes) => {
    await importsOrExplains(name, bytes, `${name} as written`);
    const next = seededRandom([...name].reduce((h, c) => Math.imul(h, 31) + c.charCodeAt(0), 7));
    const zipped = bytes[0] === 0x50 && bytes[1] === 0x4b;
    for (let round = 0; round < rounds; round++) {
      const damaged = zipped && round % 2 === 0 ? mutateInside(bytes, next) : mutate(bytes, next);
      await importsOrExplains(name, damaged, `${name} round ${round}`);
    }
  });

  it("reads mutated PDF pages into lines and a document without failing", () => {
    const next = seededRandom(5104);
    const item = (str: string, x: number, y: number) => ({ str, x, y, width: str.length * 7.2, height: 12 });
    const page = (): PdfPage => ({
      width: 612,
      height: 792,
      items: [item("INT. KITCHEN - NIGHT", 108, 700), item("Rain on the glass.", 108, 676), item("ANN", 266, 652), item("It's late.", 180, 640), item("CUT TO:", 480, 616)],
    });
    for (let round = 0; round < rounds * 4; round++) {
      const pages = Array.from({ length: 1 + Math.floor(next() * 4) }, page);
      for (const p of pages) {
        for (const it of p.items) {
          const roll = next();
          if (roll < 0.2) it.str = `${it.str}${runs[Math.floor(next() * runs.length)].repeat(Math.floor(next() * 5000))}x`;
          else if (roll < 0.3) it.x = [Number.NaN, -1e9, 1e9, 0][Math.floor(next() * 4)];
          else if (roll < 0.4) it.y += (next() - 0.5) * 10;
          else if (roll < 0.5) it.str = "";
        }
        if (next() < 0.3) p.items.push(...Array.from({ length: 50 }, (_, k) => item("(MORE)", 266, 100 + k)));
      }
      const start = cpuMs();
      const lines = pdfTextLines(pages);
      readAvPdf(lines, "spot.pdf");
      classifyLines(lines);
      expect(cpuMs() - start, `round ${round}`).toBeLessThan(10_000);
    }
  });
});
