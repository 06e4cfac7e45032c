import { describe, expect, it, vi } from "vitest";
import type { SceneSummary } from "../production/sceneSummary";
import { filterPalette, paletteItems } from "./palette";

const scene = (i: number, heading: string, speaking: string[]): SceneSummary => ({
  id: `s${i}`, heading, setting: "INT", location: null, time: null, page: 1, eighths: 8, speaking, omitted: false,
});
const scenes = [
  scene(1, "INT. KITCHEN - DAY", ["LENA", "MARCUS"]),
  scene(2, "EXT. GARDEN - NIGHT", ["LENA"]),
  scene(3, "INT. KITCHEN - NIGHT", ["MARCUS", "LENA"]),
  ...Array.from({ length: 10 }, (_, i) => scene(4 + i, `INT. ROOM ${4 + i} - DAY`, [])),
];

function build() {
  const onScene = vi.fn();
  const items = paletteItems({
    scenes,
    places: ["script", "outline"] as const,
    placeTitle: (p) => (p === "script" ? "Script" : "Outline and beats"),
    placeStage: () => "Write",
    dayOf: (id) => (id === "s1" ? "Day 1" : undefined),
    onScene,
    onPlace: vi.fn(),
    actions: [{ label: "Park an idea for later", keys: "Ctrl+Shift+L", run: vi.fn() }],
  });
  return { items, onScene };
}

describe("the palette", () => {
  it("lists characters with the scenes they speak in, opening the first", () => {
    const { items, onScene } = build();
    const lena = items.find((i) => i.label === "Lena")!;
    expect([lena.badge, lena.hint]).toEqual(["L", "Speaks in 3 scenes. Opens the first."]);
    lena.run();
    expect(onScene).toHaveBeenCalledWith("s1");
    expect(items.find((i) => i.group === "Scenes" && i.label === "INT. KITCHEN - DAY")!.hint).toBe("Day 1 · 1 pages · LENA, MARCUS");
    expect(items.find((i) => i.label === "EXT. GARDEN - NIGHT")!.hint).toBe("1 pages · LENA");
  });
  it("shows five scenes without a query and eight with one", () => {
    const { items } = build();
    expect(filterPalette(items, "").filter((i) => i.group === "Scenes")).toHaveLength(5);
    expect(filterPalette(items, "i").filter((i) => i.group === "Scenes")).toHaveLength(8);
  });
  it("keeps an item only when every word of the query occurs in it", () => {
    const { items } = build();
    expect(filterPalette(items, "kitchen  MARCUS").map((i) => i.label)).toEqual(["INT. KITCHEN - DAY", "INT. KITCHEN - NIGHT"]);
    expect(filterPalette(items, "night lena").map((i) => i.label)).toEqual(["EXT. GARDEN - NIGHT", "INT. KITCHEN - NIGHT"]);
    expect(filterPalette(items, "later").map((i) => [i.group, i.badge])).toEqual([["Do something", "·"]]);
    expect(filterPalette(items, "zzz")).toEqual([]);
  });
});
