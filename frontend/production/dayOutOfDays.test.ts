import { describe, expect, it } from "vitest";
import { dayOutOfDays, dayOutOfDaysRows } from "./dayOutOfDays";
import { emptyProduction, type Production, type Schedule, type Strip } from "./production";
import { scene } from "./testFixtures";

/** A board of `days` days with scene "s<n>" on day n (from 1). */
function boardOf(days: number): Schedule {
  const strips: Strip[] = [];
  for (let n = 1; n <= days; n++) strips.push({ kind: "scene", sceneId: `s${n}` }, { kind: "day_break", dayId: `d${n}` });
  return { id: "b", name: "B", days: Array.from({ length: days }, (_, i) => ({ id: `d${i + 1}`, label: `Day ${i + 1}` })), strips };
}

/** Scenes s1..sN where `name` speaks on the given days. */
function scenesOf(days: number, name: string, on: number[]) {
  return Array.from({ length: days }, (_, i) => scene(`s${i + 1}`, { speaking: on.includes(i + 1) ? [name] : [] }));
}

function withDrop(name: string, dropAfter: number): Production {
  return { ...emptyProduction(), elements: [{ id: "e", category: "cast", name: ` ${name.toLowerCase()} `, dropAfter }] };
}

const row = (codes: (string | null)[] | undefined) => codes?.map((c) => c ?? "").join(",");

describe("dayOutOfDays", () => {
  it.each<[string, number, number[], number | undefined, string]>([
    ["days 1 and 3 of 3", 3, [1, 3], undefined, "SW,H,WF"],
    ["days 1 and 3 of 3, dropped after 1 idle day", 3, [1, 3], 1, "SWD,,PWF"],
    ["days 1, 4 and 8 of 8, dropped after 2", 8, [1, 4, 8], 2, "SWD,,,PWD,,,,PWF"],
    ["days 1, 4 and 8 of 8, dropped after 3", 8, [1, 4, 8], 3, "SW,H,H,WD,,,,PWF"],
    ["days 1, 2 and 5 of 5, dropped after 2", 5, [1, 2, 5], 2, "SW,WD,,,PWF"],
    ["one day only", 3, [2], undefined, ",SWF,"],
    ["days 2 to 4 of 5", 5, [2, 3, 4], 5, ",SW,W,WF,"],
    ["a drop that never idles long enough", 4, [1, 2, 3, 4], 1, "SW,W,W,WF"],
  ])("%s", (_name, days, on, drop, expected) => {
    const production = drop === undefined ? undefined : withDrop("ANNA", drop);
    expect(row(dayOutOfDays(boardOf(days), scenesOf(days, "ANNA", on), production).get("ANNA"))).toBe(expected);
  });

  it("lays codes out under the schedule's days by id, whatever their listed order", () => {
    // a board from a file or a peer: days listed 3, 1, 2; a fourth listed day has no break
    const board = boardOf(3);
    const listed = { ...board, days: [board.days[2], board.days[0], { id: "d9", label: "Day 9" }, board.days[1]] };
    const rows = dayOutOfDaysRows(listed, scenesOf(3, "ANNA", [1, 2]));
    expect(rows.map(([name, codes]) => [name, row(codes)])).toEqual([["ANNA", ",SW,,WF"]]);
  });

  it("counts cast tags, lists people in order of first appearance and ignores unscheduled scenes", () => {
    const board = boardOf(2);
    board.strips.push({ kind: "scene", sceneId: "late" });
    const scenes = [
      scene("s1", { speaking: ["42", "BO"] }),
      scene("s2", { speaking: ["ANNA"] }),
      scene("late", { speaking: ["ZED"] }),
    ];
    const production: Production = {
      ...emptyProduction(),
      tags: [
        { id: "t1", sceneId: "s2", category: "cast", name: " __proto__ " },
        { id: "t2", sceneId: "s2", category: "props", name: "GUN" },
        { id: "t3", sceneId: "s1", category: "cast", name: "Anna" },
      ],
    };
    const chart = dayOutOfDays(board, scenes, production);
    expect([...chart.keys()]).toEqual(["42", "BO", "ANNA", "__PROTO__"]);
    expect(row(chart.get("ANNA"))).toBe("SW,WF");
    expect(row(chart.get("42"))).toBe("SWF,");
    expect(chart.has("ZED")).toBe(false);
  });

  it("gives an empty chart for a board without days", () => {
    expect(dayOutOfDays({ id: "b", name: "B", days: [], strips: [{ kind: "scene", sceneId: "s1" }] }, [scene("s1", { speaking: ["A"] })]).size).toBe(0);
  });
});
