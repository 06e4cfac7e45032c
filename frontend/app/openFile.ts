// Opening a file the writer picked or dropped: checked whole before anything changes.
import { DocumentError } from "../model";
import { maxOpenBytes, ProjectFileError, readProjectFile, type LaterItem, type ProjectParts } from "./projectFile";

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

/** The parts of a project file the writer opened; throws with the reason when it cannot be used. */
export async function readOpenedProject(file: Blob & { name: string }, later: LaterItem[]): Promise<ProjectParts> {
  if (file.size > maxOpenBytes) throw new OpenFailure("That file is too large to be a script.");
  if (!isProjectFileName(file.name)) throw new Error("This build opens only project files.");
  return readProjectFile(await file.text(), later);
}
