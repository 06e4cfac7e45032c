// The script as a PDF: the page grid of its pagination drawn with the standard fonts.
import {
  getFormat,
  paginate,
  revisionColor,
  styleRuns,
  type Block,
  type Page,
  type PageLine,
  type Pagination,
  type ScriptDocument,
  type StyleRun,
} from "../model";
import { num, pdfString, StandardFontPdf, textUnits, unprintableCount, winAnsiText, type StandardFont } from "./pdfWriter";

/**
 * The text composed (NFC, so "e" and a combining accent are one "é"), with every character outside
 * `printable` (code points) as one "?" each.
 */
export function printableText(text: string, printable: ReadonlySet<number>): string {
  let out = "";
  let clean = true;
  const composed = text.normalize("NFC");
  if (composed !== text) {
    text = composed;
    clean = false;
  }
  for (const ch of text) {
    if (printable.has(ch.codePointAt(0) as number)) out += ch;
    else {
      out += "?";
      clean = false;
    }
  }
  return clean ? text : out;
}

/** A script's PDF, with the number of characters its fonts could not print (each printed as "?"). */
export interface ScriptPdfReport {
  bytes: Uint8Array;
  unprintable: number;
  /** The family of the fonts it is printed in: "Courier" or "Times". */
  fontName: string;
}

export interface ScriptPdfOptions {
  /** The document's pagination, when the caller has one. */
  pagination?: Pagination;
  /** "revised": only the pages of the current revision; anything else prints every page. */
  pages?: string;
  /** Sides: the chosen scenes' pages, everything else crossed out, with a header on every page. */
  sides?: { sceneIds: readonly string[]; header: string };
  /** false: no title page. */
  titlePage?: boolean;
  /** Fill each revised page with its revision's colour. */
  tint?: boolean;
  /** A text printed diagonally across every page. */
  watermark?: string;
  /** The moment stamped as the file's creation and change date. */
  now?: Date;
}

export const noRevisedPages = "No pages in this revision.";
const maker = "Framewick Studio";

// Grey levels: the sides mask is drawn in 45% ink, the watermark in 60% ink.
const maskGrey = "0.55";
const watermarkGrey = "0.4";

interface Fonts {
  regular: StandardFont;
  bold: StandardFont;
  italic: StandardFont;
  boldItalic: StandardFont;
}

function standardFonts(pdf: StandardFontPdf, times: boolean): Fonts {
  const names = times
    ? ["Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"]
    : ["Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"];
  const [regular, bold, italic, boldItalic] = names.map((name) => pdf.font(name));
  return { regular, bold, italic, boldItalic };
}

/**
 * Draws one page in inches from the paper's top left corner, as content stream operators.
 * Texts given to it are already in WinAnsi bytes (`winAnsiText`).
 */
class Sheet {
  /** Characters drawn as "?" so far. */
  unprintable = 0;
  private ops: string[] = [];
  private current: StandardFont | undefined;
  private inText = false;
  // The start of the last text line in points, rounded as written: each line moves from it.
  private lineX = 0;
  private lineY = 0;

  constructor(
    readonly pdf: StandardFontPdf,
    readonly fonts: Fonts,
    readonly size: number,
    readonly widthIn: number,
    readonly heightIn: number,
  ) {}

  baseline(y: number): number {
    return (this.heightIn - y) * 72 - 0.8 * this.size;
  }

  /** A text to draw in WinAnsi bytes; what does not print is counted. */
  shown(text: string): string {
    this.unprintable += unprintableCount(text);
    return winAnsiText(text);
  }

  /** The width in inches of WinAnsi text. */
  width(bytes: string, font: StandardFont = this.fonts.regular): number {
    return (textUnits(bytes, font) * this.size) / 1000 / 72;
  }

