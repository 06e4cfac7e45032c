// Opening a file the writer picked or dropped: checked whole before anything changes.
import { DocumentError, getFormat, type ScriptDocument } from "../model";
import { platformWords } from "../model/platformWords";
import { withProjectId } from "../sync/projectId";
import type { ImportOptions, ImportResult, PdfReader } from "../formats/importScript";
import { importOffThread } from "./importOffThread";
import type { ToastSpec } from "../ui/Toast";
import { maxOpenBytes, maxProjectOpenBytes, ProjectFileError, readProjectFile, type LaterItem, type ProjectParts } from "./projectFile";

/** A file that could not be opened, with the notice that says why. */
export class OpenFailure extends Error {}

export const isProjectFileName = (name: string): boolean => name.toLowerCase().endsWith(".quillary");

/** The error classes whose sentences are shown with the file's name. */
const explained = (e: unknown): e is Error =>
  e instanceof DocumentError || e instanceof ProjectFileError || (e instanceof Error && (e.name === "ImportError" || e.name === "FdxError"));

/** The notice for a file that failed to open; the name is not cut. */
export function openFailureNotice(name: string, error: unknown): string {
  if (error instanceof OpenFailure) return error.message;
  if (explained(error)) return `Could not open ${name}: ${error.message}`;
  return `Could not open ${name}. If it's a script, try exporting it as PDF, Final Draft or Word.`;
}

export const tooLargeScript = "That file is too large to be a script.";
export const tooLargeProject = "That project file is too large to open.";

/**
 * Refuses a file larger than its kind is ever made: a project file may be as large as the host saves
 * one, any other file is read as a script.
 */
export function checkOpenSize(file: Blob & { name: string }): void {
  if (isProjectFileName(file.name)) {
    if (file.size > maxProjectOpenBytes) throw new OpenFailure(tooLargeProject);
  } else if (file.size > maxOpenBytes) throw new OpenFailure(tooLargeScript);
}

/**
 * The parts of a project file the writer opened; throws with the reason when it cannot be used.
 * `later` gives the parked ideas held once the file is read, kept when the file has none.
 */
export async function readOpenedProject(file: Blob & { name: string }, later: () => LaterItem[]): Promise<ProjectParts> {
  if (!isProjectFileName(file.name)) throw new Error("Not a project file.");
  checkOpenSize(file);
  const text = await file.text();
  const parts = readProjectFile(text, later());
  return { ...parts, document: withProjectId(parts.document) };
}

/** Another program's script file, read in the current format (a commercial imports as a feature). */
export async function readImportedScript(
  file: Blob & { name: string },
  current: ScriptDocument,
  options: Omit<ImportOptions, "format"> = {},
): Promise<ImportResult> {
  if (file.size > maxOpenBytes) throw new OpenFailure(tooLargeScript);
  const format = getFormat(current.format)?.kind === "av" ? "feature" : current.format;
  return importOffThread(file.name, new Uint8Array(await file.arrayBuffer()), { ...options, format });
}

/** The sentence shown while scanned pages are read: (pages done, pages in all). */
export function scanProgressMessage(done: number, total: number): string {
  return done < total
    ? `This PDF is scanned pages. Reading them on this ${platformWords().computer}: page ${done + 1} of ${total}\u2026`
    : "Read the scanned pages. Laying out the script\u2026";
}

/** The toast after a script file replaced the script. */
export function importedToast(name: string, result: ImportResult): string {
  const n = result.doc.blocks.filter((b) => b.type === "scene_heading").length;
  const opened = `Opened ${name.slice(0, 60)} (${result.kind}, ${n} ${n === 1 ? "scene" : "scenes"}).`;
  const layout = result.inferred ? " Elements were read from the page layout, so give it a quick look." : "";
  return `${opened}${layout} Undo puts back what you had.`;
}

/**
 * Reads a script file while its toast says so: "Reading …", then the scanned pages' progress, each
 * with Cancel, which stops a PDF between pages. Answers null when cancelled; the caller then leaves
 * the script as it was and says nothing more.
 */
export async function readScriptCancellably(
  file: Blob & { name: string },
  current: ScriptDocument,
  readPdf: PdfReader,
  show: (toast: ToastSpec | null) => void,
): Promise<ImportResult | null> {
  const reading = new AbortController();
  const cancel = { label: "Cancel", run: () => reading.abort() };
  reading.signal.addEventListener("abort", () => show(null));
  show({ message: `Reading ${file.name.slice(0, 80)}\u2026`, action: cancel });
  const progress = (done: number, total: number) => {
    if (!reading.signal.aborted) show({ message: scanProgressMessage(done, total), action: cancel });
  };
  try {
    const result = await readImportedScript(file, current, { readPdf, signal: reading.signal, progress });
    return reading.signal.aborted ? null : result;
  } catch (error) {
    if (reading.signal.aborted) return null;
    throw error;
  }
}
