// The stripboard: scenes ordered into shoot days, a day break closing each day.
import { dayId, scheduleId } from "./ids";
import { productionLimits, type Schedule, type ShootDay, type Strip } from "./production";
import type { SceneSetting, SceneSummary } from "./sceneSummary";

export interface ScheduledDay {
  day: ShootDay;
  sceneIds: string[];
  eighths: number;
}

export interface BoardDays {
  days: ScheduledDay[];
  unscheduled: string[];
}

const settingOrder: Readonly<Record<SceneSetting, number>> = { INT: 0, "INT/EXT": 1, EXT: 2, UNKNOWN: 3 };
const nightWords = /NIGHT|DUSK|EVENING|SUNSET/;

function isNight(scene: SceneSummary): boolean {
  return scene.time !== null && nightWords.test(scene.time);
}

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** A first board: scenes grouped by location, setting and day before night, at most `dayLength` eighths a day. */
export function draftSchedule(scenes: readonly SceneSummary[], name = "Draft schedule", dayLength = 40): Schedule {
  const sorted = scenes
    .filter((s) => !s.omitted)
    .map((scene, index) => ({ scene, index, night: isNight(scene) ? 1 : 0 }))
    .sort(
      (a, b) =>
        compareText(a.scene.location ?? "", b.scene.location ?? "") ||
        settingOrder[a.scene.setting] - settingOrder[b.scene.setting] ||
        a.night - b.night ||
        a.index - b.index,
    );
  const days: ShootDay[] = [];
  const strips: Strip[] = [];
  let total = 0;
  for (const { scene } of sorted) {
    if (days.length === 0 || (total + scene.eighths > dayLength && total > 0)) {
      if (days.length > 0) strips.push({ kind: "day_break", dayId: days[days.length - 1].id });
      // Fresh ids, so call sheets and reports of an earlier board never attach to these days.
      days.push({ id: dayId(), label: `Day ${days.length + 1}` });
      total = 0;
    }
    strips.push({ kind: "scene", sceneId: scene.id });
    total += scene.eighths;
  }
  if (days.length > 0) strips.push({ kind: "day_break", dayId: days[days.length - 1].id });
  return { id: scheduleId(), name: name.slice(0, productionLimits.maxShort), days, strips };
}

/** The board read into shoot days, and the scenes after the last day break. */
export function scheduleDays(schedule: Schedule, scenes: readonly SceneSummary[]): BoardDays {
  const eighths = new Map<string, number>();
  for (const s of scenes) if (!eighths.has(s.id)) eighths.set(s.id, s.eighths);
  const dayById = new Map<string, ShootDay>();
  for (const d of schedule.days) if (!dayById.has(d.id)) dayById.set(d.id, d);
  const days: ScheduledDay[] = [];
  let sceneIds: string[] = [];
  let total = 0;
  for (const strip of schedule.strips) {
    if (strip.kind === "scene") {
      sceneIds.push(strip.sceneId);
      total += eighths.get(strip.sceneId) ?? 0;
    } else if (strip.kind === "day_break") {
      const day = dayById.get(strip.dayId);
      if (day !== undefined) days.push({ day, sceneIds, eighths: total });
      sceneIds = [];
      total = 0;
    }
  }
  return { days, unscheduled: sceneIds };
}

function withBoard(schedule: Schedule, days: ShootDay[], strips: Strip[]): Schedule {
  return { id: schedule.id, name: schedule.name, days, strips };
}

function sameList<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

/**
 * The board with its days in the order of their day breaks, labelled Day 1, Day 2 and
 * so on; a day without a break disappears, and so does a break without a day or a
 * second break of one day. The very schedule comes back when nothing changes.
 */
