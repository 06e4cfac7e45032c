// The whole project as one JSON text, and the loaders of its smaller parts.
import { validateDocument, type ScriptDocument } from "../model";
import { emptyBudget, type Budget } from "../production/budget";
import { movePaperworkToBudget } from "../production/paperwork";
import { emptyProduction, type Production } from "../production/production";
import { sanitizeBudget } from "../production/sanitizeBudget";
import { emptyPrevis, validatePrevis, type PrevisData } from "../production/previs";
import { sanitizeProduction } from "../production/sanitizeProduction";
import { cutToBytes } from "../formats/fileNames";

export { emptyPrevis, validatePrevis, type PrevisData };

export interface LaterItem {
  id: string;
  text: string;
  done: boolean;
  at: number;
}

/** The five parts the application holds. */
export interface ProjectParts {
  document: ScriptDocument;
  previs: PrevisData;
  production: Production;
  budget: Budget;
  later: LaterItem[];
}

export interface ProjectFile extends ProjectParts {
  app: "quillary";
  version: 1;
}

/** The largest script file opened, imported or compared. */
export const maxOpenBytes = 52_428_800;
/** The largest project file opened or compared: as large as the host saves one. */
export const maxProjectOpenBytes = 67_108_864;
export const laterLimit = 500;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
export function validateLaterList(value: unknown): LaterItem[] {
  if (!Array.isArray(value)) throw new Error("Bad list");
  const out: LaterItem[] = [];
  for (const item of value) {
    if (out.length === laterLimit) break;
    if (!isObject(item) || typeof item.id !== "string" || typeof item.text !== "string") continue;
    const at = typeof item.at === "number" && Number.isFinite(item.at) ? item.at : 0;
    out.push({ id: item.id, text: item.text.slice(0, laterLimit), done: item.done === true, at });
  }
  return out;
}

/** The project's text: keys in their fixed order, no indentation. */
export function projectFileText(parts: ProjectParts): string {
  const file: ProjectFile = {
    app: "quillary",
    version: 1,
    document: parts.document,
    previs: parts.previs,
    production: parts.production,
    budget: parts.budget,
    later: parts.later,
  };
  return JSON.stringify(file);
}

export class ProjectFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ProjectFileError";
  }
}

/** A project file's JSON value; throws when the text is not one. */
function projectFileValue(text: string): Record<string, unknown> {
  const value: unknown = JSON.parse(text);
  if (!isObject(value) || value.app !== "quillary") throw new ProjectFileError("Not a Framewick Studio project file.");
  return value;
}

/** The script of a project file's text, read as opening it reads it; the other parts are not looked at. */
export const readProjectFileDocument = (text: string): ScriptDocument => validateDocument(projectFileValue(text).document);

/**
 * The parts of a project file's text. Parts the file lacks take their empty defaults; the parked
 * ideas stay as `later` when the file has none. Throws before anything is used when a part fails.
 */
export function readProjectFile(text: string, later: LaterItem[]): ProjectParts {
  const value = projectFileValue(text);
  const document = validateDocument(value.document);
  const previs = "previs" in value ? validatePrevis(value.previs) : emptyPrevis();
  // An older file keeps its releases and permits in the production; they belong in the budget.
  const { production, budget } = movePaperworkToBudget(
    "production" in value ? sanitizeProduction(value.production) : emptyProduction(),
    "budget" in value ? sanitizeBudget(value.budget) : emptyBudget(),
  );
  return { document, previs, production, budget, later: "later" in value ? validateLaterList(value.later) : later };
}

/** The longest project name, in bytes of UTF-8, that the host keeps. */
const projectNameBytes = 100;

// Everything but letters, digits and marks of every script, space, "_" and "-" (and the joiners some
// scripts write words with) is left out of a project name.
const notInName = /[^\p{L}\p{M}\p{N} _\-\u200C\u200D]+/gu;
// A joiner that joins nothing.
const looseJoiner = /(?<=^| )[\u200C\u200D]+|[\u200C\u200D]+(?= |$)/g;

/** The name the host keeps the project file under, made from the title. */
export function projectFileName(title: string | undefined): string {
  const name = cutToBytes(
    (title ?? "")
      .normalize("NFC")
      .replace(notInName, " ")
      .replace(/\s+/g, " ")
      .replace(looseJoiner, ""),
    projectNameBytes,
  ).trim();
  return name === "" ? "Untitled" : name;
}

/**
 * The name the project file of this title had while names kept ASCII letters only: its other letters
 * left out, cut to 100 characters. The project's earlier versions may still be kept under it.
 */
export function formerProjectFileName(title: string | undefined): string {
  const name = (title ?? "")
    .replace(/[^A-Za-z0-9 _-]+/g, " ")
    .replace(/\s+/g, " ")
    .slice(0, projectNameBytes)
    .trim();
  return name === "" ? "Untitled" : name;
}

/** The name `base` takes as the `n`th project of that name: "Untitled", "Untitled 2", … */
export function numberedProjectName(base: string, n: number): string {
  if (n <= 1) return base;
  const suffix = ` ${n}`;
  return cutToBytes(base, projectNameBytes - suffix.length).trim() + suffix;
}

/** The time of an earlier version from its file name, or null. */
export function backupTime(file: string): number | null {
  const stem = file.endsWith(".quillary") ? file.slice(0, -".quillary".length) : file;
  const last = stem.split(".").at(-1) ?? "";
  const ms = Number(last);
  return Number.isFinite(ms) && ms > 0 ? ms : null;
}
