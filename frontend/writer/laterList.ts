// The parked ideas: added at the front, ticked off, removed, and the finished ones cleared.
import type { LaterItem } from "../app/projectFile";

export const laterTextLimit = 500;

/** A random version-4 UUID; outside a secure context (a LAN address) crypto.randomUUID is missing. */
export function randomUuid(c: Pick<Crypto, "getRandomValues"> & { randomUUID?: () => string } = crypto): string {
  if (typeof c.randomUUID === "function") return c.randomUUID();
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The list with a new idea at the front, or the list itself when the text is blank. */
export function parkIdea(items: readonly LaterItem[], text: string, now: number, id: () => string = randomUuid): readonly LaterItem[] {
  const kept = text.trim().slice(0, laterTextLimit);
  if (kept === "") return items;
  return [{ id: id(), text: kept, done: false, at: now }, ...items];
}

export const toggleIdea = (items: readonly LaterItem[], id: string): readonly LaterItem[] =>
  items.map((item) => (item.id === id ? { ...item, done: !item.done } : item));

export const removeIdea = (items: readonly LaterItem[], id: string): readonly LaterItem[] => {
  const next = items.filter((item) => item.id !== id);
  return next.length === items.length ? items : next;
};

export const clearFinished = (items: readonly LaterItem[]): readonly LaterItem[] => {
  const next = items.filter((item) => !item.done);
  return next.length === items.length ? items : next;
};

/** How many ideas wait: the status bar's count. */
export const openIdeas = (items: readonly LaterItem[]): number => items.reduce((n, item) => n + (item.done ? 0 : 1), 0);
