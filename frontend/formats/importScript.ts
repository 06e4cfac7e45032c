// Opening another program's script file: choosing the reader by the bytes, reading and checking.
import { validateDocument, type FormatId, type ScriptDocument } from "../model";
import { platformWords } from "../model/platformWords";
import { readAvPdf } from "./avPdf";
import { hasCeltxParagraph, readCeltx } from "./celtx";
import { readDocx } from "./docx";
import { readFdx } from "./fdx";
import { parseFountain } from "./fountain";
import { ImportError } from "./importError";
import { classifyLines } from "./layoutLines";
import { readOsf } from "./osf";
import { entryText, packageEntries, packageMessages } from "./packages";
import { pdfTextLines, type PdfPage } from "./pdfLines";
import { decodeText, readPlainText } from "./plainText";
import { readRtf } from "./rtf";

export { ImportError } from "./importError";
export { maxEntryBytes } from "./packages";
export { openableExtensions } from "./openable";

export interface ImportResult {
  doc: ScriptDocument;
  /** The source format as the user is told it. */
  kind: string;
  /** True when the element types were read from the page layout. */
  inferred: boolean;
}

/** Reads a PDF's pages for import; handed in by the caller, since it needs a worker. */
export type PdfReader = (bytes: Uint8Array, progress?: (done: number, total: number) => void, signal?: AbortSignal) => Promise<PdfPage[]>;

export interface ImportOptions {
  format?: FormatId;
  readPdf?: PdfReader;
  /** Progress of recognising scanned pages: (pages done, pages in all). */
  progress?: (done: number, total: number) => void;
  /** Aborts a PDF between pages. */
  signal?: AbortSignal;
}

export const maxImportBytes = 52_428_800;


export const importAdvice: Readonly<Record<string, string>> = {
  ".doc": "This is an older Word file. Open it in Word or Pages and save it as .docx, then open that here.",
  ".pages": "Pages files can't be read outside Pages. In Pages, choose File > Export To > Word, then open the .docx here.",
  ".mmsw": "Movie Magic Screenwriter files can't be read outside it. In Screenwriter, export as Final Draft (.fdx) or RTF, then open that here.",
  ".scw": "Movie Magic Screenwriter files can't be read outside it. In Screenwriter, export as Final Draft (.fdx) or RTF, then open that here.",
  ".wdz": "In WriterDuet, choose Export and pick Final Draft (.fdx), then open that here.",
  ".scriv": "In Scrivener, choose File > Export > Final Draft or Fountain, then open that here.",
  ".scrivx": "In Scrivener, choose File > Export > Final Draft or Fountain, then open that here.",
  ".astx": "Adobe Story files: export as Final Draft (.fdx) or PDF, then open that here.",
  ".trelby": "In Trelby, choose File > Export and pick Final Draft (.fdx) or Fountain, then open that here.",
  ".gdoc": "In Google Docs, choose File > Download > Microsoft Word (.docx), then open that here.",
};

export const importMessages = {
  tooLarge: packageMessages.tooLarge,
  pdfInBrowser: `PDF scripts can be opened in the ${platformWords().desktopApp}.`,
  damaged: packageMessages.damaged,
  unknownPackage: "That file is a package Framewick Studio doesn't recognise. Export the script as Final Draft (.fdx), PDF or Word and open that.",
  notText: "That file isn't text Framewick Studio can read. Export the script as Final Draft (.fdx), PDF, Word or Fountain and open that.",
  scanned:
    "This PDF has no text to read. It may be scanned pages, which need text recognition first. If you have the original, export it as PDF with text, or as Final Draft or Word.",
} as const;

export type Reader = "pdf" | "word" | "fadein" | "highland" | "celtx" | "fdx" | "rtf" | "osf" | "fountain" | "plain";

/** What detection chose: the reader, the kind shown, whether types are inferred, and for packages the entry. */
export interface Detected {
  reader: Reader;
  kind: string;
  inferred: boolean;
  entry?: string;
  /** The decoded text of a text file. */
  text?: string;
}

const kinds: Record<Reader, [string, boolean]> = {
  pdf: ["PDF", true],
  word: ["Word", true],
  fadein: ["Fade In", false],
  highland: ["Highland", false],
  celtx: ["Celtx", false],
  fdx: ["Final Draft", false],
  rtf: ["RTF", true],
  osf: ["Open Screenplay Format", false],
  fountain: ["Fountain", false],
  plain: ["plain text", true],
};

const detected = (reader: Reader, entry?: string): Detected => {
  const [kind, inferred] = kinds[reader];
  return entry === undefined ? { reader, kind, inferred } : { reader, kind, inferred, entry };
};

/** The extension of a file name: the last "." and the letters and digits after it, lower case. */
export function fileExtension(name: string): string {
  const m = /\.[a-z0-9]+$/.exec(name.toLowerCase());
  return m ? m[0] : "";
}

