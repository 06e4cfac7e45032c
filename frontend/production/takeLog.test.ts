// The take log's picked day, its groups by slate and where the logger starts.
import { describe, expect, it } from "vitest";
import { loggerStart, nextTakeNumber, pickedDay, takeGroups } from "./onSet";
import type { Take } from "./production";

const take = (id: string, slate: string, n: number, more: Partial<Take> = {}): Take => ({ id, sceneId: "s12", slate, take: n, ...more });
const days = [
  { day: { id: "d1", label: "Day 1", date: "2026-03-09" } },
  { day: { id: "d2", label: "Day 2", date: "2026-03-10" } },
  { day: { id: "d3", label: "Day 3" } },
];

describe("the take log", () => {
  it.each<[string | null, string, string]>([
    [null, "2026-03-10", "d2"],
    [null, "2026-03-11", "d1"],
    ["d3", "2026-03-10", "d3"],
    ["gone", "2026-03-10", "d2"],
  ])("picks %s on %s", (chosen, today, id) => expect(pickedDay(days, chosen, today)?.day.id).toBe(id));

  it("groups the newest slate first and the newest take first", () => {
    const takes = [take("a", "12A", 1), take("b", "12a", 2), take("c", "12B", 1), take("d", "12A", 3)];
    expect(takeGroups(takes).map((g) => [g.slate, g.takes.map((t) => t.id)])).toEqual([
      ["12B", ["c"]],
      ["12A", ["d", "b", "a"]],
    ]);
    expect(nextTakeNumber(takes.slice(0, 3), "12A")).toBe(3);
    expect(takeGroups([])).toEqual([]);
  });

  it("starts from the day's last take, else the first scene on camera A", () => {
    expect(loggerStart([], "s1")).toEqual({ sceneId: "s1", shotId: undefined, camera: "A" });
    expect(loggerStart([take("a", "4", 1, { camera: "B", shotId: "sh" }), take("b", "5", 1, { sceneId: "s5" })], "s1")).toEqual({
      sceneId: "s5",
      shotId: undefined,
      camera: "A",
    });
  });
});
