// Day-out-of-days: for each cast member, a code per shoot day.
import type { Production, Schedule } from "./production";
import type { SceneSummary } from "./sceneSummary";
import { scheduleDays } from "./stripboard";

export type DayCode = "SW" | "W" | "WF" | "SWF" | "H" | "SWD" | "WD" | "PW" | "PWF" | "PWD";

/** Cast names (upper case) in order of first appearance, each with one code or null per shoot day. */
export type DayOutOfDays = Map<string, (DayCode | null)[]>;

function castTagNames(production: Production | undefined): Map<string, string[]> {
  const byScene = new Map<string, string[]>();
  for (const tag of production?.tags ?? []) {
    if (tag.category !== "cast") continue;
    const list = byScene.get(tag.sceneId);
    const name = tag.name.trim().toUpperCase();
    if (list === undefined) byScene.set(tag.sceneId, [name]);
    else list.push(name);
  }
  return byScene;
}

function dropAfterByName(production: Production | undefined): Map<string, number> {
  const out = new Map<string, number>();
  for (const e of production?.elements ?? []) {
    if (e.category !== "cast" || e.dropAfter === undefined) continue;
    const name = e.name.trim().toUpperCase();
    if (!out.has(name)) out.set(name, e.dropAfter);
  }
  return out;
}

function codesFor(worked: readonly number[], dayCount: number, dropAfter: number | undefined): (DayCode | null)[] {
  const codes: (DayCode | null)[] = new Array<DayCode | null>(dayCount).fill(null);
  const first = worked[0];
  const last = worked[worked.length - 1];
  for (let d = first; d <= last; d++) codes[d] = "H";
  for (const d of worked) codes[d] = first === last ? "SWF" : d === first ? "SW" : d === last ? "WF" : "W";
  if (dropAfter === undefined) return codes;
  for (let i = 0; i + 1 < worked.length; i++) {
    const a = worked[i];
    const b = worked[i + 1];
    if (b - a - 1 < dropAfter) continue;
    for (let d = a + 1; d < b; d++) codes[d] = null;
    codes[a] = codes[a] === "SW" ? "SWD" : codes[a] === "PW" ? "PWD" : "WD";
    codes[b] = codes[b] === "WF" ? "PWF" : "PW";
  }
  return codes;
}

/** The day-out-of-days chart of the board's cast: speaking parts and cast tags, with drops and pick-ups. */
export function dayOutOfDays(
  schedule: Schedule,
  scenes: readonly SceneSummary[],
  production?: Production,
): DayOutOfDays {
  const speaking = new Map<string, readonly string[]>();
  for (const s of scenes) if (!speaking.has(s.id)) speaking.set(s.id, s.speaking);
  const tagged = castTagNames(production);
  const { days } = scheduleDays(schedule, scenes);
  const worked = new Map<string, number[]>();
  days.forEach((day, index) => {
    for (const sceneId of day.sceneIds) {
      for (const name of [...(speaking.get(sceneId) ?? []), ...(tagged.get(sceneId) ?? [])]) {
        const list = worked.get(name);
        if (list === undefined) worked.set(name, [index]);
        else if (list[list.length - 1] !== index) list.push(index);
      }
    }
  });
  const drops = dropAfterByName(production);
  const out: DayOutOfDays = new Map();
  for (const [name, list] of worked) out.set(name, codesFor(list, days.length, drops.get(name)));
  return out;
}

/** The chart laid out under the schedule's own list of days: each column reads its day's codes by id,
 * whatever order the days are listed in; a day without a break on the board has no codes. */
export function dayOutOfDaysRows(schedule: Schedule, scenes: readonly SceneSummary[], production?: Production): [string, (DayCode | null)[]][] {
  const column = new Map<string, number>();
  scheduleDays(schedule, scenes).days.forEach((d, i) => column.has(d.day.id) || column.set(d.day.id, i));
  return [...dayOutOfDays(schedule, scenes, production)].map(([name, codes]) => [
    name,
    schedule.days.map((d) => {
      const at = column.get(d.id);
      return at === undefined ? null : (codes[at] ?? null);
    }),
  ]);
}
