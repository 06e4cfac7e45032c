// Large script files of other programs are read in a worker, so the page keeps drawing while a
// file of tens of megabytes is read; PDFs keep their own road (their reader runs its own worker).
import { DocumentError, type FormatId } from "../model";
import type { ImportOptions, ImportResult } from "../formats/importScript";
import { ImportError } from "../formats/importError";

/** Files from this size on are read off the page's thread; smaller ones read faster in place. */
export const offThreadBytes = 1_048_576;

type Answer = { result: ImportResult } | { error: { name: string; message: string } };
export interface ImportPort {
  onmessage: ((e: MessageEvent<Answer>) => void) | null;
  onerror: ((e: unknown) => void) | null;
  postMessage(question: { name: string; bytes: Uint8Array; format: FormatId }): void;
  terminate(): void;
}

// The readers come with the first file read, not with the page.
const importScript = async (name: string, bytes: Uint8Array, options: ImportOptions): Promise<ImportResult> =>
  (await import("../formats/importScript")).importScript(name, bytes, options);

const startImportWorker = (): ImportPort =>
  new Worker(new URL("../formats/importWorker.ts", import.meta.url), { type: "module", name: "import" }) as unknown as ImportPort;

/** The reader's error as it was thrown, so its sentence is shown with the file's name. */
function rebuilt({ name, message }: { name: string; message: string }): Error {
  if (name === "DocumentError") return new DocumentError(message);
  if (name === "ImportError") return new ImportError(message);
  const error = new Error(message);
  error.name = name;
  return error;
}

const isPdf = (bytes: Uint8Array) => bytes[0] === 0x25 && bytes[1] === 0x50 && bytes[2] === 0x44 && bytes[3] === 0x46;

/** `importScript`, in a worker for a large file that is not a PDF; in place where no worker can start. */
export function importOffThread(
  name: string,
  bytes: Uint8Array,
  options: ImportOptions,
  start: (() => ImportPort) | null = typeof Worker === "function" ? startImportWorker : null,
): Promise<ImportResult> {
  if (start === null || bytes.length < offThreadBytes || isPdf(bytes)) return importScript(name, bytes, options);
  let worker: ImportPort;
  try {
    worker = start();
  } catch {
    return importScript(name, bytes, options);
  }
  return new Promise<ImportResult>((resolve, reject) => {
    let settled = false;
    const end = (then: () => void) => {
      if (settled) return;
      settled = true;
      worker.terminate();
      options.signal?.removeEventListener("abort", abort);
      then();
    };
    const abort = () => end(() => reject(new DOMException("The reading was cancelled.", "AbortError")));
    options.signal?.addEventListener("abort", abort);
    worker.onmessage = (event) => {
      const answer = event.data;
      end(() => ("result" in answer ? resolve(answer.result) : reject(rebuilt(answer.error))));
    };
    // A worker that cannot load reads the file in place instead.
    worker.onerror = () => end(() => void importScript(name, bytes, options).then(resolve, reject));
    worker.postMessage({ name, bytes, format: options.format ?? "feature" });
  });
}