  /** Draws WinAnsi text starting at x inches. */
  text(bytes: string, x: number, y: number, font: StandardFont = this.fonts.regular): void {
    if (bytes === "") return;
    if (!this.inText) {
      this.ops.push("BT");
      this.inText = true;
      this.current = undefined;
      this.lineX = 0;
      this.lineY = 0;
    }
    if (this.current !== font) {
      this.pdf.use(font);
      this.ops.push(`/${font.key} ${num(this.size)} Tf`);
      this.current = font;
    }
    const px = Math.round(x * 72000) / 1000;
    const py = Math.round(this.baseline(y) * 1000) / 1000;
    this.ops.push(`${num(px - this.lineX)} ${num(py - this.lineY)} Td ${pdfString(bytes)} Tj`);
    this.lineX = px;
    this.lineY = py;
  }

  /** Operators outside a text object. */
  graphics(ops: string): void {
    if (this.inText) {
      this.ops.push("ET");
      this.inText = false;
    }
    this.ops.push(ops);
  }

  /** Text ending at x inches. */
  rightText(text: string, right: number, y: number, font: StandardFont = this.fonts.regular): void {
    const shown = this.shown(text);
    this.text(shown, right - this.width(shown, font), y, font);
  }

  /** Text centred on the paper. */
  centredText(text: string, y: number, font: StandardFont = this.fonts.regular): void {
    const shown = this.shown(text);
    this.text(shown, (this.widthIn - this.width(shown, font)) / 2, y, font);
  }

  underline(x: number, width: number, y: number): void {
    const at = num((this.heightIn - y) * 72 - 0.95 * this.size);
    this.graphics(`0.6 w 0 G ${num(x * 72)} ${at} m ${num((x + width) * 72)} ${at} l S`);
  }

  /** A filled rectangle in the given colour operator ("r g b rg"). */
  rect(x: number, top: number, width: number, height: number, fill: string): void {
    this.graphics(`q ${fill} ${num(x * 72)} ${num((this.heightIn - top - height) * 72)} ${num(width * 72)} ${num(height * 72)} re f Q`);
  }

  /** Ends the page and hands it to the writer. */
  finish(): void {
    if (this.inText) this.ops.push("ET");
    this.inText = false;
    this.pdf.addPage(this.widthIn * 72, this.heightIn * 72, this.ops.join("\n"));
    this.ops = [];
  }
}

function colourOf(hex: string): string {
  const n = parseInt(hex.replace("#", ""), 16);
  return `${num(((n >> 16) & 255) / 255)} ${num(((n >> 8) & 255) / 255)} ${num((n & 255) / 255)} rg`;
}

function fontOf(fonts: Fonts, bold: boolean, italic: boolean): StandardFont {
  if (bold && italic) return fonts.boldItalic;
  if (bold) return fonts.bold;
  if (italic) return fonts.italic;
  return fonts.regular;
}

/** The runs of a styled line, each combining mark kept in the run of the letter it goes on. */
function composedRuns(text: string, styles: PageLine["styles"]): StyleRun[] {
  const runs = styleRuns(text, styles);
  for (let k = 1; k < runs.length; k++) {
    const marks = /^\p{M}+/u.exec(runs[k].text)?.[0];
    if (!marks) continue;
    runs[k - 1] = { ...runs[k - 1], text: runs[k - 1].text + marks };
    runs[k] = { ...runs[k], text: runs[k].text.slice(marks.length) };
  }
  return runs;
}

function drawLine(sheet: Sheet, line: PageLine, y: number): void {
  if (line.kind === "blank" || line.text === "") return;
  const { fonts } = sheet;
  const styled = line.styles !== undefined && line.styles.length > 0;
  const shown = styled ? winAnsiText(line.text) : sheet.shown(line.text);
  const textWidth = sheet.width(shown);
  let x = line.left;
  if (line.align === "right") x = line.left + line.width - textWidth;
  else if (line.align === "center") x = line.left + (line.width - textWidth) / 2;
  if (!styled) {
    sheet.text(shown, x, y);
  } else {
    let at = x;
    for (const run of composedRuns(line.text, line.styles)) {
      const font = fontOf(fonts, run.bold, run.italic);
      const piece = sheet.shown(run.text);
      const width = sheet.width(piece, font);
      sheet.text(piece, at, y, font);
      if (run.underline && !line.underline) sheet.underline(at, width, y);
      at += width;
    }
  }
  if (line.underline) sheet.underline(x, textWidth, y);
}

