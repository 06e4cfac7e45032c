// The script as a PDF: the page grid of its pagination drawn with the standard fonts.
import { degrees, grayscale, PDFDocument, rgb, StandardFonts, type PDFFont, type PDFPage, type RGB } from "pdf-lib";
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
} from "../model";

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
const maskGrey = grayscale(0.55);
const watermarkGrey = grayscale(0.4);

interface Fonts {
  regular: PDFFont;
  bold: PDFFont;
  italic: PDFFont;
  boldItalic: PDFFont;
  /** The code points the regular font can print. */
  printable: ReadonlySet<number>;
}

/** Text with every character the fonts cannot print as one "?" (a surrogate pair is one character). */
export function printableText(text: string, printable: ReadonlySet<number>): string {
  let out = "";
  let clean = true;
  for (const ch of text) {
    if (printable.has(ch.codePointAt(0) as number)) out += ch;
    else {
      out += "?";
      clean = false;
    }
  }
  return clean ? text : out;
}

function embedFonts(pdf: PDFDocument, times: boolean): Fonts {
  const names = times
    ? [StandardFonts.TimesRoman, StandardFonts.TimesRomanBold, StandardFonts.TimesRomanItalic, StandardFonts.TimesRomanBoldItalic]
    : [StandardFonts.Courier, StandardFonts.CourierBold, StandardFonts.CourierOblique, StandardFonts.CourierBoldOblique];
  const [regular, bold, italic, boldItalic] = names.map((name) => pdf.embedStandardFont(name));
  return { regular, bold, italic, boldItalic, printable: new Set(regular.getCharacterSet()) };
}

/** Draws on one page in inches from the paper's top left corner. */
class Sheet {
  constructor(
    readonly page: PDFPage,
    readonly fonts: Fonts,
    readonly size: number,
    readonly widthIn: number,
    readonly heightIn: number,
  ) {}

  baseline(y: number): number {
    return (this.heightIn - y) * 72 - 0.8 * this.size;
  }

  width(text: string, font: PDFFont = this.fonts.regular): number {
    return font.widthOfTextAtSize(text, this.size) / 72;
  }

  /** Draws text that is already printable, starting at x inches. */
  text(text: string, x: number, y: number, font: PDFFont = this.fonts.regular): void {
    if (text === "") return;
    this.page.drawText(text, { x: x * 72, y: this.baseline(y), size: this.size, font, color: rgb(0, 0, 0) });
  }

  /** Printable text ending at x inches. */
  rightText(text: string, right: number, y: number, font: PDFFont = this.fonts.regular): void {
    const shown = printableText(text, this.fonts.printable);
    this.text(shown, right - this.width(shown, font), y, font);
  }

  /** Printable text centred on the paper. */
  centredText(text: string, y: number, font: PDFFont = this.fonts.regular): void {
    const shown = printableText(text, this.fonts.printable);
    this.text(shown, (this.widthIn - this.width(shown, font)) / 2, y, font);
  }

  underline(x: number, width: number, y: number): void {
    const at = (this.heightIn - y) * 72 - 0.95 * this.size;
    this.page.drawLine({ start: { x: x * 72, y: at }, end: { x: (x + width) * 72, y: at }, thickness: 0.6, color: rgb(0, 0, 0) });
  }

  rect(x: number, top: number, width: number, height: number, fill: RGB, opacity = 1): void {
    this.page.drawRectangle({ x: x * 72, y: (this.heightIn - top - height) * 72, width: width * 72, height: height * 72, color: fill, opacity });
  }
}

