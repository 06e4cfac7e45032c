// Printed script pages built by tests, and how far a script read back from print agrees with its source.
import { PDFDocument, StandardFonts } from "pdf-lib";
import type { Block } from "../model";

/** One printed row: its text and where it stands, in inches from the left edge or centred. */
export interface PrintedRow {
  text: string;
  at: number | "centre" | "page centre" | "right";
  /** Blank rows above it. */
  gap?: number;
  /** A scene number printed in both margins. */
  number?: string;
}

const pageWidth = 612;
const pageHeight = 792;
const size = 12;
const charWidth = 7.2;

/** A letter-size PDF in 12-point Courier, six rows to the inch from an inch below the top. */
export async function printedPdf(pages: readonly PrintedRow[][]): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Courier);
  for (const rows of pages) {
    const page = pdf.addPage([pageWidth, pageHeight]);
    let y = pageHeight - 72;
    for (const row of rows) {
      y -= size * (row.gap ?? 0);
      const width = row.text.length * charWidth;
      const x =
        row.at === "centre" ? (108 + pageWidth - 72 - width) / 2 : row.at === "page centre" ? (pageWidth - width) / 2 : row.at === "right" ? pageWidth - 72 - width : row.at * 72;
      page.drawText(row.text, { x, y, size, font });
      if (row.number !== undefined) {
        page.drawText(row.number, { x: 54, y, size, font });
        page.drawText(row.number, { x: pageWidth - 79.2, y, size, font });
      }
      y -= size;
    }
  }
  return pdf.save();
}

/** The blocks that print, in order. */
export const printedBlocks = (blocks: readonly Block[]): Block[] =>
  blocks.filter((b) => b.text.trim() !== "" && !["section", "synopsis", "note", "page_break"].includes(b.type));

const norm = (text: string): string => text.toUpperCase().replace(/\s+/g, " ").trim();
const wordsOf = (blocks: readonly Block[]): string[] =>
  blocks.flatMap((b) => norm(b.type === "character" && b.extension ? `${b.text} (${b.extension})` : b.text).split(" "));

export interface Agreement {
  /** Source blocks found in the read-back with the same text and type, as a share of all. */
  types: number;
  /** Source words found in order in the read-back, as a share of all. */
  words: number;
  /** Words read back that the source has not, in order. */
  extraWords: number;
  /** What differs, one line each. */
  differ: string[];
}

/** How a script read back from print agrees with its source, block by block and word by word. */
export function agreement(source: readonly Block[], read: readonly Block[]): Agreement {
  const wanted = printedBlocks(source);
  const got = printedBlocks(read);
  // Blocks matched by text in order; a miss moves on without losing the place.
  let at = 0;
  let same = 0;
  const differ: string[] = [];
  for (const block of wanted) {
    const k = got.findIndex((b, i) => i >= at && i < at + 6 && norm(b.text) === norm(block.text));
    if (k < 0) {
      differ.push(`missing ${block.type} ${block.text.slice(0, 30)}`);
      continue;
    }
    at = k + 1;
    if (got[k].type === block.type) same++;
    else differ.push(`${block.type} read as ${got[k].type}: ${block.text.slice(0, 30)}`);
  }
  const mine = wordsOf(wanted);
  const theirs = wordsOf(got);
  let found = 0;
  let j = 0;
  for (const word of mine) {
    const k = theirs.indexOf(word, j);
    if (k >= 0 && k < j + 40) {
      found++;
      if (k > j) differ.push(`extra words before ${word}: ${theirs.slice(j, k).join(" ")}`);
      j = k + 1;
    } else differ.push(`missing word ${word}`);
  }
  return { types: same / wanted.length, words: found / mine.length, extraWords: theirs.length - found, differ };
}
