// Editing the post-production lists: put and drop, new items and their numbers, frame counts,
// the caption start, credit names as typed, the usual deliverables.
import type { AdrCue, CreditBlock, Deliverable, EditNote, MusicCue, Production, VfxShot } from "./production";
import { sortByTimecode, standardDeliverables } from "./post";
import { parseTimecode } from "./timecode";

export interface PostItems {
  editNotes: EditNote;
  vfxShots: VfxShot;
  musicCues: MusicCue;
  deliverables: Deliverable;
}
export type PostCollection = keyof PostItems;

/** The production with the item in place of the one of its id, or appended. */
export function putPostItem<K extends PostCollection>(production: Production, collection: K, item: PostItems[K]): Production {
  const list = production[collection] as unknown as readonly PostItems[K][];
  const i = list.findIndex((x) => x.id === item.id);
  if (i >= 0 && list[i] === item) return production;
  const next = i < 0 ? [...list, item] : list.map((x, k) => (k === i ? item : x));
  return { ...production, [collection]: next };
}

/**
 * The production with the fields of `change` set on the newest item of that id, a field given as
 * undefined taken off; the rest of the item stays as stored, so a field changed elsewhere meanwhile
 * is kept. The same production when the id is gone or nothing changes.
 */
export function editPostItem<K extends PostCollection>(production: Production, collection: K, id: string, change: Partial<PostItems[K]>): Production {
  const list = production[collection] as unknown as readonly PostItems[K][];
  const i = list.findIndex((x) => x.id === id);
  if (i < 0) return production;
  const item: Record<string, unknown> = { ...list[i] };
  let changed = false;
  for (const [k, v] of Object.entries(change)) {
    if (v === undefined ? !(k in item) : item[k] === v) continue;
    changed = true;
    if (v === undefined) delete item[k];
    else item[k] = v;
  }
  if (!changed) return production;
  return { ...production, [collection]: list.map((x, k) => (k === i ? (item as unknown as PostItems[K]) : x)) };
}

/** The production without the item of that id. */
export function dropPostItem(production: Production, collection: PostCollection, id: string): Production {
  const list = production[collection] as readonly { id: string }[];
  const next = list.filter((x) => x.id !== id);
  return next.length === list.length ? production : { ...production, [collection]: next };
}

/** One above the highest number the pattern reads from the texts, and at least the count plus one. */
export function nextNumber(texts: readonly string[], pattern: RegExp): number {
  let highest = texts.length;
  for (const t of texts) {
    const m = pattern.exec(t.trim());
    if (m) highest = Math.max(highest, Number(m[1]));
  }
  return highest + 1;
}

export const firstNoteTimecode = "01:00:00:00";

/** A new note at the latest readable timecode of the cut, else at the first hour. */
export function newEditNote(notes: readonly EditNote[], id: string, rate = 24): EditNote {
  const readable = sortByTimecode(notes, rate).filter((n) => parseTimecode(n.timecode, rate) !== null);
  const last = readable[readable.length - 1];
  return { id, timecode: last ? last.timecode.trim() : firstNoteTimecode, text: "" };
}

export function newVfxShot(shots: readonly VfxShot[], id: string): VfxShot {
  const n = nextNumber(shots.map((s) => s.code), /^VFX_(\d+)$/i);
  return { id, code: `VFX_${String(n).padStart(3, "0")}`, description: "", status: "not_started" };
}

export function newMusicCue(cues: readonly MusicCue[], id: string): MusicCue {
  const n = nextNumber(cues.map((c) => c.number), /^1M(\d+)$/i);
  return { id, number: `1M${n}`, title: "", timeIn: "", timeOut: "", use: "BI" };
}

export const newDeliverable = (id: string): Deliverable => ({ id, name: "", status: "to_do" });

export const maxFrames = 9_999_999;

/** Frames as typed: only the digits count, at most 9,999,999; none leaves no count. */
export function framesFromText(text: string): number | undefined {
  const digits = text.replace(/\D/g, "");
  return digits === "" ? undefined : Math.min(maxFrames, Number(digits));
}

/** "H:MM:SS" or "HH:MM:SS" in seconds, minutes and seconds below 60; anything else is invalid and 0. */
export function captionStart(text: string): { seconds: number; valid: boolean } {
  const m = /^(\d{1,2}):([0-5]\d):([0-5]\d)$/.exec(text.trim());
  if (!m) return { seconds: 0, valid: false };
  return { seconds: Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]), valid: true };
}

export const creditNamesLimit = 50;

/** The names while typing: split at commas, leading spaces dropped, at most 50; an empty last one stays. */
export function typedCreditNames(text: string): string[] {
  return text.split(",").slice(0, creditNamesLimit).map((n) => n.trimStart());
}

/** The names once the field is left: trimmed, empty ones dropped; the same list when nothing changes. */
export function settledCreditNames(names: readonly string[]): readonly string[] {
  const next = names.map((n) => n.trim()).filter((n) => n !== "");
  return next.length === names.length && next.every((n, i) => n === names[i]) ? names : next;
}

/** The sections with the one at `index` swapped with its neighbour; the ends stay put. */
export function moveSection(sections: readonly CreditBlock[], index: number, step: -1 | 1): readonly CreditBlock[] {
  const other = index + step;
  if (index < 0 || index >= sections.length || other < 0 || other >= sections.length) return sections;
  const next = sections.slice();
  [next[index], next[other]] = [next[other], next[index]];
  return next;
}

const nameKey = (name: string) => name.trim().toLowerCase();

/** The production with each usual deliverable not yet listed by name appended as to do. */
export function addUsualDeliverables(production: Production, newId: () => string): Production {
  const have = new Set(production.deliverables.map((d) => nameKey(d.name)));
  const missing = standardDeliverables.filter((d) => !have.has(nameKey(d.name)));
  if (missing.length === 0) return production;
  const added = missing.map((d): Deliverable => ({ id: newId(), name: d.name, spec: d.spec, status: "to_do" }));
  return { ...production, deliverables: [...production.deliverables, ...added] };
}

/** Of the drafted sections, those whose heading the credits do not have yet. */
export function missingSections(credits: readonly CreditBlock[], drafted: readonly CreditBlock[]): CreditBlock[] {
  const have = new Set(credits.map((c) => nameKey(c.heading)));
  return drafted.filter((d) => !have.has(nameKey(d.heading)));
}

// The fields a cue cannot be read back without stay, even when empty; the others go when emptied.
const required = new Set(["id", "number", "character", "line", "reason", "status"]);

/** The production with the cue changed; empty optional fields are dropped. */
export function editAdrCue(production: Production, id: string, change: Partial<AdrCue>): Production {
  const cues = production.adr ?? [];
  const i = cues.findIndex((c) => c.id === id);
  if (i < 0) return production;
  const merged: Record<string, unknown> = { ...cues[i], ...change };
  for (const [k, v] of Object.entries(merged)) if (!required.has(k) && (v === undefined || v === "")) delete merged[k];
  const next = cues.slice();
  next[i] = merged as unknown as AdrCue;
  return { ...production, adr: next };
}
