// The production screens' downloads: safe file names and the hand-off of bytes to the browser.
import { downloadFile as downloadBlob } from "../../app/download";

export const fallbackFileName = "Framewick Studio";

// Runs of path and control characters, each one space.
const unsafeRun = /[\\/:*?"<>|\u0000-\u001f]+/g;

/**
 * A name with no character a file system refuses: every run of them becomes one space, the result is
 * trimmed and cut to `maxLength`, and an empty result becomes "Framewick Studio" when `fallback` is set.
 * With `extension`, the name is cleaned with it but cut before it, so a long name keeps its extension.
 */
export function safeFileName(text: string, maxLength: number, fallback: boolean, extension = ""): string {
  const whole = (text + extension).replace(unsafeRun, " ").trim();
  const cleanExtension = extension.replace(unsafeRun, " ");
  if (extension && whole.endsWith(cleanExtension) && whole.length > maxLength) {
    const stem = whole.slice(0, whole.length - cleanExtension.length).slice(0, maxLength - cleanExtension.length).trimEnd();
    return stem ? stem + cleanExtension : fallback ? fallbackFileName + cleanExtension : cleanExtension.trim();
  }
  const cut = whole.slice(0, maxLength);
  return cut || (fallback ? fallbackFileName : "");
}

/** Downloads text or bytes under the name; PDF bytes are copied first, so a later change to them cannot reach the file. */
export function downloadFile(data: string | Uint8Array, name: string, type: string): void {
  const part: BlobPart = typeof data === "string" ? data : new Uint8Array(data);
  downloadBlob(new Blob([part], { type }), name);
}
