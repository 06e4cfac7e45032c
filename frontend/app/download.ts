// Files the user takes away: a temporary link downloads the blob under its name.
import { fitFileName } from "../formats/fileNames";

/** Downloads the blob; a name longer than a file system takes is cut, its extension kept. */
export function downloadFile(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fitFileName(name);
  link.rel = "noopener";
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1_000);
}
