// On set: slates and take numbers, the take log, daily reports and a day's figures.
import { newId } from "../model";
import { csvText, type CsvValue } from "./csv";
import { takeStatusLabels } from "./enumerations";
import { hoursBetween } from "./office";
import { productionLimits, type DailyReport, type Production, type Schedule, type Shot, type Take } from "./production";
import type { SceneSummary } from "./sceneSummary";
import { sceneShots, shotLetter } from "./shots";
import { scheduleDays } from "./stripboard";

export interface DaySummary {
  scheduled: string[];
  scheduledEighths: number;
  completed: string[];
  partial: string[];
  added: string[];
  missed: string[];
  eighthsShot: number;
  setups: number;
  takes: number;
  circled: number;
  circledSeconds: number;
  hours?: number;
  toDate: {
    days: number;
    totalDays: number;
    scenesDone: number;
    totalScenes: number;
    eighthsDone: number;
    totalEighths: number;
    eighthsScheduled: number;
    aheadEighths: number;
  };
}

const slateKey = (slate: string) => slate.trim().toUpperCase();

/** The scene's number, then the shot's letters when the shot is one of the scene's. */
export function takeSlate(scene: SceneSummary, index: number, shot: Shot | undefined, shots: readonly Shot[]): string {
  const number = scene.number ?? String(index + 1);
  if (shot === undefined) return number;
  const position = sceneShots(shots, scene.id).indexOf(shot);
  return position < 0 ? number : number + shotLetter(position);
}

export function nextTakeNumber(takes: readonly Take[], slate: string): number {
  const key = slateKey(slate);
  let highest = 0;
  for (const t of takes) if (slateKey(t.slate) === key) highest = Math.max(highest, t.take);
  return highest + 1;
}

export function addTake(production: Production, take: Omit<Take, "id">): Production {
  const takes = production.takes ?? [];
  if (takes.length >= productionLimits.maxRecords) return production;
  const ids = new Set(takes.map((t) => t.id));
  let id = newId("tk");
  while (ids.has(id)) id = newId("tk");
  return { ...production, takes: [...takes, { id, ...take }] };
}

/** The production with the take changed; a change to undefined removes that field. */
export function updateTake(production: Production, id: string, changes: Partial<Omit<Take, "id">>): Production {
  const takes = production.takes ?? [];
  const i = takes.findIndex((t) => t.id === id);
  if (i < 0) return production;
  const next: Take = { ...takes[i], ...changes, id };
  for (const key of Object.keys(changes) as (keyof Take)[]) if (next[key] === undefined) delete next[key];
  if (JSON.stringify(next) === JSON.stringify(takes[i])) return production;
  const list = takes.slice();
  list[i] = next;
  return { ...production, takes: list };
}

export function removeTake(production: Production, id: string): Production {
  const takes = production.takes ?? [];
  const list = takes.filter((t) => t.id !== id);
  return list.length === takes.length ? production : { ...production, takes: list };
}

export function dayReport(production: Production, dayId: string): DailyReport {
  return (production.reports ?? []).find((r) => r.dayId === dayId) ?? { id: `dr_${dayId}`, dayId, completed: [], partial: [] };
}

export function putDayReport(production: Production, report: DailyReport): Production {
  const reports = production.reports ?? [];
  const old = reports.find((r) => r.dayId === report.dayId);
  if (old === report) return production;
  return { ...production, reports: [...reports.filter((r) => r.dayId !== report.dayId), report] };
}

export function setSceneProgress(report: DailyReport, sceneId: string, state: string): DailyReport {
  const completed = report.completed.filter((id) => id !== sceneId);
  const partial = report.partial.filter((id) => id !== sceneId);
  if (state === "done") completed.push(sceneId);
  else if (state === "partial") partial.push(sceneId);
  const same = (a: string[], b: string[]) => a.length === b.length && a.every((x, i) => x === b[i]);
  if (same(completed, report.completed) && same(partial, report.partial)) return report;
  return { ...report, completed, partial };
}

