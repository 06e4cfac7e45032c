// A stretch of writing: which scenes a sprint touched, the sprint's summary lines, the stored
// resume point and the ambient sounds' cycling order.
import type { ScriptDocument } from "../model";

export interface Sprint {
  endsAt: number;
  minutes: number;
  startWords: number;
}

export interface SprintSummary {
  words: number;
  minutes: number;
  count: number;
  scenes: string[];
}

export type BlockSnapshot = ReadonlyMap<string, string>;

const snapshotText = (b: { text: string; audio?: string }) => `${b.text}\u0000${b.audio ?? ""}`;

/** Each block's text and audio by id. */
export function blockSnapshot(doc: ScriptDocument): BlockSnapshot {
  return new Map(doc.blocks.map((b) => [b.id, snapshotText(b)]));
}

/** The headings of the scenes holding a block that is new or changed since the snapshot. */
export function changedScenes(snapshot: BlockSnapshot, doc: ScriptDocument): string[] {
  const out: string[] = [];
  let scene: string | null = null;
  let counted = false;
  for (const b of doc.blocks) {
    if (b.type === "scene_heading") {
      scene = b.text.trim() || "Untitled scene";
      counted = false;
    }
    if (scene === null || counted) continue;
    if (snapshot.get(b.id) !== snapshotText(b)) {
      counted = true;
      if (!out.includes(scene)) out.push(scene);
    }
  }
  return out;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

/** "{words} words in {minutes} minutes. " and a word of encouragement. */
export function sprintWordsLine(words: number, minutes: number): string {
  const cheer = words >= 300 ? "That's a good stretch." : words > 0 ? "Every line counts." : "Thinking time counts too.";
  return `${plural(words, "word")} in ${minutes} minutes. ${cheer}`;
}

/** "You worked in …" for the scenes a sprint changed, or null when it changed none. */
export function sprintScenesLine(scenes: readonly string[]): string | null {
  if (scenes.length === 0) return null;
  const shown = scenes.slice(0, 4).join(", ");
  const more = scenes.length > 4 ? ` and ${scenes.length - 4} more` : "";
  const list = `${scenes.length > 1 ? `${scenes.length} scenes: ` : ""}${shown}${more}`;
  return `You worked in ${list.replace(/[.?!]+$/, "")}.`;
}

// ---- resume point ----

export interface ResumePoint {
  docId: string;
  blockId: string;
  note: string;
  at: number;
}

export const resumeKey = "quillary.resume";
export const resumeNoteLimit = 2_000;

export function readResumePoint(text: string | null): ResumePoint | null {
  let v: unknown;
  try {
    v = text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof v !== "object" || v === null) return null;
  const { docId, blockId, note, at } = v as Record<string, unknown>;
  if (typeof docId !== "string" || typeof blockId !== "string" || typeof note !== "string" || typeof at !== "number" || !Number.isFinite(at))
    return null;
  return { docId, blockId, note: note.slice(0, resumeNoteLimit), at };
}

export function loadResumePoint(storage?: Pick<Storage, "getItem">): ResumePoint | null {
  try {
    // Read here, inside the try: with storage blocked, touching the page's storage throws.
    return readResumePoint((storage ?? localStorage).getItem(resumeKey));
  } catch {
    return null;
  }
}

export function saveResumePoint(point: ResumePoint, storage?: Pick<Storage, "setItem">): void {
  try {
    (storage ?? localStorage).setItem(resumeKey, JSON.stringify(point));
  } catch {
    // The resume point is a convenience; a full storage loses only it.
  }
}

// ---- sound ----

export type SoundId = "off" | "rain" | "brown" | "ocean" | "fire";
export const soundOrder: readonly SoundId[] = ["off", "rain", "brown", "ocean", "fire"];
export const soundLabels: Record<SoundId, string> = { off: "Sound off", rain: "Rain", brown: "Soft noise", ocean: "Ocean", fire: "Fireplace" };
export const nextSound = (sound: SoundId): SoundId => soundOrder[(soundOrder.indexOf(sound) + 1) % soundOrder.length];

// ---- check-ins ----

export interface CheckInTracker {
  base: number;
  seen: number;
  at: number;
}

export const checkInToast = "You've been writing for an hour. A good moment to stretch, drink some water or rest your eyes.";
const pauseLimit = 15 * 60_000;

/** Today's writing minutes seen once more: the tracker moved on, and whether the hour's check-in is due. */
export function checkIn(
  tracker: CheckInTracker | null,
  minutes: number,
  now: number,
  { enabled, sprinting }: { enabled: boolean; sprinting: boolean },
): { tracker: CheckInTracker; due: boolean } {
  const fresh = { base: minutes, seen: minutes, at: now };
  if (tracker === null || minutes < tracker.seen || now - tracker.at > pauseLimit) return { tracker: fresh, due: false };
  if (minutes === tracker.seen) return { tracker, due: false };
  if (enabled && !sprinting && minutes - tracker.base >= 60) return { tracker: fresh, due: true };
  return { tracker: { ...tracker, seen: minutes, at: now }, due: false };
}

/** Whether the welcome-back card shows: a point saved more than 10 minutes ago, and no tour. */
export const welcomeBackDue = (point: ResumePoint | null, now: number, touring: boolean): boolean =>
  point !== null && !touring && now - point.at > 600_000;

/** The heading of the scene holding a block: the nearest heading at or before it. */
export function sceneOfBlock(doc: ScriptDocument, blockId: string): string | null {
  let heading: string | null = null;
  for (const b of doc.blocks) {
    if (b.type === "scene_heading") heading = b.text;
    if (b.id === blockId) return heading;
  }
  return null;
}

/** The time left in a sprint as "{m}:{ss}", rounded up to whole seconds and never below 0. */
export function sprintClockText(ms: number): string {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}