function drawScriptPage(sheet: Sheet, page: Page, blocks: ReadonlyMap<string, Block>, marginTop: number, lineHeight: number, tint: boolean): void {
  if (tint && page.revision) sheet.rect(0, 0, sheet.widthIn, sheet.heightIn, colourOf(revisionColor(page.revision).hex));
  if (page.label !== "") sheet.rightText(page.label, sheet.widthIn - 1, 0.5);
  if (page.revisionHeader) sheet.text(winAnsiText(page.revisionHeader), 1.5, 0.5);
  const lines = page.lines;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const y = marginTop + i * lineHeight;
    drawLine(sheet, line, y);
    if (line.right) drawLine(sheet, line.right, y);
    if (line.revision || line.right?.revision) sheet.text("*", sheet.widthIn - 0.75, y);
    if (line.kind !== "scene_heading" || line.blockId === undefined) continue;
    const block = blocks.get(line.blockId);
    if (block?.sceneNumber && lines[i - 1]?.blockId !== line.blockId) {
      const number = sheet.shown(block.sceneNumber);
      sheet.text(number, line.left - 0.75, y);
      sheet.text(number, sheet.widthIn - 1.1, y);
    }
  }
}

/** Which lines of a page belong to the chosen scenes; a line without a block takes the flag above it. */
function flagLines(page: Page, sceneOf: ReadonlyMap<string, string>, chosen: ReadonlySet<string>): boolean[] {
  let flag = false;
  return page.lines.map((line) => {
    const id = line.blockId ?? line.right?.blockId;
    if (id !== undefined) {
      const scene = sceneOf.get(id);
      flag = scene !== undefined && chosen.has(scene);
    }
    return flag;
  });
}

function drawSidesMask(sheet: Sheet, flags: readonly boolean[], top: number, lineHeight: number): void {
  const left = num(1.4 * 72);
  const right = num((sheet.widthIn - 0.9) * 72);
  const width = num((sheet.widthIn - 0.9 - 1.4) * 72);
  const H = sheet.heightIn;
  const state = sheet.pdf.fillOpacity(0.55);
  let i = 0;
  while (i < flags.length) {
    if (flags[i]) {
      i++;
      continue;
    }
    let j = i;
    while (j + 1 < flags.length && !flags[j + 1]) j++;
    const y0 = num((H - (top + i * lineHeight)) * 72);
    const y1 = num((H - (top + (j + 1) * lineHeight)) * 72);
    const height = num((j + 1 - i) * lineHeight * 72);
    sheet.graphics(
      `q /${state} gs 1 g ${maskGrey} G 0.8 w ${left} ${y1} ${width} ${height} re B Q\n` +
        `q ${maskGrey} G 0.8 w ${left} ${y0} m ${right} ${y1} l S ${left} ${y1} m ${right} ${y0} l S Q`,
    );
    i = j + 1;
  }
}

function drawWatermark(sheet: Sheet, text: string): void {
  const shown = winAnsiText(text);
  const size = 48;
  const width = (textUnits(shown, sheet.fonts.bold) * size) / 1000;
  const angle = Math.atan(sheet.heightIn / sheet.widthIn);
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const x = (sheet.widthIn * 72) / 2 - (width / 2) * cos;
  const y = (sheet.heightIn * 72) / 2 - (width / 2) * sin;
  const state = sheet.pdf.fillOpacity(0.25);
  sheet.pdf.use(sheet.fonts.bold);
  sheet.graphics(
    `q /${state} gs ${watermarkGrey} g BT /${sheet.fonts.bold.key} ${size} Tf ${num(cos)} ${num(sin)} ${num(-sin)} ${num(cos)} ${num(x)} ${num(y)} Tm ${pdfString(shown)} Tj ET Q`,
  );
}

