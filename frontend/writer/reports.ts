// The characters and locations reports: who speaks how much and where, which places the script
// uses for how long at which times of day, and both as CSV files.
import { formatEighths, type ScriptDocument } from "../model";
import { quoteCsvCell, csvText as csvRows, type CsvValue } from "../production/csv";
import type { SceneSummary } from "../production/sceneSummary";
import { safeFileName } from "../formats/fileNames";
import { listSpeeches } from "../script-logic/dialogueTools";
import { escapeRegExp } from "../script-logic/regExp";
import { speakerName } from "./tableRead";

export interface CharacterReportRow {
  name: string;
  speeches: number;
  words: number;
  scenes: string[];
  mentioned: string[];
  firstPage: number | null;
  lastPage: number | null;
}

export interface LocationReportRow {
  location: string;
  settings: string[];
  scenes: string[];
  eighths: number;
  times: Map<string, number>;
}

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** A name as a whole word, case-insensitive; letters (with their marks), digits and underscore of any script are word characters. */
const wholeWord = (name: string) => new RegExp(`(?<![\\p{L}\\p{M}\\p{N}_])${escapeRegExp(name)}(?![\\p{L}\\p{M}\\p{N}_])`, "iu");

export function characterReport(doc: ScriptDocument, scenes: readonly SceneSummary[]): CharacterReportRow[] {
  const rows = new Map<string, { speeches: number; words: number; scenes: Set<string> }>();
  for (const speech of listSpeeches(doc)) {
    const name = speakerName(speech.cue.text);
    if (name === "") continue;
    let row = rows.get(name);
    if (!row) rows.set(name, (row = { speeches: 0, words: 0, scenes: new Set() }));
    row.speeches++;
    row.words += speech.words;
    if (speech.sceneId !== null) row.scenes.add(speech.sceneId);
  }
  const action = new Map<string, string>();
  let scene: string | null = null;
  for (const b of doc.blocks) {
    if (b.type === "scene_heading") scene = b.id;
    else if (b.type === "action" && scene !== null) action.set(scene, `${action.get(scene) ?? ""} ${b.text}`);
  }
  const position = new Map<string, number>();
  scenes.forEach((s, i) => position.has(s.id) || position.set(s.id, i));
  const pageOf = new Map(scenes.map((s) => [s.id, s.page]));
  const at = (id: string) => position.get(id) ?? Number.MAX_SAFE_INTEGER;
  const out: CharacterReportRow[] = [];
  for (const [name, row] of rows) {
    const speaking = [...row.scenes].sort((a, b) => at(a) - at(b));
    const pattern = wholeWord(name);
    const mentioned = scenes
      .filter((s, i) => position.get(s.id) === i && !row.scenes.has(s.id) && pattern.test(action.get(s.id) ?? ""))
      .map((s) => s.id);
    const pages = [...speaking, ...mentioned].map((id) => pageOf.get(id)).filter((p): p is number => typeof p === "number");
    out.push({
      name,
      speeches: row.speeches,
      words: row.words,
      scenes: speaking,
      mentioned,
      firstPage: pages.length === 0 ? null : Math.min(...pages),
      lastPage: pages.length === 0 ? null : Math.max(...pages),
    });
  }
  return out.sort((a, b) => b.speeches - a.speeches || b.words - a.words || byText(a.name, b.name));
}

export function locationReport(scenes: readonly SceneSummary[]): LocationReportRow[] {
  const rows = new Map<string, LocationReportRow>();
  for (const s of scenes) {
    if (s.omitted || s.heading.trim() === "") continue;
    const key = (s.location ?? s.heading).trim().toUpperCase();
    let row = rows.get(key);
    if (!row) rows.set(key, (row = { location: key, settings: [], scenes: [], eighths: 0, times: new Map() }));
    if (s.setting !== "UNKNOWN" && !row.settings.includes(s.setting)) row.settings.push(s.setting);
    row.scenes.push(s.id);
    row.eighths += s.eighths;
    const time = (s.time ?? "").trim().toUpperCase() || "UNSPECIFIED";
    row.times.set(time, (row.times.get(time) ?? 0) + 1);
  }
  return [...rows.values()].sort((a, b) => b.eighths - a.eighths || byText(a.location, b.location));
}

/** The label of a scene in links and files: its number, else its place in the list, "?" when absent. */
export function sceneNumberOf(scenes: readonly SceneSummary[], id: string): string {
  const i = scenes.findIndex((s) => s.id === id);
  if (i < 0) return "?";
  return scenes[i].number ?? String(i + 1);
}

export const sceneNumbersOf = (scenes: readonly SceneSummary[], ids: readonly string[]): string[] => ids.map((id) => sceneNumberOf(scenes, id));

/** One cell by the production files' quoting rule (rule A). */
export const csvCell = (value: CsvValue): string => quoteCsvCell(value);

/** Rows of cells, every row ended by CR LF. */
export const csvText = (rows: readonly (readonly CsvValue[])[]): string => csvRows(rows, "A");

export function charactersCsv(doc: ScriptDocument, scenes: readonly SceneSummary[]): string {
  const rows: CsvValue[][] = [["Character", "Speeches", "Words", "Scenes speaking", "Speaks in", "Also named in", "First page", "Last page"]];
  for (const r of characterReport(doc, scenes))
    rows.push([
      r.name,
      r.speeches,
      r.words,
      r.scenes.length,
      sceneNumbersOf(scenes, r.scenes).join(" "),
      sceneNumbersOf(scenes, r.mentioned).join(" "),
      r.firstPage,
      r.lastPage,
    ]);
  return csvText(rows);
}

export function locationsCsv(scenes: readonly SceneSummary[]): string {
  const rows: CsvValue[][] = [["Location", "Int/Ext", "Scenes", "Pages", "Time of day", "Scene numbers"]];
  for (const r of locationReport(scenes))
    rows.push([
      r.location,
      r.settings.join("/"),
      r.scenes.length,
      formatEighths(r.eighths),
      [...r.times].map(([time, n]) => `${time} ${n}`).join(", "),
      sceneNumbersOf(scenes, r.scenes).join(" "),
    ]);
  return csvText(rows);
}

/** The file name of a report: "{title} - {what}", cleaned as every download is, with ".csv". */
export const reportFileName = (doc: ScriptDocument, what: "Characters" | "Locations"): string =>
  `${safeFileName(`${doc.titlePage.title || "Untitled"} - ${what}`)}.csv`;
