// A small PDF writer for pages drawn in the standard fonts: content streams are written by the
// caller as operator text, fonts are referenced by name and never embedded.
import { zlibSync } from "fflate";
import { standardWidths, winAnsiByte } from "./standardFontMetrics";

export interface PdfInfo {
  title: string;
  author?: string;
  creator: string;
  producer: string;
  /** Stamped as the creation and the change date. */
  date: Date;
}

/** One of the standard fonts as the page content uses it. */
export interface StandardFont {
  /** The resource name used in content streams ("F1"). */
  readonly key: string;
  readonly name: string;
  /** Advance widths by WinAnsi byte in thousandths of the size; absent for the fixed-pitch Courier. */
  readonly widths?: readonly number[];
}

// WinAnsi bytes of code points below 256 (0 where the encoding has none), and of the few above.
const lowBytes = new Uint8Array(256);
const highBytes = new Map<number, number>();
for (const [cp, byte] of winAnsiByte) {
  if (cp < 256) lowBytes[cp] = byte;
  else highBytes.set(cp, byte);
}

/** True when every character of the text is printable ASCII, which is its own WinAnsi text. */
function plainAscii(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 127 || c < 32) return false;
  }
  return true;
}

/**
 * A line of text in WinAnsi bytes (one char per byte), composed first (so "e" and a combining
 * accent print as "é"), every code point still unprintable as "?".
 */
export function winAnsiText(text: string): string {
  if (plainAscii(text)) return text;
  text = text.normalize("NFC");
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    let byte = c < 256 ? lowBytes[c] : (highBytes.get(c) ?? 0);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) i++;
    }
    if (byte === 0) byte = 63;
    out += String.fromCharCode(byte);
  }
  return out;
}

/** The number of code points of a text that print as "?" in WinAnsi text. */
export function unprintableCount(text: string): number {
  if (plainAscii(text)) return 0;
  let n = 0;
  for (const ch of text.normalize("NFC")) {
    const c = ch.codePointAt(0) as number;
    if ((c < 256 ? lowBytes[c] : (highBytes.get(c) ?? 0)) === 0) n++;
  }
  return n;
}

/** The width of WinAnsi text in thousandths of the size. */
export function textUnits(bytes: string, font: StandardFont): number {
  const widths = font.widths;
  if (!widths) return bytes.length * 600;
  let sum = 0;
  for (let i = 0; i < bytes.length; i++) sum += widths[bytes.charCodeAt(i)];
  return sum;
}

/** WinAnsi text as a PDF string literal. */
export function pdfString(bytes: string): string {
  return `(${bytes.replace(/[\\()]/g, "\\$&")})`;
}

/** A number as the content stream writes it: at most three decimals. */
export function num(n: number): string {
  const r = Math.round(n * 1000) / 1000;
  return r === 0 ? "0" : String(r);
}

const fontNames = ["Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"];

/** A text string of the document's information: plain when ASCII, else UTF-16 with its byte-order mark. */
function infoString(text: string): string {
  if (/^[\x20-\x7e]*$/.test(text)) return pdfString(text);
  let hex = "<FEFF";
  for (let i = 0; i < text.length; i++) hex += text.charCodeAt(i).toString(16).padStart(4, "0").toUpperCase();
  return `${hex}>`;
}

function pdfDate(date: Date): string {
  const iso = date.toISOString();
  return `(D:${iso.slice(0, 4)}${iso.slice(5, 7)}${iso.slice(8, 10)}${iso.slice(11, 13)}${iso.slice(14, 16)}${iso.slice(17, 19)}Z)`;
}

/** Bytes of a text whose characters are all below 256. */
function latin1(text: string): Uint8Array {
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
}

// Objects 1 to 4 are fixed; pages, fonts and graphics states follow as they are made.
const catalogId = 1;
const pagesId = 2;
const resourcesId = 3;
const infoId = 4;

export class StandardFontPdf {
  private readonly chunks: Uint8Array[] = [];
  private length = 0;
  private readonly offsets: number[] = [];
  private nextId = 5;
  private readonly pageIds: number[] = [];
  private readonly fonts = new Map<string, StandardFont>();
  private readonly used = new Set<StandardFont>();
  private readonly states = new Map<number, string>();