const startsWith = (bytes: Uint8Array, text: string): boolean => {
  if (bytes.length < text.length) return false;
  for (let i = 0; i < text.length; i++) if (bytes[i] !== text.charCodeAt(i)) return false;
  return true;
};

/** A name that holds "script" and later ends in ".htm" or ".html" (any case), on one line. */
function isScriptPage(name: string): boolean {
  const tail = name.slice(Math.max(0, name.length - 5));
  const m = /\.html?$/i.exec(tail);
  if (!m) return false;
  const end = name.length - tail.length + m.index;
  const line = name.slice(0, end).split(/[\n\r\u2028\u2029]/).pop() as string;
  return line.toLowerCase().includes("script");
}

function detectPackage(bytes: Uint8Array): Detected {
  const names = packageEntries(bytes);
  if (names.includes("word/document.xml")) return detected("word");
  if (names.includes("document.xml")) return detected("fadein");
  const fountain = names.find((n) => /\.(?:fountain|md|markdown)$/i.test(n) && !n.startsWith("__MACOSX"));
  if (fountain !== undefined) return detected("highland", fountain);
  const celtx = names.find(isScriptPage);
  if (celtx !== undefined) return detected("celtx", celtx);
  const fdx = names.find((n) => /\.fdx$/i.test(n));
  if (fdx !== undefined) return detected("fdx", fdx);
  throw new ImportError(importMessages.unknownPackage);
}

const controlCharacter = /[\u0000-\u0008\u000E-\u001A]/;
const osfTag = /<document\b([^>]*)>/i;

/** The reader for a text file, by its markers and then its extension. */
export function detectText(text: string, extension: string): Detected {
  if (text.trimStart().startsWith("{\\rtf")) return detected("rtf");
  const head = text.slice(0, 2000);
  if (/<FinalDraft\W/.test(head)) return detected("fdx");
  const osf = osfTag.exec(head);
  if ((osf && /open screenplay|type=/i.test(osf[1])) || extension === ".osf") return detected("osf");
  if (hasCeltxParagraph(text)) return detected("celtx");
  if (controlCharacter.test(text.slice(0, 4000))) throw new ImportError(importMessages.notText);
  if (extension === ".fountain" || extension === ".spmd") return detected("fountain");
  return detected("plain");
}

/**
 * The reader a file's name and bytes call for, in a fixed order: size, advice by extension, PDF,
 * packages, then text markers. Fails with ImportError for files no reader takes.
 */
export function detectFormat(name: string, bytes: Uint8Array): Detected {
  if (bytes.length > maxImportBytes) throw new ImportError(importMessages.tooLarge);
  const extension = fileExtension(name);
  const advice = importAdvice[extension];
  if (advice !== undefined) throw new ImportError(advice);
  if (startsWith(bytes, "%PDF")) return detected("pdf");
  if (startsWith(bytes, "PK")) return detectPackage(bytes);
  const text = decodeText(bytes);
  return { ...detectText(text, extension), text };
}

/** A checked document from another program's file; fails with ImportError, FdxError or DocumentError. */
export async function importScript(name: string, bytes: Uint8Array, options: ImportOptions = {}): Promise<ImportResult> {
  const format = options.format ?? "feature";
  const found = detectFormat(name, bytes);
  let doc: ScriptDocument;
  switch (found.reader) {
    case "pdf": {
      if (!options.readPdf) throw new ImportError(importMessages.pdfInBrowser);
      const lines = pdfTextLines(await options.readPdf(bytes, options.progress, options.signal));
      if (lines.length < 3) throw new ImportError(importMessages.scanned);
      const spot = readAvPdf(lines, name);
      if (spot) return { doc: validateDocument(spot), kind: "PDF commercial", inferred: true };
      doc = classifyLines(lines, format).doc;
      break;
    }
    case "word":
      doc = readDocx(bytes, format, name);
      break;
    case "rtf":
      doc = readRtf(found.text as string, format);
      break;
    case "fadein":
      doc = readOsf(entryText(bytes, "document.xml"), format);
      break;
    case "osf":
      doc = readOsf(found.text as string, format);
      break;
    case "celtx":
      doc = readCeltx(found.entry === undefined ? (found.text as string) : entryText(bytes, found.entry), format);
      break;
    case "highland":
      doc = parseFountain(entryText(bytes, found.entry as string), format);
      break;
    case "fdx":
      doc = readFdx(found.entry === undefined ? (found.text as string) : entryText(bytes, found.entry), format);
      break;
    case "fountain":
      doc = parseFountain(found.text as string, format);
      break;
    case "plain":
      doc = readPlainText(found.text as string, format);
      break;
  }
  return { doc: validateDocument(doc), kind: found.kind, inferred: found.inferred };
}
