// The writer's preferences: one record, read from its stored JSON with every value checked and
// clamped, and the colour themes it chooses between.
import { platformWords } from "../model/platformWords";

export type ThemeId = "auto" | "linen" | "mist" | "dusk" | "night";
export type GoalUnit = "words" | "pages" | "minutes";
export type SoundId = "off" | "rain" | "brown" | "ocean" | "fire";

export interface Goal {
  amount: number;
  unit: GoalUnit;
}

export interface Prefs {
  theme: ThemeId;
  focus: boolean;
  typewriter: boolean;
  quietChecks: boolean;
  showNavigator: boolean;
  showChecks: boolean;
  goal: Goal | null;
  sound: SoundId;
  volume: number;
  sprintMinutes: number;
  zoom: number;
  shield: boolean;
  contrast: "more" | "system";
  motion: "reduce" | "system";
  checkIns: boolean;
  /** Values of later versions are kept as stored. */
  [other: string]: unknown;
}

export const prefsKey = "quillary.prefs";

export const themes: readonly { id: ThemeId; name: string; hint: string }[] = [
  { id: "auto", name: "Auto", hint: `Linen by day, Dusk at night (follows your ${platformWords().desktop})` },
  { id: "linen", name: "Linen", hint: "Warm paper and sage" },
  { id: "mist", name: "Mist", hint: "Cool, quiet grey-blue" },
  { id: "dusk", name: "Dusk", hint: "Soft warm dark" },
  { id: "night", name: "Night", hint: "Low-light, low contrast" },
];

const defaultGoal: Goal = { amount: 500, unit: "words" };

export const defaultPrefs: Readonly<Prefs> = Object.freeze({
  theme: "auto",
  focus: false,
  typewriter: false,
  quietChecks: true,
  showNavigator: true,
  showChecks: false,
  goal: defaultGoal,
  sound: "off",
  volume: 0.35,
  sprintMinutes: 25,
  zoom: 1,
  shield: true,
  contrast: "system",
  motion: "system",
  checkIns: false,
}) as Prefs;

const themeIds = new Set<string>(themes.map((t) => t.id));
const sounds = new Set<string>(["off", "rain", "brown", "ocean", "fire"]);
const units = new Set<string>(["words", "pages", "minutes"]);

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const asBool = (v: unknown, fallback: boolean) => (typeof v === "boolean" ? v : fallback);

/** A zoom kept between 0.6 and 2 and rounded to tenths. */
export function clampZoom(zoom: number): number {
  return clamp(Math.round(zoom * 10) / 10, 0.6, 2);
}

/** The zoom one step in or out. */
export const stepZoom = (zoom: number, step: number): number => clampZoom(zoom + step);

function readGoal(v: unknown): Goal | null {
  if (v === null) return null;
  if (typeof v !== "object" || Array.isArray(v)) return defaultGoal;
  const g = v as { amount?: unknown; unit?: unknown };
  if (!finite(g.amount) || g.amount <= 0 || typeof g.unit !== "string" || !units.has(g.unit)) return defaultGoal;
  return { amount: g.amount, unit: g.unit as GoalUnit };
}

/** The preferences from their stored JSON text: defaults under what is stored, each value checked. */
export function readPrefs(text: string | null | undefined): Prefs {
  let stored: unknown = {};
  try {
    stored = text == null ? {} : JSON.parse(text);
  } catch {
    return { ...defaultPrefs };
  }
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) stored = {};
  const s = { ...defaultPrefs, ...(stored as Record<string, unknown>) };
  return {
    ...s,
    theme: typeof s.theme === "string" && themeIds.has(s.theme) ? (s.theme as ThemeId) : "auto",
    focus: asBool(s.focus, false),
    typewriter: asBool(s.typewriter, false),
    quietChecks: asBool(s.quietChecks, true),
    showNavigator: asBool(s.showNavigator, true),
    showChecks: asBool(s.showChecks, false),
    goal: readGoal(s.goal),
    sound: typeof s.sound === "string" && sounds.has(s.sound) ? (s.sound as SoundId) : "off",
    volume: finite(s.volume) ? clamp(s.volume, 0, 1) : 0,
    sprintMinutes: finite(s.sprintMinutes) ? clamp(Math.round(s.sprintMinutes), 5, 120) : 25,
    zoom: finite(s.zoom) && s.zoom !== 0 ? clamp(s.zoom, 0.6, 2) : 1,
    shield: s.shield !== false,
    contrast: s.contrast === "more" ? "more" : "system",
    motion: s.motion === "reduce" ? "reduce" : "system",
    checkIns: s.checkIns === true,
  };
}

/** The root element's attributes for the preferences: theme always, contrast and motion only when set. */
export function rootAttributes(prefs: Pick<Prefs, "theme" | "contrast" | "motion">): Record<"data-theme" | "data-contrast" | "data-motion", string | null> {
  return {
    "data-theme": prefs.theme,
    "data-contrast": prefs.contrast === "more" ? "more" : null,
    "data-motion": prefs.motion === "reduce" ? "reduce" : null,
  };
}