function colourOf(hex: string): RGB {
  const n = parseInt(hex.replace("#", ""), 16);
  return rgb(((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255);
}

function fontOf(fonts: Fonts, bold: boolean, italic: boolean): PDFFont {
  if (bold && italic) return fonts.boldItalic;
  if (bold) return fonts.bold;
  if (italic) return fonts.italic;
  return fonts.regular;
}

function drawLine(sheet: Sheet, line: PageLine, y: number): void {
  if (line.kind === "blank" || line.text === "") return;
  const { fonts } = sheet;
  const shown = printableText(line.text, fonts.printable);
  const textWidth = sheet.width(shown);
  let x = line.left;
  if (line.align === "right") x = line.left + line.width - textWidth;
  else if (line.align === "center") x = line.left + (line.width - textWidth) / 2;
  if (!line.styles || line.styles.length === 0) {
    sheet.text(shown, x, y);
  } else {
    let at = x;
    for (const run of styleRuns(line.text, line.styles)) {
      const font = fontOf(fonts, run.bold, run.italic);
      const piece = printableText(run.text, fonts.printable);
      const width = sheet.width(piece, font);
      sheet.text(piece, at, y, font);
      if (run.underline && !line.underline) sheet.underline(at, width, y);
      at += width;
    }
  }
  if (line.underline) sheet.underline(x, textWidth, y);
}

function drawScriptPage(sheet: Sheet, page: Page, doc: ScriptDocument, blocks: ReadonlyMap<string, Block>, tint: boolean): void {
  const format = getFormat(doc.format);
  if (!format) return;
  const lineHeight = 1 / format.page.linesPerInch;
  if (tint && page.revision) sheet.rect(0, 0, sheet.widthIn, sheet.heightIn, colourOf(revisionColor(page.revision).hex));
  if (page.label !== "") sheet.rightText(page.label, sheet.widthIn - 1, 0.5);
  if (page.revisionHeader) sheet.text(printableText(page.revisionHeader, sheet.fonts.printable), 1.5, 0.5);
  page.lines.forEach((line, i) => {
    const y = format.page.marginTop + i * lineHeight;
    drawLine(sheet, line, y);
    if (line.right) drawLine(sheet, line.right, y);
    if (line.revision || line.right?.revision) sheet.text("*", sheet.widthIn - 0.75, y);
    const block = line.blockId === undefined ? undefined : blocks.get(line.blockId);
    const above = page.lines[i - 1];
    if (line.kind === "scene_heading" && block?.sceneNumber && above?.blockId !== line.blockId) {
      const number = printableText(block.sceneNumber, sheet.fonts.printable);
      sheet.text(number, line.left - 0.75, y);
      sheet.text(number, sheet.widthIn - 1.1, y);
    }
  });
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
  const left = 1.4;
  const right = sheet.widthIn - 0.9;
  let i = 0;
  while (i < flags.length) {
    if (flags[i]) {
      i++;
      continue;
    }
    let j = i;
    while (j + 1 < flags.length && !flags[j + 1]) j++;
    const y0 = top + i * lineHeight;
    const y1 = top + (j + 1) * lineHeight;
    const page = sheet.page;
    const H = sheet.heightIn;
    page.drawRectangle({
      x: left * 72,
      y: (H - y1) * 72,
      width: (right - left) * 72,
      height: (y1 - y0) * 72,
      color: rgb(1, 1, 1),
      opacity: 0.55,
      borderColor: maskGrey,
      borderWidth: 0.8,
    });
    page.drawLine({ start: { x: left * 72, y: (H - y0) * 72 }, end: { x: right * 72, y: (H - y1) * 72 }, thickness: 0.8, color: maskGrey });
    page.drawLine({ start: { x: left * 72, y: (H - y1) * 72 }, end: { x: right * 72, y: (H - y0) * 72 }, thickness: 0.8, color: maskGrey });
    i = j + 1;
  }
}

function drawWatermark(sheet: Sheet, text: string): void {
  const shown = printableText(text, sheet.fonts.printable);
  const size = 48;
  const width = sheet.fonts.bold.widthOfTextAtSize(shown, size);
  const angle = Math.atan(sheet.heightIn / sheet.widthIn);
  const midX = (sheet.widthIn * 72) / 2;
  const midY = (sheet.heightIn * 72) / 2;
  sheet.page.drawText(shown, {
    x: midX - (width / 2) * Math.cos(angle),
    y: midY - (width / 2) * Math.sin(angle),
    size,
    font: sheet.fonts.bold,
    color: watermarkGrey,
    opacity: 0.25,
    rotate: degrees((angle * 180) / Math.PI),
  });
}

function drawTitlePage(sheet: Sheet, doc: ScriptDocument, lineHeight: number): void {
  const tp = doc.titlePage;
  const { fonts } = sheet;
  let y = 0.35 * sheet.heightIn;
  sheet.centredText((tp.title ?? "").toUpperCase(), y, fonts.bold);
  y += 4 * lineHeight;
  const authors = tp.authors ?? [];
  if (tp.credit || authors.length > 0) {
    sheet.centredText(tp.credit || "Written by", y);
    y += 2 * lineHeight;
    for (const author of authors) {
      sheet.centredText(author, y);
      y += lineHeight;
    }
  }
  if (tp.source) {
    y += lineHeight;
    for (const line of tp.source.split("\n")) {
      sheet.centredText(line, y);
      y += lineHeight;
    }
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
    sheet.text(printableText(line, fonts.printable), 1.5, footLast - (left.length - 1 - k) * lineHeight);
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

/** The bytes of the script's PDF. */
export async function exportScriptPdf(doc: ScriptDocument, options: ScriptPdfOptions = {}): Promise<Uint8Array> {
  const format = getFormat(doc.format);
  if (!format) throw new Error(`Unknown script format ${doc.format}`);
  const pagination = options.pagination ?? paginate(doc);
  const pdf = await PDFDocument.create({ updateMetadata: false });
  const now = options.now ?? new Date();
  pdf.setTitle(doc.titlePage.title || "Untitled");
  pdf.setCreator(maker);
  pdf.setProducer(maker);
  if (doc.titlePage.authors && doc.titlePage.authors.length > 0) pdf.setAuthor(doc.titlePage.authors.join(", "));
  pdf.setCreationDate(now);
  pdf.setModificationDate(now);

  const fonts = embedFonts(pdf, format.page.font.toLowerCase().includes("times"));
  const { widthIn, heightIn, fontSizePt, marginTop } = format.page;
  const lineHeight = 1 / format.page.linesPerInch;
  const addSheet = (): Sheet => new Sheet(pdf.addPage([widthIn * 72, heightIn * 72]), fonts, fontSizePt, widthIn, heightIn);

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
  if (wantsTitle && hasTitle) drawTitlePage(addSheet(), doc, lineHeight);

  const blocks = new Map(doc.blocks.map((b) => [b.id, b]));
  for (const page of pages) {
    const sheet = addSheet();
    drawScriptPage(sheet, page, doc, blocks, options.tint === true);
    if (options.sides && flags) {
      drawSidesMask(sheet, flags.get(page) as boolean[], marginTop, lineHeight);
      const header = printableText(options.sides.header, fonts.printable);
      sheet.text(header, 1.5, page.revisionHeader ? 0.3 : 0.5, fonts.bold);
    }
    if (options.watermark) drawWatermark(sheet, options.watermark);
  }
  if (pdf.getPageCount() === 0) addSheet().text(noRevisedPages, 1.5, marginTop);
  return pdf.save();
}
