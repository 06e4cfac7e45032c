// The palette's items (characters, scenes, places and actions) and their filtering by query.
import { formatEighths } from "../model";
import type { Schedule } from "../production/production";
import type { SceneSummary } from "../production/sceneSummary";
import { scheduleDays } from "../production/stripboard";

export type PaletteGroup = "Characters" | "Scenes" | "Go to" | "Do something";
export const paletteGroups: readonly PaletteGroup[] = ["Characters", "Scenes", "Go to", "Do something"];

export interface PaletteItem {
  group: PaletteGroup;
  badge: string;
  label: string;
  hint?: string;
  keys?: string;
  /** The searched text, in lower case. */
  words: string;
  run: () => void;
}

export interface PaletteAction {
  label: string;
  hint?: string;
  keys?: string;
  run: () => void;
}

export interface PaletteSources<P extends string> {
  scenes: readonly SceneSummary[];
  places: readonly P[];
  placeTitle: (place: P) => string;
  placeStage: (place: P) => string;
  dayOf: (sceneId: string) => string | undefined;
  onScene: (sceneId: string) => void;
  onPlace: (place: P) => void;
  actions: readonly PaletteAction[];
}

const titled = (name: string) => name.charAt(0) + name.slice(1).toLowerCase();

export function paletteItems<P extends string>(src: PaletteSources<P>): PaletteItem[] {
  const items: PaletteItem[] = [];
  const speaks = new Map<string, string[]>();
  for (const s of src.scenes)
    for (const name of s.speaking) {
      const list = speaks.get(name);
      if (!list) speaks.set(name, [s.id]);
      else if (!list.includes(s.id)) list.push(s.id);
    }
  for (const [name, ids] of speaks)
    items.push({
      group: "Characters",
      badge: name.charAt(0) || "?",
      label: titled(name),
      hint: `Speaks in ${ids.length} ${ids.length === 1 ? "scene" : "scenes"}. Opens the first.`,
      words: name.toLowerCase(),
      run: () => src.onScene(ids[0]),
    });
  src.scenes.forEach((s, i) => {
    const number = s.number ?? String(i + 1);
    const day = src.dayOf(s.id);
    const hint = [day ?? "", `${formatEighths(s.eighths)} pages`, s.speaking.slice(0, 3).join(", ")].filter((x) => x !== "").join(" · ");
    items.push({
      group: "Scenes",
      badge: number,
      label: s.heading,
      hint,
      words: [s.heading, number, ...s.speaking].join(" ").toLowerCase(),
      run: () => src.onScene(s.id),
    });
  });
  for (const p of src.places) {
    const title = src.placeTitle(p);
    const stage = src.placeStage(p);
    items.push({ group: "Go to", badge: "→", label: title, hint: stage, words: `${title} ${stage}`.toLowerCase(), run: () => src.onPlace(p) });
  }
  for (const a of src.actions)
    items.push({
      group: "Do something",
      badge: "·",
      label: a.label,
      hint: a.hint,
      keys: a.keys,
      words: `${a.label} ${a.hint ?? ""}`.toLowerCase(),
      run: a.run,
    });
  return items;
}

/** The items that hold every word of the query, group by group, each cut to 8 (scenes to 5 without a query). */
export function filterPalette(items: readonly PaletteItem[], query: string): PaletteItem[] {
  const parts = query.toLowerCase().split(/\s+/).filter((p) => p !== "");
  const out: PaletteItem[] = [];
  for (const group of paletteGroups) {
    const limit = parts.length === 0 && group === "Scenes" ? 5 : 8;
    let n = 0;
    for (const item of items) {
      if (n === limit) break;
      if (item.group !== group || !parts.every((p) => item.words.includes(p))) continue;
      out.push(item);
      n++;
    }
  }
  return out;
}

/** The shoot-day label of each scene on a schedule's board. */
export function shootDayOf(schedule: Schedule | undefined, scenes: readonly SceneSummary[]): (sceneId: string) => string | undefined {
  if (schedule === undefined) return () => undefined;
  const byScene = new Map<string, string>();
  for (const { day, sceneIds } of scheduleDays(schedule, scenes).days) for (const id of sceneIds) byScene.set(id, day.label);
  return (id) => byScene.get(id);
}