function drawTitlePage(sheet: Sheet, doc: ScriptDocument, lineHeight: number): void {
  const tp = doc.titlePage;
  const { fonts } = sheet;
  // A value of several lines prints each on its own line, one line apart; returns the next line's y.
  const centred = (value: string, at: number, font: StandardFont = fonts.regular): number => {
    for (const line of value.split("\n")) {
      sheet.centredText(line, at, font);
      at += lineHeight;
    }
    return at;
  };
  let y = centred((tp.title ?? "").toUpperCase(), 0.35 * sheet.heightIn, fonts.bold) - lineHeight;
  y += 4 * lineHeight;
  const authors = tp.authors ?? [];
  if (tp.credit || authors.length > 0) {
    y = centred(tp.credit || "Written by", y) - lineHeight;
    y += 2 * lineHeight;
    for (const author of authors) y = centred(author, y);
  }
  if (tp.source) {
    y += lineHeight;
    y = centred(tp.source, y);
  }
  const spot = doc.spot;
  if (doc.format === "commercial" && spot) {
    y += 2 * lineHeight;
    const lines = [
      spot.client ? `Client: ${spot.client}` : undefined,
      spot.product ? `Product: ${spot.product}` : undefined,
      `Length: :${spot.length}`,
      spot.adCode ? `Ad-ID: ${spot.adCode}` : undefined,
      spot.version ? `Version: ${spot.version}` : undefined,
    ];
    for (const line of lines) {
      if (line === undefined) continue;
      sheet.centredText(line, y);
      y += lineHeight;
    }
  }
  const footLast = sheet.heightIn - 1 - lineHeight;
  const left = tp.contact ? tp.contact.split("\n") : [];
  if (tp.draftDate) left.push("", tp.draftDate);
  left.forEach((line, k) => {
    sheet.text(sheet.shown(line), 1.5, footLast - (left.length - 1 - k) * lineHeight);
  });
  const right = tp.extra?.Copyright ? tp.extra.Copyright.split("\n") : [];
  right.forEach((line, k) => {
    sheet.rightText(line, sheet.widthIn - 1, footLast - (right.length - 1 - k) * lineHeight);
  });
}

/** The scene (heading id) of every block: the last heading at or before it. */
function scenesOfBlocks(doc: ScriptDocument): Map<string, string> {
  const map = new Map<string, string>();
  let scene: string | undefined;
  for (const block of doc.blocks) {
    if (block.type === "scene_heading") scene = block.id;
    if (scene !== undefined) map.set(block.id, scene);
  }
  return map;
}

/**
 * The PDF made page by page: the generator pauses after the set-up and after each page and
 * returns the file's bytes with what did not print. Every export runs through it, whole or in slices.
 */
