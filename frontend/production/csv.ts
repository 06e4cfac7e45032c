// Production CSV files: the line format, the two quoting rules, the reader, and
// the breakdown and schedule reports.
import { formatEighths } from "../model";
import { castNumbers, categoryLabel, elementKey, listCategories, summarizeElements } from "./breakdown";
import { elementStatusLabels, sceneFlagLabels } from "./enumerations";
import type { Production, Schedule, Tag } from "./production";
import type { SceneSummary } from "./sceneSummary";
import { scheduleDays } from "./stripboard";
import { sceneFlags } from "./suggestions";

export type CsvValue = string | number | null | undefined;

// A spreadsheet reads a cell starting with one of these as a formula.
const formulaStart = /^[=+\-@\t\r]/;
// A bare carriage return ends a row in spreadsheets, so it is quoted like a line feed.
const needsQuotes = /[",\n\r]/;

const quoted = (text: string) => `"${text.replace(/"/g, '""')}"`;

/** Rule A: quote a cell that holds a quote, comma or line end, or starts like a formula (then with an apostrophe inside). */
export function quoteCsvCell(value: CsvValue): string {
  if (value === undefined || value === null) return "";
  const text = String(value);
  if (formulaStart.test(text)) return quoted(`'${text}`);
  return needsQuotes.test(text) ? quoted(text) : text;
}

/** Rule B: an apostrophe before a formula start, then quotes when the text holds a quote, comma or line end. */
export function guardCsvCell(value: string): string {
  const text = formulaStart.test(value) ? `'${value}` : value;
  return needsQuotes.test(text) ? quoted(text) : text;
}

/** Rows joined by CR LF, every row ended, each cell through the file's rule. */
export function csvText(rows: readonly (readonly CsvValue[])[], rule: "A" | "B"): string {
  const cell = rule === "A" ? quoteCsvCell : (v: CsvValue) => guardCsvCell(v === undefined || v === null ? "" : String(v));
  let out = "";
  for (const row of rows) out += row.map(cell).join(",") + "\r\n";
  return out;
}

/** CSV text read into rows: a quote opens a quoted field only at a field's start; CR, LF and CR LF end rows. */
export function readCsv(text: string): string[][] {
  const s = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  const rows: string[][] = [];
  let row: string[] = [];
  let field = "";
  let inQuotes = false;
  let atStart = true;
  let pending = false;
  const endField = () => {
    row.push(field);
    field = "";
    atStart = true;
  };
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    pending = true;
    if (inQuotes) {
      if (ch !== '"') field += ch;
      else if (s[i + 1] === '"') {
        field += '"';
        i++;
      } else inQuotes = false;
      continue;
    }
    if (ch === '"' && atStart) {
      inQuotes = true;
      atStart = false;
    } else if (ch === ",") endField();
    else if (ch === "\n" || ch === "\r") {
      endField();
      rows.push(row);
      row = [];
      pending = false;
      if (ch === "\r" && s[i + 1] === "\n") i++;
    } else {
      field += ch;
      atStart = false;
    }
  }
  if (pending) {
    endField();
    rows.push(row);
  }
  return rows;
}

// ---- shared cells ----

interface SceneCells {
  number: string;
  setting: string;
  set: string;
  dayNight: string;
  pages: string;
}

function sceneCells(production: Production, scenes: readonly SceneSummary[]): Map<string, SceneCells> {
  const breakdowns = new Map(production.sceneBreakdowns.map((b) => [b.sceneId, b]));
  const out = new Map<string, SceneCells>();
  scenes.forEach((s, i) => {
    if (out.has(s.id)) return;
    out.set(s.id, {
      number: s.number ?? String(i + 1),
      setting: s.setting === "UNKNOWN" ? "" : s.setting,
      set: s.location ?? s.heading,
      dayNight: breakdowns.get(s.id)?.timeOfDay ?? s.time ?? "",
      pages: formatEighths(s.eighths),
    });
  });
  return out;
}

function tagsByScene(tags: readonly Tag[]): Map<string, Tag[]> {
  const out = new Map<string, Tag[]>();
  for (const t of tags) {
    const list = out.get(t.sceneId);
    if (list) list.push(t);
    else out.set(t.sceneId, [t]);
  }
  return out;
}

// ---- reports ----