export function daySummary(production: Production, scenes: readonly SceneSummary[], schedule: Schedule, dayId: string): DaySummary {
  const eighths = new Map<string, number>();
  for (const s of scenes) if (!eighths.has(s.id)) eighths.set(s.id, s.eighths);
  const sum = (ids: Iterable<string>) => {
    let n = 0;
    for (const id of ids) n += eighths.get(id) ?? 0;
    return n;
  };
  const { days } = scheduleDays(schedule, scenes);
  const at = days.findIndex((d) => d.day.id === dayId);
  const day = at >= 0 ? days[at] : undefined;
  const report = dayReport(production, dayId);
  const takes = (production.takes ?? []).filter((t) => t.dayId === dayId);
  const scheduled = day?.sceneIds ?? [];
  const onDay = new Set(scheduled);
  const shotToday = new Set([...report.completed, ...report.partial]);
  // Completed to date: this day's report and those of the days before it on the board.
  const done = new Set<string>(report.completed);
  for (const d of days.slice(0, Math.max(0, at))) for (const id of dayReport(production, d.day.id).completed) done.add(id);
  const live = scenes.filter((s) => !s.omitted);
  const liveIds = new Set(live.map((s) => s.id));
  const eighthsDone = sum([...done].filter((id) => liveIds.has(id)));
  const eighthsScheduled = days.slice(0, at + 1).reduce((n, d) => n + d.eighths, 0);
  const circled = takes.filter((t) => t.circled);
  const worked = hoursBetween(report.crewCall, report.cameraWrap);
  const summary: DaySummary = {
    scheduled,
    scheduledEighths: day?.eighths ?? 0,
    completed: report.completed,
    partial: report.partial,
    added: report.completed.filter((id) => !onDay.has(id)),
    missed: scheduled.filter((id) => !shotToday.has(id)),
    eighthsShot: sum(report.completed),
    setups: new Set(takes.map((t) => slateKey(t.slate))).size,
    takes: takes.length,
    circled: circled.length,
    circledSeconds: circled.reduce((n, t) => n + (t.seconds ?? 0), 0),
    toDate: {
      days: at + 1,
      totalDays: days.length,
      scenesDone: [...done].filter((id) => liveIds.has(id)).length,
      totalScenes: live.length,
      eighthsDone,
      totalEighths: live.reduce((n, s) => n + s.eighths, 0),
      eighthsScheduled,
      aheadEighths: eighthsDone - eighthsScheduled,
    },
  };
  if (worked !== null) summary.hours = Math.max(0, worked - (hoursBetween(report.lunchStart, report.lunchEnd) ?? 0));
  return summary;
}

export function takeLogCsv(production: Production, scenes: readonly SceneSummary[], schedule?: Schedule): string {
  const dayLabels = new Map<string, string>();
  if (schedule !== undefined) for (const { day } of scheduleDays(schedule, scenes).days) dayLabels.set(day.id, day.label);
  const numbers = new Map<string, string>();
  scenes.forEach((s, i) => numbers.has(s.id) || numbers.set(s.id, s.number ?? String(i + 1)));
  const shots = new Map(production.shots.map((s) => [s.id, s]));
  const rows: CsvValue[][] = [
    ["Day", "Scene", "Slate", "Take", "Camera", "Time", "Length (s)", "Circled", "Status", "Shot", "Lens", "Sound", "Note"],
  ];
  for (const t of production.takes ?? []) {
    const shot = t.shotId !== undefined ? shots.get(t.shotId) : undefined;
    rows.push([
      t.dayId !== undefined ? (dayLabels.get(t.dayId) ?? "") : "",
      numbers.get(t.sceneId) ?? "",
      t.slate,
      t.take,
      t.camera,
      t.time,
      t.seconds,
      t.circled ? "Yes" : "",
      // a take without a status is a good one: the logger stores only the others
      takeStatusLabels[t.status ?? "good"],
      shot ? `${shot.size} ${shot.description}`.trim() : "",
      t.lens ?? shot?.lens,
      t.sound,
      t.note,
    ]);
  }
  return csvText(rows, "A");
}

/** The picked shoot day: the chosen one, else the one dated today, else the first. */
export function pickedDay<T extends { day: { id: string; date?: string } }>(days: readonly T[], chosenId: string | null, today: string): T | undefined {
  return days.find((d) => d.day.id === chosenId) ?? days.find((d) => d.day.date === today) ?? days[0];
}

export interface TakeGroup {
  slate: string;
  takes: Take[];
}

/** Takes by slate: the most recently started slate first, and in each the newest take first. */
export function takeGroups(takes: readonly Take[]): TakeGroup[] {
  const groups = new Map<string, TakeGroup>();
  for (const t of takes) {
    const key = slateKey(t.slate);
    const group = groups.get(key);
    if (group === undefined) groups.set(key, { slate: t.slate, takes: [t] });
    else group.takes.push(t);
  }
  return [...groups.values()].reverse().map((g) => ({ slate: g.slate, takes: g.takes.reverse() }));
}

export interface LoggerStart {
  sceneId: string | undefined;
  shotId: string | undefined;
  camera: string;
}

/** Where the take logger starts: from the day's last take, else the first offered scene on camera "A". */
export function loggerStart(dayTakes: readonly Take[], firstSceneId: string | undefined): LoggerStart {
  const last = dayTakes[dayTakes.length - 1];
  if (last === undefined) return { sceneId: firstSceneId, shotId: undefined, camera: "A" };
  return { sceneId: last.sceneId, shotId: last.shotId, camera: last.camera ?? "A" };
}
