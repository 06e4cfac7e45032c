// How the production screens read scenes and hand changes back: updaters on the newest record.
import type { Production, Schedule, Shot } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";

/** A change to the production, applied by the application to its newest record. */
export type ProductionUpdate = (latest: Production) => Production;

/** A scene's number: its own, else its 1-based place in the scene list. */
export const sceneNumber = (scene: Pick<SceneSummary, "number">, index: number) => scene.number ?? String(index + 1);

/** "<number>. <heading>", the label of a scene everywhere in the production screens. */
export const sceneLabel = (scene: Pick<SceneSummary, "number" | "heading">, index: number) =>
  `${sceneNumber(scene, index)}. ${scene.heading}`;

/** The production with this schedule first and no other schedule of its id. */
export function withSchedule(production: Production, schedule: Schedule): Production {
  if (production.schedules[0] === schedule) return production;
  return { ...production, schedules: [schedule, ...production.schedules.filter((s) => s.id !== schedule.id)] };
}

/** The speaking parts of the script, "(V.O.)" and the like taken off, first appearance first. */
export function speakingParts(scenes: readonly SceneSummary[]): string[] {
  const seen = new Set<string>();
  for (const s of scenes) for (const name of s.speaking) seen.add(name.replace(/ \([^)]*\)$/, ""));
  return [...seen];
}

/** Eighths of a page as pages: "3/8", "2", "1 5/8". */
export function pages(eighths: number): string {
  const whole = Math.floor(eighths / 8);
  const rest = eighths % 8;
  return whole && rest ? `${whole} ${rest}/8` : whole ? `${whole}` : `${rest}/8`;
}

/** An id of the prefix and the first 16 hex digits of a random UUID: "shot_…", "person_…". */
export const hexId = (prefix: string) => `${prefix}_${crypto.randomUUID().replace(/-/g, "").slice(0, 16)}`;

/**
 * The second cleaning rule: fields undefined or empty text go, but for `kept`, the fields the record
 * cannot be read without (a place's name, a release's title), which stay even when emptied.
 */
export function tidyRecord<T extends object>(item: T, kept: readonly (keyof T)[] = []): T {
  const out = {} as Record<string, unknown>;
  for (const [k, v] of Object.entries(item)) if (kept.includes(k as keyof T) || (v !== undefined && v !== "")) out[k] = v;
  return out as T;
}

/** The list with one item merged with a change and tidied, or removed for `null`; the same list when nothing changes. */
export function editListItem<T extends { id: string }>(list: readonly T[], id: string, change: Partial<T> | null, kept: readonly (keyof T)[] = []): T[] {
  const i = list.findIndex((x) => x.id === id);
  if (i < 0) return list as T[];
  if (change === null) return list.filter((x) => x.id !== id);
  const next = tidyRecord({ ...list[i], ...change }, kept);
  if (sameFields(next, list[i])) return list as T[];
  const out = list.slice();
  out[i] = next;
  return out;
}

/** Whether two records hold the same fields with the same values (compared by identity). */
function sameFields(a: object, b: object): boolean {
  const x = Object.entries(a);
  if (x.length !== Object.keys(b).length) return false;
  return x.every(([k, v]) => (b as Record<string, unknown>)[k] === v);
}

/**
 * The record with the optional list at `key` changed: the same record when the list comes back the
 * same, and without the key when the list is emptied.
 */
export function withListChange<R extends object, K extends keyof R>(record: R, key: K, change: (list: NonNullable<R[K]> & readonly unknown[]) => NonNullable<R[K]>): R {
  const before = (record[key] ?? []) as NonNullable<R[K]> & readonly unknown[];
  const list = change(before) as NonNullable<R[K]> & readonly unknown[];
  if (list === before) return record;
  if (list.length) return { ...record, [key]: list };
  const { [key]: _gone, ...rest } = record;
  return rest as R;
}

// Fields kept even when emptied.
const keptEmpty = new Set(["name", "role", "description", "number", "callTime", "generalCall"]);

/** The first cleaning rule: fields that are undefined or empty text go, but for the kept ones; the same record when none goes. */
export function cleanRecord<T extends object>(item: T): T {
  const out = {} as Record<string, unknown>;
  let dropped = false;
  for (const [k, v] of Object.entries(item)) {
    if (keptEmpty.has(k) || (v !== undefined && v !== "")) out[k] = v;
    else dropped = true;
  }
  return dropped ? (out as T) : item;
}

/** The production with one shot changed (or removed with null); every shot is cleaned. */
export function editShot(production: Production, id: string, change: Partial<Shot> | null): Production {
  const shots = production.shots.flatMap((s) => (s.id !== id ? [s] : change ? [{ ...s, ...change }] : []));
  return { ...production, shots: shots.map(cleanRecord) };
}