export function elementsCsv(production: Production, scenes: readonly SceneSummary[], category?: string): string {
  const cells = sceneCells(production, scenes);
  const rows: CsvValue[][] = [
    ["Category", "ID", "Element", "Scenes", "Scene count", "Pages", "Max quantity", "Status", "Cost", "Vendor", "Aliases", "Description", "Notes"],
  ];
  for (const e of summarizeElements(production, scenes, category)) {
    const r = e.record;
    rows.push([
      categoryLabel(production, e.category),
      e.number,
      e.name,
      e.scenes.map((s) => cells.get(s.id)!.number).join(" "),
      e.scenes.length,
      formatEighths(e.eighths),
      e.quantity,
      r?.status && elementStatusLabels[r.status],
      r?.cost,
      r?.vendor,
      r?.aliases?.join("; "),
      r?.description,
      r?.notes,
    ]);
  }
  return csvText(rows, "A");
}

export function breakdownSheetsCsv(production: Production, scenes: readonly SceneSummary[], categories?: readonly string[]): string {
  const used = new Set(production.tags.map((t) => t.category));
  const chosen = categories === undefined ? undefined : new Set(categories);
  const columns = listCategories(production, { includeHidden: true }).filter(
    (c) => used.has(c.id) && (chosen === undefined || chosen.has(c.id)),
  );
  const cells = sceneCells(production, scenes);
  const numbers = castNumbers(production, scenes);
  const breakdowns = new Map(production.sceneBreakdowns.map((b) => [b.sceneId, b]));
  const byScene = tagsByScene(production.tags);
  const rows: CsvValue[][] = [
    [
      "Sheet", "Scene", "INT/EXT", "Set", "Day/Night", "Pages", "Script day", "Episode", "Synopsis", "Prep", "Shoot",
      "Screen time", "Unit", "Sequence", "Flags", ...columns.map((c) => c.label),
    ],
  ];
  scenes.forEach((s, i) => {
    const c = cells.get(s.id)!;
    const b = breakdowns.get(s.id);
    const tags = byScene.get(s.id) ?? [];
    const columnCells = columns.map((col) =>
      tags
        .filter((t) => t.category === col.id)
        .map((t) => {
          const n = col.id === "cast" ? numbers.get(t.name.toLowerCase()) : undefined;
          return `${n !== undefined ? `${n}. ` : ""}${t.name}${t.quantity !== undefined ? ` (${t.quantity})` : ""}`;
        })
        .join("; "),
    );
    if (chosen !== undefined && columnCells.every((x) => x === "")) return;
    rows.push([
      i + 1, c.number, c.setting, c.set, c.dayNight, c.pages, b?.scriptDay, b?.episode, b?.synopsis, b?.prep, b?.estimate,
      b?.screenTime, b?.unit, b?.sequence, sceneFlags(production, s.id).map((f) => sceneFlagLabels[f]).join("; "),
      ...columnCells,
    ]);
  });
  return csvText(rows, "A");
}

function castCell(scene: SceneSummary, tags: readonly Tag[], numbers: ReadonlyMap<string, string>): string {
  const seen = new Set<string>();
  const shown: string[] = [];
  for (const name of [...scene.speaking, ...tags.filter((t) => t.category === "cast").map((t) => t.name)]) {
    const lower = name.toLowerCase();
    if (seen.has(lower)) continue;
    seen.add(lower);
    shown.push(numbers.get(lower) ?? name.toUpperCase());
  }
  const isNumber = (x: string) => /^\d+(?:\.\d+)?$/.test(x);
  return shown
    .sort((a, b) => (isNumber(a) && isNumber(b) ? Number(a) - Number(b) : a < b ? -1 : a > b ? 1 : 0))
    .join(", ");
}