function relabel(schedule: Schedule, strips: Strip[], daysIn: readonly ShootDay[] = schedule.days): Schedule {
  const dayById = new Map<string, ShootDay>();
  for (const d of daysIn) if (!dayById.has(d.id)) dayById.set(d.id, d);
  const placed = new Set<string>();
  const days: ShootDay[] = [];
  const kept = strips.filter((strip) => {
    if (strip.kind !== "day_break") return true;
    const day = dayById.get(strip.dayId);
    if (day === undefined || placed.has(day.id)) return false;
    placed.add(day.id);
    const label = `Day ${days.length + 1}`;
    days.push(day.label === label ? day : { id: day.id, label, ...(day.date === undefined ? {} : { date: day.date }) });
    return true;
  });
  const finalStrips = sameList(kept, schedule.strips) ? schedule.strips : kept;
  const finalDays = sameList(days, schedule.days) ? schedule.days : days;
  if (finalStrips === schedule.strips && finalDays === schedule.days) return schedule;
  return withBoard(schedule, finalDays, finalStrips);
}

function validIndex(index: number, length: number): boolean {
  return Number.isInteger(index) && index >= 0 && index < length;
}

/** Moves one strip to another place on the board. */
export function moveStrip(schedule: Schedule, from: number, to: number): Schedule {
  const n = schedule.strips.length;
  if (!validIndex(from, n) || !validIndex(to, n) || from === to) return schedule;
  const strips = schedule.strips.slice();
  const [strip] = strips.splice(from, 1);
  strips.splice(Math.min(to, strips.length), 0, strip);
  return relabel(schedule, strips);
}

/** Ends a new day, of id `id`, after the strip at `index`. */
export function insertDayBreak(schedule: Schedule, index: number, id: string = dayId()): Schedule {
  if (!validIndex(index, schedule.strips.length)) return schedule;
  const day: ShootDay = { id, label: "" };
  const strips = schedule.strips.slice();
  strips.splice(index + 1, 0, { kind: "day_break", dayId: day.id });
  return relabel(schedule, strips, [...schedule.days, day]);
}

/** Removes a day break with its day; its scenes join the next day. */
export function removeDayBreak(schedule: Schedule, index: number): Schedule {
  if (!validIndex(index, schedule.strips.length)) return schedule;
  const strip = schedule.strips[index];
  if (strip.kind !== "day_break") return schedule;
  const strips = schedule.strips.filter((_, i) => i !== index);
  return relabel(
    schedule,
    strips,
    schedule.days.filter((d) => d.id !== strip.dayId),
  );
}

/** Dates a day; an empty or missing date removes the day's date. */
export function setDayDate(schedule: Schedule, dayId: string, date?: string | null): Schedule {
  const target = schedule.days.find((d) => d.id === dayId);
  if (target === undefined) return schedule;
  const next = date === undefined || date === null || date === "" ? undefined : date;
  if (target.date === next) return schedule;
  const changed: ShootDay = next === undefined ? { id: target.id, label: target.label } : { id: target.id, label: target.label, date: next };
  return relabel(
    schedule,
    schedule.strips,
    schedule.days.map((d) => (d === target ? changed : d)),
  );
}

/**
 * Each strip's id, the same wherever the strip goes: its scene's or its day's, or a banner's text,
 * after its kind ("s", "d", "b") and, for a second strip of the same, its count: "s:…", "s2:…".
 */
export function stripIds(strips: readonly Strip[]): string[] {
  const seen = new Map<string, number>();
  return strips.map((s) => {
    const [kind, name] = s.kind === "scene" ? ["s", s.sceneId] : s.kind === "day_break" ? ["d", s.dayId] : ["b", s.text];
    const n = (seen.get(kind + ":" + name) ?? 0) + 1;
    seen.set(kind + ":" + name, n);
    return `${kind}${n === 1 ? "" : n}:${name}`;
  });
}

/** Where a strip goes: just before or after another strip, or last on the board. */
export type StripPlace = { before: string } | { after: string } | "end";

/**
 * A change to a board, made on whatever board is newest when it is applied: a strip moved by id,
 * a day ended after a strip (or before every strip), a day's break taken off, a day dated. A change whose strips or day
 * are no longer on the board leaves it as it is.
 */
export type BoardChange =
  | { kind: "move"; strip: string; to: StripPlace }
  | { kind: "end_day"; after: string | null; day: ShootDay }
  | { kind: "merge"; dayId: string }
  | { kind: "date"; dayId: string; date?: string };