  constructor(private readonly info: PdfInfo) {
    this.push("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
  }

  /** One of the standard fonts by its name; only fonts that some page uses are written. */
  font(name: string): StandardFont {
    let font = this.fonts.get(name);
    if (!font) {
      if (!fontNames.includes(name)) throw new Error(`Not a standard font: ${name}`);
      font = { key: `F${this.fonts.size + 1}`, name, widths: standardWidths[name] };
      this.fonts.set(name, font);
    }
    return font;
  }

  /** Marks a font as used by a page. */
  use(font: StandardFont): void {
    this.used.add(font);
  }

  /** The resource name of a graphics state that fills at the given opacity. */
  fillOpacity(opacity: number): string {
    let key = this.states.get(opacity);
    if (key === undefined) {
      key = `G${this.states.size + 1}`;
      this.states.set(opacity, key);
    }
    return key;
  }

  get pageCount(): number {
    return this.pageIds.length;
  }

  /** Adds a page of the size in points whose content is the operator text (one char per byte). */
  addPage(width: number, height: number, content: string): void {
    const data = zlibSync(latin1(content), { level: 1 });
    const contentId = this.nextId++;
    this.object(contentId, `<< /Length ${data.length} /Filter /FlateDecode >>\nstream\n`, data, "\nendstream");
    const pageId = this.nextId++;
    this.object(pageId, `<< /Type /Page /Parent ${pagesId} 0 R /MediaBox [0 0 ${num(width)} ${num(height)}] /Contents ${contentId} 0 R /Resources ${resourcesId} 0 R >>`);
    this.pageIds.push(pageId);
  }

  /** The whole file. */
  finish(): Uint8Array {
    this.object(catalogId, `<< /Type /Catalog /Pages ${pagesId} 0 R >>`);
    this.object(pagesId, `<< /Type /Pages /Kids [${this.pageIds.map((id) => `${id} 0 R`).join(" ")}] /Count ${this.pageIds.length} >>`);
    const fontRefs: string[] = [];
    for (const font of this.fonts.values()) {
      if (!this.used.has(font)) continue;
      const id = this.nextId++;
      this.object(id, `<< /Type /Font /Subtype /Type1 /BaseFont /${font.name} /Encoding /WinAnsiEncoding >>`);
      fontRefs.push(`/${font.key} ${id} 0 R`);
    }
    const stateRefs: string[] = [];
    for (const [opacity, key] of this.states) {
      const id = this.nextId++;
      this.object(id, `<< /Type /ExtGState /ca ${num(opacity)} >>`);
      stateRefs.push(`/${key} ${id} 0 R`);
    }
    this.object(resourcesId, `<< /ProcSet [/PDF /Text] /Font << ${fontRefs.join(" ")} >> /ExtGState << ${stateRefs.join(" ")} >> >>`);
    const { info } = this;
    const date = pdfDate(info.date);
    const author = info.author ? ` /Author ${infoString(info.author)}` : "";
    this.object(infoId, `<< /Title ${infoString(info.title)}${author} /Creator ${infoString(info.creator)} /Producer ${infoString(info.producer)} /CreationDate ${date} /ModDate ${date} >>`);

    const xrefAt = this.length;
    let xref = `xref\n0 ${this.nextId}\n0000000000 65535 f \n`;
    for (let id = 1; id < this.nextId; id++) xref += `${String(this.offsets[id]).padStart(10, "0")} 00000 n \n`;
    xref += `trailer\n<< /Size ${this.nextId} /Root ${catalogId} 0 R /Info ${infoId} 0 R >>\nstartxref\n${xrefAt}\n%%EOF\n`;
    this.push(xref);

    const out = new Uint8Array(this.length);
    let at = 0;
    for (const chunk of this.chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  private object(id: number, head: string, data?: Uint8Array, tail = ""): void {
    this.offsets[id] = this.length;
    this.push(`${id} 0 obj\n${head}`);
    if (data) this.pushBytes(data);
    this.push(`${tail}\nendobj\n`);
  }

  private push(text: string): void {
    this.pushBytes(latin1(text));
  }

  private pushBytes(bytes: Uint8Array): void {
    this.chunks.push(bytes);
    this.length += bytes.length;
  }
}
