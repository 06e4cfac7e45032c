// The production screens' downloads: the hand-off of bytes to the browser under the download's name.
import { downloadFile as downloadBlob } from "../../app/download";
import { downloadName, downloadRows, type DownloadKind } from "./downloadNames";

/** Downloads text or bytes under the name; PDF bytes are copied first, so a later change to them cannot reach the file. */
export function downloadFile(data: string | Uint8Array, name: string, type: string): void {
  const part: BlobPart = typeof data === "string" ? data : new Uint8Array(data);
  downloadBlob(new Blob([part], { type }), name);
}

/** Downloads one of the screens' files under its name and type (`detail` as `downloadName` takes it). */
export function offerDownload(kind: DownloadKind, data: string | Uint8Array, title: string, detail = ""): void {
  downloadFile(data, downloadName(kind, title, detail), downloadRows[kind].type);
}
