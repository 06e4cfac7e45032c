// The layout the production PDFs share: Helvetica pages, text that the font can
// show, greedy wrapping with a word-width cache, section headings and page breaks.
import { PDFDocument, rgb, StandardFonts, type PDFFont, type PDFPage, type RGB } from "pdf-lib";
import { printableText } from "../../formats/scriptPdf";

export const letter: [number, number] = [612, 792];
export const letterLandscape: [number, number] = [792, 612];
export const maker = "Framewick Studio";

export const ink = rgb(0.12, 0.12, 0.12);
export const gray = (level: number): RGB => rgb(level, level, level);

export interface TextStyle {
  size: number;
  bold?: boolean;
  color?: RGB;
}

/** The production document being written: its fonts and the cleaning of every text. */
export class PdfWriter {
  private readonly widths = new Map<string, number>();

  private constructor(
    readonly pdf: PDFDocument,
    readonly regular: PDFFont,
    readonly bold: PDFFont,
    private readonly clean: (text: string) => string,
  ) {}

  /** A document with its title; Creator and Producer are this program unless `titleOnly`. */
  static async create(title: string, options: { titleOnly?: boolean } = {}): Promise<PdfWriter> {
    const pdf = await PDFDocument.create({ updateMetadata: false });
    const regular = pdf.embedStandardFont(StandardFonts.Helvetica);
    const bold = pdf.embedStandardFont(StandardFonts.HelveticaBold);
    // Line feeds stay for wrapping; every other character the font lacks becomes "?".
    const keep = new Set([...regular.getCharacterSet(), 10]);
    const clean = (text: string) => printableText(text.replace(/\r\n?/g, "\n"), keep);
    const writer = new PdfWriter(pdf, regular, bold, clean);
    pdf.setTitle(title);
    if (!options.titleOnly) {
      pdf.setCreator(maker);
      pdf.setProducer(maker);
    }
    return writer;
  }

  /** The text as the font can show it: "?" (or a space, for ASCII-only documents) for the rest. */
  text(value: string): string {
    return this.clean(value);
  }

  /**
   * Printable ASCII only, every other character a space (line feeds kept). Composed first, so an
   * "é" typed as "e" and an accent becomes one space, as "é" does.
   */
  ascii(value: string): string {
    return value.normalize("NFC").replace(/\r\n?/g, "\n").replace(/[^\n\x20-\x7e]/gu, " ");
  }

  font(bold?: boolean): PDFFont {
    return bold ? this.bold : this.regular;
  }

  /**
   * The width of cleaned text as it is drawn, from cached widths of its words and spaces. Text is
   * drawn without kerning, so a word's width is the sum of its characters' own widths.
   */
  width(text: string, size: number, bold?: boolean): number {
    const font = this.font(bold);
    let total = 0;
    for (const part of text.split(/( )/)) {
      if (part === "") continue;
      const key = `${bold ? "b" : "r"}${part}`;
      let w = this.widths.get(key);
      if (w === undefined) {
        w = 0;
        for (const ch of part) w += font.widthOfTextAtSize(ch, 1);
        this.widths.set(key, w);
      }
      total += w;
    }
    return total * size;
  }

  /** Paragraphs at line feeds, each filled greedily to the width; a word too wide stands alone. */
  wrap(value: string, width: number, size: number, bold?: boolean): string[] {
    const lines: string[] = [];
    const space = this.width(" ", size, bold);
    for (const paragraph of this.text(value).split("\n")) {
      let line = "";
      let lineWidth = 0;
      for (const word of paragraph.split(/ +/)) {
        if (word === "") continue;
        const w = this.width(word, size, bold);
        if (line !== "" && lineWidth + space + w > width) {
          lines.push(line);
          line = word;
          lineWidth = w;
        } else {
          line = line === "" ? word : `${line} ${word}`;
          lineWidth = line === word ? w : lineWidth + space + w;
        }
      }
      lines.push(line);
    }
    return lines;
  }

  /** The text wrapped inside a column's box: a word wider than the box is cut with an ellipsis. */
  cell(value: string, width: number, size: number, bold?: boolean): string[] {
    return this.wrap(value, width, size, bold).map((line) => this.fit(line, width, size, bold));
  }

