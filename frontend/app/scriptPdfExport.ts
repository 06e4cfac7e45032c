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

/** The PDF of one export; the writer is loaded when first asked for, so the page starts without it. */
export async function makeScriptPdf(doc: ScriptDocument, kind: ScriptPdfExport, watermark: string): Promise<Blob> {
  const { exportScriptPdf } = await import("../formats/scriptPdf");
  const bytes = await exportScriptPdf(doc, scriptPdfOptions(kind, watermark));
  return new Blob([bytes as Uint8Array<ArrayBuffer>], { type: "application/pdf" });
}