export function oneLinerCsv(production: Production, scenes: readonly SceneSummary[], schedule?: Schedule): string {
  const cells = sceneCells(production, scenes);
  const numbers = castNumbers(production, scenes);
  const breakdowns = new Map(production.sceneBreakdowns.map((b) => [b.sceneId, b]));
  const byScene = tagsByScene(production.tags);
  const byId = new Map<string, SceneSummary>();
  for (const s of scenes) if (!byId.has(s.id)) byId.set(s.id, s);
  const rows: CsvValue[][] = [["Shoot day", "Scene", "INT/EXT", "Set", "Day/Night", "Pages", "Cast", "Synopsis", "Script day"]];
  const sceneRow = (s: SceneSummary, day: string): CsvValue[] => {
    const c = cells.get(s.id)!;
    const b = breakdowns.get(s.id);
    return [day, c.number, c.setting, c.set, c.dayNight, c.pages, castCell(s, byScene.get(s.id) ?? [], numbers), b?.synopsis, b?.scriptDay];
  };
  if (schedule === undefined) {
    for (const s of scenes) rows.push(sceneRow(s, ""));
    return csvText(rows, "A");
  }
  // The days are the ones the board's breaks close, as scheduleDays reads them.
  const dayById = new Map(schedule.days.map((d) => [d.id, d]));
  let total = 0;
  // Rows of a day wait for its break, which names the day; banners keep their place.
  const queue: ({ scene: SceneSummary } | { banner: string })[] = [];
  for (const strip of schedule.strips) {
    if (strip.kind === "scene") {
      const s = byId.get(strip.sceneId);
      if (s === undefined) continue;
      queue.push({ scene: s });
      total += s.eighths;
    } else if (strip.kind === "banner") {
      queue.push({ banner: strip.text });
    } else {
      const day = dayById.get(strip.dayId);
      const label = day?.label ?? "Not scheduled";
      for (const item of queue.splice(0)) rows.push("scene" in item ? sceneRow(item.scene, label) : [`— ${item.banner} —`]);
      if (day !== undefined)
        rows.push([`End of ${day.label}${day.date !== undefined ? ` (${day.date})` : ""}`, "", "", "", "", formatEighths(total)]);
      total = 0;
    }
  }
  for (const item of queue) rows.push("scene" in item ? sceneRow(item.scene, "Not scheduled") : [`— ${item.banner} —`]);
  return csvText(rows, "A");
}

export function dailyTotalsCsv(production: Production, scenes: readonly SceneSummary[], schedule: Schedule): string {
  const used = new Set(production.tags.map((t) => t.category));
  const columns = listCategories(production, { includeHidden: true }).filter((c) => c.id !== "notes" && used.has(c.id));
  const byScene = tagsByScene(production.tags);
  const rows: CsvValue[][] = [["Shoot day", "Date", ...columns.map((c) => c.label)]];
  const totals = columns.map(() => 0);
  for (const { day, sceneIds } of scheduleDays(schedule, scenes).days) {
    // Per category and name, the largest quantity of the day.
    const largest = new Map<string, Map<string, number>>();
    for (const id of sceneIds)
      for (const t of byScene.get(id) ?? []) {
        let names = largest.get(t.category);
        if (names === undefined) largest.set(t.category, (names = new Map()));
        const key = t.name.toLowerCase();
        names.set(key, Math.max(names.get(key) ?? 0, t.quantity ?? 1));
      }
    const sums = columns.map((c, i) => {
      let sum = 0;
      for (const q of largest.get(c.id)?.values() ?? []) sum += q;
      totals[i] += sum;
      return sum === 0 ? "" : sum;
    });
    rows.push([day.label, day.date ?? "", ...sums]);
  }
  rows.push(["Total", "", ...totals.map((t) => (t === 0 ? "" : t))]);
  return csvText(rows, "A");
}

export function safetyReportCsv(production: Production, scenes: readonly SceneSummary[]): string {
  const cells = sceneCells(production, scenes);
  const breakdowns = new Map(production.sceneBreakdowns.map((b) => [b.sceneId, b]));
  const byScene = tagsByScene(production.tags);
  const flagged = new Set(
    production.elements.filter((e) => e.flags && e.flags.length > 0).map((e) => elementKey(e.category, e.name)),
  );
  const implying = new Set(["stunts", "animals", "weapons"]);
  const rows: CsvValue[][] = [["Scene", "INT/EXT", "Set", "Day/Night", "Flags", "Elements behind them", "Notes"]];
  for (const s of scenes) {
    const flags = sceneFlags(production, s.id);
    if (flags.length === 0) continue;
    const c = cells.get(s.id)!;
    const names: string[] = [];
    for (const t of byScene.get(s.id) ?? [])
      if ((implying.has(t.category) || flagged.has(elementKey(t.category, t.name))) && !names.includes(t.name))
        names.push(t.name);
    rows.push([c.number, c.setting, c.set, c.dayNight, flags.map((f) => sceneFlagLabels[f]).join("; "), names.join("; "), breakdowns.get(s.id)?.notes]);
  }
  return csvText(rows, "A");
}