/** The board with the change made; the very schedule when it changes nothing. */
export function applyBoardChange(schedule: Schedule, change: BoardChange): Schedule {
  const ids = stripIds(schedule.strips);
  switch (change.kind) {
    case "move": {
      const from = ids.indexOf(change.strip);
      if (from < 0) return schedule;
      if (change.to === "end") return moveStrip(schedule, from, ids.length - 1);
      const before = "before" in change.to;
      const at = ids.indexOf(before ? (change.to as { before: string }).before : (change.to as { after: string }).after);
      if (at < 0 || at === from) return schedule;
      const to = before ? (from < at ? at - 1 : at) : from < at ? at : at + 1;
      return moveStrip(schedule, from, to);
    }
    case "end_day": {
      const at = change.after === null ? -1 : ids.indexOf(change.after);
      if ((change.after !== null && at < 0) || schedule.days.some((d) => d.id === change.day.id)) return schedule;
      const strips = schedule.strips.slice();
      strips.splice(at + 1, 0, { kind: "day_break", dayId: change.day.id });
      return relabel(schedule, strips, [...schedule.days, change.day]);
    }
    case "merge":
      return removeDayBreak(schedule, schedule.strips.findIndex((s) => s.kind === "day_break" && s.dayId === change.dayId));
    case "date":
      return setDayDate(schedule, change.dayId, change.date);
  }
}

/**
 * The change that takes `change`, made on `before`, back on a later board: the strip back beside
 * the one it stood next to, the new day's break off, the merged day back after the strip it ended
 * with (or first), the old date. Null when `change` changed nothing.
 */
export function boardChangeUndo(before: Schedule, change: BoardChange): BoardChange | null {
  const after = applyBoardChange(before, change);
  if (after === before) return null;
  const ids = stripIds(before.strips);
  switch (change.kind) {
    case "move": {
      const at = ids.indexOf(change.strip);
      const to: StripPlace = at + 1 < ids.length ? { before: ids[at + 1] } : "end";
      return { kind: "move", strip: change.strip, to };
    }
    case "end_day":
      return { kind: "merge", dayId: change.day.id };
    case "merge": {
      const at = before.strips.findIndex((s) => s.kind === "day_break" && s.dayId === change.dayId);
      const day = before.days.find((d) => d.id === change.dayId)!;
      return { kind: "end_day", after: at > 0 ? ids[at - 1] : null, day };
    }
    case "date":
      return { kind: "date", dayId: change.dayId, date: before.days.find((d) => d.id === change.dayId)?.date };
  }
}

/**
 * Follows the script: strips of omitted scenes and of scenes no longer in it go,
 * live scenes not on the board are added at the end, unscheduled, in script order.
 * The very schedule comes back when nothing changes.
 */
export function syncScheduleScenes(schedule: Schedule, scenes: readonly SceneSummary[]): Schedule {
  const live = new Set<string>();
  for (const s of scenes) if (!s.omitted) live.add(s.id);
  const onBoard = new Set<string>();
  let removed = false;
  const strips = schedule.strips.filter((strip) => {
    if (strip.kind !== "scene") return true;
    if (!live.has(strip.sceneId)) {
      removed = true;
      return false;
    }
    onBoard.add(strip.sceneId);
    return true;
  });
  for (const s of scenes) {
    if (s.omitted || onBoard.has(s.id)) continue;
    onBoard.add(s.id);
    strips.push({ kind: "scene", sceneId: s.id });
  }
  if (!removed && strips.length === schedule.strips.length) return schedule;
  return withBoard(schedule, schedule.days, strips);
}

/** The dated shoot days of a board, sorted. */
export function shootDates(schedule: Schedule | undefined, scenes: readonly SceneSummary[]): string[] {
  if (!schedule) return [];
  return scheduleDays(schedule, scenes)
    .days.flatMap((d) => (d.day.date ? [d.day.date] : []))
    .sort();
}
