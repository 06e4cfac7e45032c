// The project the application starts with: each part from browser storage through its validator,
// and, inside the app, what the project file gives back when the browser's copy is stale or lost.
import { validateDocument } from "../model";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import { sanitizeBudget } from "../production/sanitizeBudget";
import { movePaperworkToBudget } from "../production/paperwork";
import { sanitizeProduction } from "../production/sanitizeProduction";
import type { PartStatus, Persistence } from "./persistence";
import { emptyPrevis, readProjectFile, validateLaterList, validatePrevis, type ProjectParts } from "./projectFile";
import { sampleDocument } from "./sampleScript";
import { withProjectId } from "../sync/projectId";

export type PartName = keyof ProjectParts;

export const partKeys: Record<PartName, string> = {
  document: "quillary.draft",
  previs: "quillary.previs",
  production: "quillary.production",
  budget: "quillary.budget",
  later: "quillary.later",
};
const partNames = Object.keys(partKeys) as PartName[];

/** The project file the open document saved to last: its document id and project name. */
export const pointerKey = "quillary.project";

export interface StartingProject {
  parts: ProjectParts;
  statuses: Record<PartName, PartStatus>;
  /** Parts whose stored copy is missing, unreadable or older than the last change. */
  untrusted: PartName[];
  /** Parts whose stored copy is not what the start holds (missing, unreadable, or changed on reading): written at start. */
  unwritten: PartName[];
  /** The stored text of the other parts, read back as they are: one that its reader tidied is written back once it is found to differ. */
  readBack: Partial<Record<PartName, string>>;
}

export function loadStartingProject(p: Pick<Persistence, "loadStoredPart" | "isStale">): StartingProject {
  let newProjectId = false;
  const document = p.loadStoredPart(
    partKeys.document,
    (v) => {
      const read = validateDocument(v);
      const named = withProjectId(read);
      newProjectId = named !== read;
      return named;
    },
    sampleDocument,
  );
  const previs = p.loadStoredPart(partKeys.previs, validatePrevis, emptyPrevis);
  const production = p.loadStoredPart(partKeys.production, sanitizeProduction, emptyProduction);
  const budget = p.loadStoredPart(partKeys.budget, sanitizeBudget, emptyBudget);
  const later = p.loadStoredPart(partKeys.later, validateLaterList, () => []);
  const statuses = {
    document: document.status,
    previs: previs.status,
    production: production.status,
    budget: budget.status,
    later: later.status,
  };
  const fresh = partNames.every((n) => statuses[n] === "missing");
  const untrusted = fresh ? [] : partNames.filter((n) => statuses[n] !== "loaded" || p.isStale(partKeys[n]));
  // A production stored by an older version may still hold the releases and permits.
  const moved = movePaperworkToBudget(production.value, budget.value);
  const parts: ProjectParts = { document: document.value, previs: previs.value, production: moved.production, budget: moved.budget, later: later.value };
  const read: Record<PartName, unknown> = { document: document.value, previs: previs.value, production: production.value, budget: budget.value, later: later.value };
  const changedOnReading = (n: PartName) => parts[n] !== read[n] || (n === "document" && newProjectId);
  const unwritten = partNames.filter((n) => statuses[n] !== "loaded" || changedOnReading(n));
  const texts: Record<PartName, string | undefined> = { document: document.text, previs: previs.text, production: production.text, budget: budget.text, later: later.text };
  const readBack: Partial<Record<PartName, string>> = {};
  for (const n of partNames) if (!unwritten.includes(n) && texts[n] !== undefined) readBack[n] = texts[n];
  return { parts, statuses, untrusted, unwritten, readBack };
}

export interface ProjectPointer {
  id: string;
  name: string;
}

export function readPointer(storage: Storage | undefined): ProjectPointer | null {
  try {
    const v = JSON.parse(storage?.getItem(pointerKey) ?? "null") as Partial<ProjectPointer> | null;
    return v && typeof v.id === "string" && typeof v.name === "string" ? { id: v.id, name: v.name } : null;
  } catch {
    return null;
  }
}

export function writePointer(storage: Storage | undefined, pointer: ProjectPointer): void {
  try {
    storage?.setItem(pointerKey, JSON.stringify(pointer));
  } catch {
    // Only recovery at the next start needs it.
  }
}

/**
 * The project with its untrusted parts taken from the project file it saved to last, or null when
 * that file cannot give them: no pointer, another document's file, or a file that fails to read.
 * When the script itself is untrusted, every part comes from the file.
 */
export async function recoverFromProjectFile(
  start: StartingProject,
  pointer: ProjectPointer | null,
  loadProject: (name: string) => Promise<string>,
): Promise<ProjectParts | null> {
  if (!pointer || start.untrusted.length === 0) return null;
  const whole = start.untrusted.includes("document");
  if (!whole && start.parts.document.id !== pointer.id) return null;
  let file: ProjectParts;
  try {
    file = readProjectFile(await loadProject(pointer.name), start.parts.later);
  } catch {
    return null;
  }
  if (file.document.id !== pointer.id) return null;
  if (whole) return { ...file, document: withProjectId(file.document) };
  const out = { ...start.parts };
  for (const name of start.untrusted) (out as Record<PartName, unknown>)[name] = file[name];
  return out;
}
