// The File menu's two PDF exports: every page, or the current revision's pages, each carrying the
// writer's watermark when one is given.
import type { ScriptDocument } from "../model";
import type { ScriptPdfOptions } from "../formats/scriptPdf";

export type ScriptPdfExport = "pdf" | "revised-pdf";

/** The writer options of one PDF export; a watermark of only spaces prints nothing. */
export function scriptPdfOptions(kind: ScriptPdfExport, watermark: string): ScriptPdfOptions {
  const text = watermark.trim();
  return { pages: kind === "pdf" ? "all" : "revised", ...(text !== "" && { watermark: text }) };
}

/** What an export says before it writes a PDF in which characters print as "?". */
export function unprintableNotice(count: number, fontName: string): string {
  return count === 1
    ? `1 character can't be printed in ${fontName} and shows as ?`
    : `${count} characters can't be printed in ${fontName} and show as ?`;
}

export interface ScriptPdfFile {
  bytes: Uint8Array;
  /** Said before the file is written when some characters print as "?". */
  warning?: string;
}

/** The script's PDF with the warning it needs, if any; the writer is loaded when first asked for. */
export async function scriptPdfFile(doc: ScriptDocument, options: ScriptPdfOptions): Promise<ScriptPdfFile> {
  const { exportScriptPdfReport } = await import("../formats/scriptPdf");
  const { bytes, unprintable, fontName } = await exportScriptPdfReport(doc, options);
  return unprintable > 0 ? { bytes, warning: unprintableNotice(unprintable, fontName) } : { bytes };
}

/** The PDF of one export. */
export function makeScriptPdf(doc: ScriptDocument, kind: ScriptPdfExport, watermark: string): Promise<ScriptPdfFile> {
  return scriptPdfFile(doc, scriptPdfOptions(kind, watermark));
}