export function* scriptPdfSteps(doc: ScriptDocument, options: ScriptPdfOptions = {}): Generator<void, ScriptPdfReport, void> {
  const format = getFormat(doc.format);
  if (!format) throw new Error(`Unknown script format ${doc.format}`);
  const pagination = options.pagination ?? paginate(doc);
  const authors = doc.titlePage.authors ?? [];
  // The file's information holds one line: a value of several lines is joined with spaces.
  const oneLine = (text: string) => text.replace(/\s*\n\s*/g, " ");
  const pdf = new StandardFontPdf({
    title: oneLine(doc.titlePage.title || "Untitled"),
    author: authors.length > 0 ? oneLine(authors.join(", ")) : undefined,
    creator: maker,
    producer: maker,
    date: options.now ?? new Date(),
  });

  const times = format.page.font.toLowerCase().includes("times");
  const fonts = standardFonts(pdf, times);
  const { widthIn, heightIn, fontSizePt, marginTop } = format.page;
  const lineHeight = 1 / format.page.linesPerInch;
  const sheet = new Sheet(pdf, fonts, fontSizePt, widthIn, heightIn);

  const revised = options.pages === "revised";
  const current = doc.revisions?.[doc.revisions.length - 1];
  let pages = pagination.pages;
  if (revised) pages = current ? pages.filter((p) => p.revision === current.color) : [];

  let flags: Map<Page, boolean[]> | undefined;
  if (options.sides) {
    const sceneOf = scenesOfBlocks(doc);
    const chosen = new Set(options.sides.sceneIds);
    flags = new Map();
    for (const page of pages) flags.set(page, flagLines(page, sceneOf, chosen));
    const kept = flags;
    pages = pages.filter((p) => (kept.get(p) as boolean[]).some(Boolean));
  }

  const wantsTitle = options.titlePage !== false && !revised && !options.sides;
  const hasTitle = Boolean(doc.titlePage.title) || (doc.format === "commercial" && Boolean(doc.spot?.client));
  if (wantsTitle && hasTitle) {
    drawTitlePage(sheet, doc, lineHeight);
    sheet.finish();
  }
  const blocks = new Map(doc.blocks.map((b) => [b.id, b]));
  // The watermark and the sides header print on every page but are counted once.
  let repeated = 0;
  if (options.watermark && pages.length > 0) repeated += unprintableCount(options.watermark);
  if (options.sides && pages.length > 0) repeated += unprintableCount(options.sides.header);
  yield;

  for (const page of pages) {
    drawScriptPage(sheet, page, blocks, marginTop, lineHeight, options.tint === true);
    if (options.sides && flags) {
      drawSidesMask(sheet, flags.get(page) as boolean[], marginTop, lineHeight);
      sheet.text(winAnsiText(options.sides.header), 1.5, page.revisionHeader ? 0.3 : 0.5, fonts.bold);
    }
    if (options.watermark) drawWatermark(sheet, options.watermark);
    sheet.finish();
    yield;
  }
  if (pdf.pageCount === 0) {
    sheet.text(winAnsiText(noRevisedPages), 1.5, marginTop);
    sheet.finish();
  }
  return { bytes: pdf.finish(), unprintable: sheet.unprintable + repeated, fontName: times ? "Times" : "Courier" };
}

/** The bytes of the script's PDF. */
export async function exportScriptPdf(doc: ScriptDocument, options: ScriptPdfOptions = {}): Promise<Uint8Array> {
  return runToEnd(scriptPdfSteps(doc, options)).bytes;
}

/** The script's PDF with the count of the characters that print as "?". */
export async function exportScriptPdfReport(doc: ScriptDocument, options: ScriptPdfOptions = {}): Promise<ScriptPdfReport> {
  return runToEnd(scriptPdfSteps(doc, options));
}

function runToEnd<T>(steps: Generator<void, T, void>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

export interface Slicing {
  /** Work time after which the export pauses, once the page in hand is done (8 ms by default). */
  sliceMs?: number;
  /** The clock, in milliseconds. */
  clock?: () => number;
  /** Hands the thread back to the page; a zero timeout by default. */
  pause?: () => Promise<void>;
}

const nextTask = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * The same bytes as `exportScriptPdf`, made a few pages at a time with a pause between slices,
 * for exports that run while the writer types (timed backups). Pass the pagination the page
 * already has, or the first slice paginates the whole script.
 */
export async function exportScriptPdfInSlices(doc: ScriptDocument, options: ScriptPdfOptions = {}, slicing: Slicing = {}): Promise<Uint8Array> {
  const sliceMs = slicing.sliceMs ?? 8;
  const clock = slicing.clock ?? (() => performance.now());
  const pause = slicing.pause ?? nextTask;
  const steps = scriptPdfSteps(doc, options);
  let started = clock();
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value.bytes;
    if (clock() - started >= sliceMs) {
      await pause();
      started = clock();
    }
  }
}
