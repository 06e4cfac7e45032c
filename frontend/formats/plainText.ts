// Plain text files: decoding their bytes, and reading them as Fountain or as laid-out pages.
import type { FormatId, ScriptDocument } from "../model";
import { parseFountain } from "./fountain";
import { ImportError, readerLimits, tooLargeMessage } from "./importError";
import { classifyLines, type LayoutLine } from "./layoutLines";

// Windows-1252's characters for the bytes 0x80 to 0x9F; the five it leaves undefined keep their code.
const cp1252High =
  "\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f" +
  "\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178";

/** The Windows-1252 character of one byte value. */
export function windows1252Char(code: number): string {
  return String.fromCharCode(code >= 0x80 && code <= 0x9f ? cp1252High.charCodeAt(code - 0x80) : code);
}

/** Bytes as Windows-1252 text. */
export function decodeWindows1252(bytes: Uint8Array): string {
  const parts: string[] = [];
  const chunk = 8192;
  for (let i = 0; i < bytes.length; i += chunk) {
    const codes = Array.from(bytes.subarray(i, i + chunk), (b) => (b >= 0x80 && b <= 0x9f ? cp1252High.charCodeAt(b - 0x80) : b));
    parts.push(String.fromCharCode(...codes));
  }
  return parts.join("");
}

/** The text of a file's bytes: UTF-16 by its byte order mark, else UTF-8, else Windows-1252. */
export function decodeText(bytes: Uint8Array): string {
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder("utf-16le").decode(bytes.subarray(2));
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder("utf-16be").decode(bytes.subarray(2));
  const text = new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes);
  let bad = 0;
  for (let at = text.indexOf("\uFFFD"); at >= 0 && bad <= 3; at = text.indexOf("\uFFFD", at + 1)) bad++;
  if (bad > 3) return decodeWindows1252(bytes);
  return text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
}

/** The width of a line's leading white space, a tab counting 4. */
function leadingWidth(line: string): number {
  let width = 0;
  for (const ch of line) {
    if (ch === "\t") width += 4;
    else if (ch === " " || ch === "\u00a0") width += 1;
    else if (/\s/.test(ch)) width += 1;
    else break;
  }
  return width;
}

/** A plain text script: laid out by indentation when enough lines are indented, else Fountain. */
export function readPlainText(text: string, format: FormatId = "feature"): ScriptDocument {
  // A form feed starts a new page; the lines keep their page so page furniture can be told.
  const paged = text.includes("\f");
  const lines: string[] = [];
  const pages: number[] = [];
  text.replace(/\r\n?/g, "\n").split("\f").forEach((page, k) => {
    for (const line of page.split("\n")) {
      lines.push(line);
      pages.push(k + 1);
    }
  });
  const normal = lines.join("\n");
  let nonBlank = 0;
  let indented = 0;
  const widths = lines.map((line) => {
    if (line.trim() === "") return 0;
    const width = leadingWidth(line);
    nonBlank++;
    if (width >= 8) indented++;
    return width;
  });
  if (nonBlank === 0 || indented * 100 < 15 * nonBlank) return parseFountain(normal, format);
  if (nonBlank > readerLimits.lines) throw new ImportError(tooLargeMessage);
  const layout: LayoutLine[] = lines.map((line, i) =>
    paged ? { text: line, indent: widths[i] / 10, page: pages[i] } : { text: line, indent: widths[i] / 10 },
  );
  return classifyLines(layout, format).doc;
}