  /** The text cut to the width, an ellipsis added where it was cut. */
  fit(value: string, width: number, size: number, bold?: boolean): string {
    const text = this.text(value).replace(/\n/g, " ");
    if (this.width(text, size, bold) <= width) return text;
    const room = width - this.width("…", size, bold);
    const font = this.font(bold);
    let used = 0;
    let end = 0;
    for (const ch of text) {
      used += font.widthOfTextAtSize(ch, size);
      if (used > room) break;
      end += ch.length;
    }
    return `${text.slice(0, end).trimEnd()}…`;
  }

  async save(): Promise<Uint8Array> {
    return this.pdf.save({ updateFieldAppearances: false });
  }
}

/** Pages of one size with a margin; `y` is the distance of the next baseline from the top. */
export class Layout {
  page!: PDFPage;
  y = 0;
  pages = 0;

  constructor(
    readonly w: PdfWriter,
    readonly size: [number, number],
    readonly margin: number,
    private readonly onNewPage: (layout: Layout) => void = () => undefined,
    private readonly muted = gray(0.45),
    private readonly ruleGray = gray(0.8),
  ) {}

  get width(): number {
    return this.size[0];
  }
  get height(): number {
    return this.size[1];
  }
  get right(): number {
    return this.size[0] - this.margin;
  }
  get textWidth(): number {
    return this.size[0] - 2 * this.margin;
  }
  get bottom(): number {
    return this.size[1] - this.margin;
  }

  newPage(): void {
    this.page = this.w.pdf.addPage(this.size);
    this.pages += 1;
    this.y = this.margin;
    this.onNewPage(this);
  }

  /** A new page when `height` more points would pass the bottom margin. */
  ensure(height: number): void {
    if (this.pages === 0 || this.y + height > this.bottom) this.newPage();
  }

  /** Text with its baseline `yTop` points below the top; `align` places x at its left, right or centre. */
  draw(value: string, x: number, yTop: number, style: TextStyle, align: "left" | "right" | "center" = "left"): void {
    const text = this.w.text(value).replace(/\n/g, " ");
    if (text === "") return;
    const width = this.w.width(text, style.size, style.bold);
    const left = align === "right" ? x - width : align === "center" ? x - width / 2 : x;
    this.page.drawText(text, { x: left, y: this.height - yTop, size: style.size, font: this.w.font(style.bold), color: style.color ?? ink });
  }

  rule(x1: number, x2: number, yTop: number, thickness = 0.5, color: RGB = this.ruleGray): void {
    this.page.drawLine({ start: { x: x1, y: this.height - yTop }, end: { x: x2, y: this.height - yTop }, thickness, color });
  }

  rect(x: number, yTop: number, width: number, height: number, fill?: RGB, border?: RGB, borderWidth = 0.6): void {
    this.page.drawRectangle({
      x,
      y: this.height - yTop - height,
      width,
      height,
      ...(fill ? { color: fill } : {}),
      ...(border ? { borderColor: border, borderWidth } : {}),
    });
  }

  /** Lines wrapped inside the width from the current y, `leading` apart, breaking pages as needed. */
  paragraph(value: string, x: number, width: number, style: TextStyle, leading = style.size + 3): void {
    for (const line of this.w.cell(value, width, style.size, style.bold)) {
      this.ensure(leading);
      this.draw(line, x, this.y + style.size, style);
      this.y += leading;
    }
  }

  /** Keep 40 free, down 10, the label in upper case bold 8 muted, a rule 4 above it, down 10. */
  section(label: string): void {
    this.ensure(40);
    this.y += 10;
    this.draw(label.toUpperCase(), this.margin, this.y, { size: 8, bold: true, color: this.muted });
    this.y += 6;
    this.rule(this.margin, this.right, this.y - 4);
    this.y += 10;
  }
}

/** A channel mix with white: 1 − (1 − c) × t. */
export function mixWhite(hex: string, t: number): RGB {
  const n = /^#([0-9a-f]{6})$/i.test(hex) ? parseInt(hex.slice(1), 16) : 0x78909c;
  const channel = (shift: number) => 1 - (1 - ((n >> shift) & 255) / 255) * t;
  return rgb(channel(16), channel(8), channel(0));
}

export function titleOf(projectTitle: string | undefined): string {
  const t = (projectTitle ?? "").trim();
  return t === "" ? "Untitled" : t;
}
