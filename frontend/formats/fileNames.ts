// Names of downloaded script files, made from the title, and names cut to what a file system takes.
import { revisionColor, type ScriptDocument } from "../model";

/** The longest file name, in bytes of UTF-8, that the usual file systems take. */
export const maxFileNameBytes = 255;
/** The longest extension kept whole when a name is cut; a longer one is cut with the name. */
const maxKeptExtension = 32;

const utf8 = new TextEncoder();
export const utf8Length = (text: string): number => utf8.encode(text).length;

const graphemes = (text: string): string[] =>
  typeof Intl !== "undefined" && "Segmenter" in Intl
    ? Array.from(new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text), (s) => s.segment)
    : Array.from(text);

/** The longest start of the text of at most `maxBytes` bytes of UTF-8, never cutting a character apart. */
export function cutToBytes(text: string, maxBytes: number): string {
  if (utf8Length(text) <= maxBytes) return text;
  let out = "";
  let used = 0;
  for (const g of graphemes(text)) {
    const n = utf8Length(g);
    if (used + n > maxBytes) break;
    out += g;
    used += n;
  }
  return out;
}

/** A file name of at most `maxBytes` bytes: the part before the extension is cut, the extension kept. */
export function fitFileName(name: string, maxBytes = maxFileNameBytes): string {
  if (utf8Length(name) <= maxBytes) return name;
  const dot = name.lastIndexOf(".");
  const extension = dot > 0 ? name.slice(dot) : "";
  const ext = extension.length <= maxKeptExtension && utf8Length(extension) < maxBytes ? extension : "";
  const stem = cutToBytes(name.slice(0, name.length - ext.length), maxBytes - utf8Length(ext)).replace(/[ .]+$/, "");
  return stem === "" ? cutToBytes(name, maxBytes) : stem + ext;
}

// Characters that file systems refuse: \ / : * ? " < > | and the control characters.
const refused = /[\\/:*?"<>|\u0000-\u001f]+/g;

/** The stem of every downloaded file: the title cleaned of refused characters, or "script". */
export function safeFileName(title: string | undefined): string {
  const stem = (title || "script").replace(refused, " ").trim().slice(0, 120);
  return stem === "" ? "script" : stem;
}

export type ScriptExport = "pdf" | "revised-pdf" | "fdx" | "fountain" | "project";

/** The file name of one export of a document; the revised pages carry the current revision's colour. */
export function exportFileName(doc: ScriptDocument, kind: ScriptExport): string {
  const stem = safeFileName(doc.titlePage.title);
  switch (kind) {
    case "pdf":
      return `${stem}.pdf`;
    case "revised-pdf": {
      const current = doc.revisions?.[doc.revisions.length - 1];
      return `${stem} - ${revisionColor(current?.color).name} pages.pdf`;
    }
    case "fdx":
      return `${stem}.fdx`;
    case "fountain":
      return `${stem}.fountain`;
    case "project":
      return `${stem}.quillary`;
  }
}
