// The production screens' downloads: the hand-off of bytes to the browser under the download's name.
import { downloadFile as downloadBlob } from "../../app/download";
import { downloadName, downloadRows, type DownloadKind } from "./downloadNames";

declare global {
  interface Window {
    /** Set by tests: every PDF the production screens make fails, as a writer that throws does. */
    __framewickFailPdf?: boolean;
  }
}

/** What a PDF writer makes, handed on; it fails as the writer would while a test has set `__framewickFailPdf`. */
export async function makePdf<T>(write: () => Promise<T>): Promise<T> {
  if (typeof window !== "undefined" && window.__framewickFailPdf) throw new Error("The PDF could not be made.");
  return write();
}

/** Downloads text or bytes under the name; PDF bytes are copied first, so a later change to them cannot reach the file. */
export function downloadFile(data: string | Uint8Array, name: string, type: string): void {
  const part: BlobPart = typeof data === "string" ? data : new Uint8Array(data);
  downloadBlob(new Blob([part], { type }), name);
}

/** Downloads one of the screens' files under its name and type (`detail` as `downloadName` takes it). */
export function offerDownload(kind: DownloadKind, data: string | Uint8Array, title: string, detail = ""): void {
  downloadFile(data, downloadName(kind, title, detail), downloadRows[kind].type);
}
