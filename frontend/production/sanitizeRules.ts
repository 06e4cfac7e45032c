// Field rules for records read from untrusted JSON. Each reader returns the value
// when it passes its rule and undefined otherwise; nothing here throws.
import { productionLimits } from "./production";

export type JsonObject = { readonly [key: string]: unknown };

/** An object that is not a list (and not null). */
export function isRecord(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A non-empty string of at most 128 characters. */
export function isIdentifier(value: unknown): value is string {
  return typeof value === "string" && value.length > 0 && value.length <= 128;
}

export function id(value: unknown): string | undefined {
  return isIdentifier(value) ? value : undefined;
}

/** A string of at most `max` characters (the empty string included). */
export function text(value: unknown, max: number): string | undefined {
  return typeof value === "string" && value.length <= max ? value : undefined;
}

export function short(value: unknown): string | undefined {
  return text(value, productionLimits.maxShort);
}

export function long(value: unknown): string | undefined {
  return text(value, productionLimits.maxText);
}

/** A string of at most `max` characters that is not only white space. */
export function nonBlank(value: unknown, max: number): string | undefined {
  return typeof value === "string" && value.length <= max && value.trim() !== "" ? value : undefined;
}

export function int(value: unknown, min: number, max: number): number | undefined {
  return typeof value === "number" && Number.isInteger(value) && value >= min && value <= max ? value : undefined;
}

export function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function bool(value: unknown): boolean | undefined {
  return typeof value === "boolean" ? value : undefined;
}

/** `true` only when the value is literally true. */
export function onlyTrue(value: unknown): true | undefined {
  return value === true ? true : undefined;
}

/** A member of a fixed set of strings. */
export function member<T extends string>(set: ReadonlySet<string>, value: unknown): T | undefined {
  return typeof value === "string" && set.has(value) ? (value as T) : undefined;
}

export function setOf(values: readonly string[] | object): ReadonlySet<string> {
  return new Set(Array.isArray(values) ? values : Object.keys(values));
}

const datePattern = /^\d{4}-\d{2}-\d{2}$/;
const clockPattern = /^\d{1,2}:\d{2}$/;

/** A calendar date written YYYY-MM-DD (the values are not checked further). */
export function date(value: unknown): string | undefined {
  return typeof value === "string" && datePattern.test(value) ? value : undefined;
}

/** A clock time: one or two digits, a colon and two digits. */
export function clock(value: unknown): string | undefined {
  return typeof value === "string" && clockPattern.test(value) ? value : undefined;
}

const dateTimePattern =
  /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?(?:Z|[+-](\d{2}):(\d{2}))?$/;

function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/**
 * An ISO 8601 date and time, checked by pattern and value ranges rather than by
 * the engine's lenient date parser, so every engine keeps the same values.
 */
export function dateTime(value: unknown): string | undefined {
  if (typeof value !== "string" || value.length > 64) return undefined;
  const m = dateTimePattern.exec(value);
  if (!m) return undefined;
  const [year, month, day, hour, minute] = [m[1], m[2], m[3], m[4], m[5]].map(Number);
  const second = m[6] === undefined ? 0 : Number(m[6]);
  const offsetHour = m[7] === undefined ? 0 : Number(m[7]);
  const offsetMinute = m[8] === undefined ? 0 : Number(m[8]);
  const ok =
    month >= 1 &&
    month <= 12 &&
    day >= 1 &&
    day <= daysInMonth(year, month) &&
    hour <= 23 &&
    minute <= 59 &&
    second <= 59 &&
    offsetHour <= 23 &&
    offsetMinute <= 59;
  return ok ? value : undefined;
}

const pictureUrlPattern = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/=]+$/;

/** A picture as a PNG, JPEG or WebP data URL of at most `max` characters. */
export function pictureUrl(value: unknown, max: number): string | undefined {
  return typeof value === "string" && value.length <= max && pictureUrlPattern.test(value) ? value : undefined;
}

/** The entries of a list that pass a reader, the first `max` of them. */
export function listOf<T>(value: unknown, read: (entry: unknown) => T | undefined, max: number): T[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const out: T[] = [];
  for (let i = 0; i < value.length && out.length < max; i++) {
    const v = read(value[i]);
    if (v !== undefined) out.push(v);
  }
  return out;
}

/** Identifiers of a list, non-identifiers removed, the first `max`. */
export function idList(value: unknown, max: number = productionLimits.maxStrips): string[] | undefined {
  return listOf(value, id, max);
}

/** Lays the defined optional fields over a record, in the order they are given. */
export function withOptional<T extends object>(base: T, optional: { [K in keyof T]?: T[K] | undefined }): T {
  const out = base as Record<string, unknown>;
  for (const key in optional) {
    const v = optional[key];
    if (v !== undefined) out[key] = v;
  }
  return base;
}

/**
 * The list rule: a value that is not a list gives an empty list; only the first
 * `limit` entries are looked at; an entry is skipped when it is not an object,
 * its key is not an identifier or an item with that key was kept already, or
 * when its own rule fails, in which case its key stays free.
 */
export function sanitizeList<T>(
  value: unknown,
  rule: (entry: JsonObject) => T | null,
  key = "id",
  limit: number = productionLimits.maxRecords,
): T[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: T[] = [];
  const n = Math.min(value.length, limit);
  for (let i = 0; i < n; i++) {
    const entry: unknown = value[i];
    if (!isRecord(entry)) continue;
    const k = entry[key];
    if (!isIdentifier(k) || seen.has(k)) continue;
    const item = rule(entry);
    if (item === null) continue;
    seen.add(k);
    out.push(item);
  }
  return out;
}
