// The writing log: words added and minutes spent writing per local calendar day, the daily goal
// measured against today, the writing prompts and the month calendar's layout.

export interface WritingDay {
  words: number;
  minutes: number;
}

export type WritingLog = Readonly<Record<string, WritingDay>>;

export type Goal = { unit: "words" | "pages" | "minutes"; amount: number } | null;

export const wordsPerPage = 180;
export const daysKept = 120;
export const daysKey = "quillary.days";
/** A jump of more words than this at once is a paste or an import, not writing. */
export const maxWordsAtOnce = 400;

const pad = (n: number) => String(n).padStart(2, "0");

/** The local date of a moment as "YYYY-MM-DD". */
export function localDateKey(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

const dayKey = /^\d{4}-\d{2}-\d{2}$/;

/** The log from its stored text; anything unreadable gives an empty log. */
export function readWritingLog(text: string | null): WritingLog {
  let value: unknown;
  try {
    value = text === null ? null : JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const out: Record<string, WritingDay> = {};
  for (const [key, day] of Object.entries(value)) {
    if (!dayKey.test(key) || typeof day !== "object" || day === null) continue;
    const { words, minutes } = day as Record<string, unknown>;
    if (typeof words === "number" && Number.isFinite(words) && typeof minutes === "number" && Number.isFinite(minutes))
      out[key] = { words, minutes };
  }
  return out;
}

/** The stored text of the log: its 120 latest days. */
export function writeWritingLog(log: WritingLog): string {
  const keys = Object.keys(log).sort().slice(-daysKept);
  return JSON.stringify(Object.fromEntries(keys.map((k) => [k, log[k]])));
}

/** What the counter remembers between versions. */
export interface CounterState {
  docId: string | null;
  words: number;
  lastMinute: number | null;
}

export const freshCounter: CounterState = { docId: null, words: 0, lastMinute: null };

/**
 * One new version of the script counted. Only the writer's own edits (the editor road) count:
 * another document, a co-writer's update, undo, redo or an import only moves the baseline.
 */
export function countVersion(
  state: CounterState,
  log: WritingLog,
  version: { docId: string; words: number; now: number; typed: boolean },
): { state: CounterState; log: WritingLog } {
  const { docId, words, now, typed } = version;
  const moved: CounterState = { ...state, docId, words };
  if (state.docId !== docId || !typed) return { state: moved, log };
  const change = words - state.words;
  const added = change > 0 && change <= maxWordsAtOnce ? change : 0;
  const minute = Math.floor(now / 60_000);
  const newMinute = change !== 0 && minute !== state.lastMinute;
  if (added === 0 && !newMinute) return { state: moved, log };
  const key = localDateKey(now);
  const day = log[key] ?? { words: 0, minutes: 0 };
  return {
    state: { ...moved, lastMinute: newMinute ? minute : state.lastMinute },
    log: { ...log, [key]: { words: day.words + added, minutes: day.minutes + (newMinute ? 1 : 0) } },
  };
}

export function goalProgress(goal: Goal, today: WritingDay): number {
  if (goal === null) return 0;
  const measure = goal.unit === "words" ? today.words : goal.unit === "minutes" ? today.minutes : today.words / wordsPerPage;
  return Math.min(1, measure / goal.amount);
}

export function goalText(goal: Goal, today: WritingDay): string {
  if (goal === null) return `${today.words} words today`;
  if (goal.unit === "words") return `${today.words} of ${goal.amount} words`;
  if (goal.unit === "minutes") return `${today.minutes} of ${goal.amount} minutes`;
  return `about ${(today.words / wordsPerPage).toFixed(1)} of ${goal.amount} pages`;
}

export const writingPrompts: readonly string[] = [
  "What does {name} want in this scene, right now, in one sentence?",
  "What is the worst thing that could happen next? Write that.",
  "Skip ahead. Write the scene you're most excited about, and come back to this one.",
  "Who in this scene is lying, and about what?",
  "Cut the first line of the scene. Does it start better?",
  "What would {name} never say out loud? Let it leak into what they do.",
  "Write the next five minutes badly, on purpose. Fix it tomorrow.",
  "What changes between the start and the end of this scene? If nothing, what could?",
  "Enter late, leave early: where is the latest this scene could begin?",
  "Give {name} something to do with their hands.",
  "What does the audience know that {name} doesn't?",
  "Describe the place using one sound, one smell and one object.",
  "What is {name} afraid will happen if they lose this argument?",
  "Swap the emotion: play this scene as a comedy for one page, then decide.",
  "Who could walk in right now and make everything worse?",
  "Say the scene's point as a question the next scene answers.",
  "Write the line {name} wishes they'd said. Then write what they actually say.",
  "Take a break. Walk, stretch, drink some water. The scene will wait.",
];

/** A prompt other than the previous one, naming one of the characters or "your lead". */
export function drawPrompt(names: readonly string[], previous: string | null, random: () => number = Math.random): string {
  const name = names.length === 0 ? "your lead" : names[Math.floor(random() * names.length)];
  const fill = (p: string) => p.replaceAll("{name}", name);
  for (;;) {
    const prompt = writingPrompts[Math.floor(random() * writingPrompts.length)];
    // The previous prompt is compared as drawn, before or after its name went in.
    if (prompt !== previous && fill(prompt) !== previous) return fill(prompt);
  }
}

export const monthNames = [
  "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December",
] as const;

/** The cells of a month's calendar, weeks from Monday: null for an empty cell, else the day of the month. */
export function monthCells(year: number, month: number): (number | null)[] {
  const first = new Date(year, month, 1).getDay();
  const length = new Date(year, month + 1, 0).getDate();
  const cells: (number | null)[] = Array.from({ length: (first + 6) % 7 }, () => null);
  for (let d = 1; d <= length; d++) cells.push(d);
  while (cells.length % 7 !== 0) cells.push(null);
  return cells;
}

/** The month's days that hold writing, by key. */
export function daysOfMonth(log: WritingLog, year: number, month: number): [string, WritingDay][] {
  const prefix = `${year}-${pad(month + 1)}-`;
  return Object.entries(log)
    .filter(([k, d]) => k.startsWith(prefix) && (d.words > 0 || d.minutes > 0))
    .sort(([a], [b]) => (a < b ? -1 : 1));
}

/** The names a prompt picks from: the speakers of the caret's scene, else the script's first six. */
export function promptNames(blocks: readonly { id: string; type: string; text: string }[], caretBlockId: string | null, cueName: (cue: string) => string): string[] {
  const all: string[] = [];
  let scene: string[] = [];
  let caretScene: string[] | null = null;
  for (const b of blocks) {
    if (b.type === "scene_heading") scene = [];
    if (b.type === "character") {
      const name = cueName(b.text);
      if (name !== "") {
        if (!scene.includes(name)) scene.push(name);
        if (!all.includes(name)) all.push(name);
      }
    }
    if (b.id === caretBlockId) caretScene = scene;
  }
  // The caret's scene is read to its end: its list keeps growing after the caret block.
  return caretScene !== null && caretScene.length > 0 ? [...caretScene] : all.slice(0, 6);
}
