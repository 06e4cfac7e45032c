import { describe, expect, it } from "vitest";
import type { Schedule, Strip } from "./production";
import { sanitizeProduction } from "./sanitizeProduction";
import {
  applyBoardChange,
  boardChangeUndo,
  draftSchedule,
  insertDayBreak,
  moveStrip,
  removeDayBreak,
  scheduleDays,
  setDayDate,
  shootDates,
  stripIds,
  syncScheduleScenes,
  type BoardChange,
} from "./stripboard";
import { scene } from "./testFixtures";

/** The board as text: scene ids, and "|label" for each day break. */
function board(schedule: Schedule): string {
  const labels = new Map(schedule.days.map((d) => [d.id, d.label]));
  return schedule.strips
    .map((s) => (s.kind === "scene" ? s.sceneId : s.kind === "day_break" ? `|${labels.get(s.dayId)}` : `[${s.text}]`))
    .join(" ");
}

describe("draftSchedule", () => {
  it("gives a day to a scene longer than a day", () => {
    const s = draftSchedule([scene("a", { eighths: 30 }), scene("b", { eighths: 20 }), scene("c", { eighths: 50 })]);
    expect(board(s)).toBe("a |Day 1 b |Day 2 c |Day 3");
    expect(scheduleDays(s, [scene("a", { eighths: 30 }), scene("b", { eighths: 20 }), scene("c", { eighths: 50 })]).days.map((d) => d.eighths)).toEqual([30, 20, 50]);
    expect(s.name).toBe("Draft schedule");
    expect(Object.keys(s)).toEqual(["id", "name", "days", "strips"]);
    expect(s.days.every((d) => d.date === undefined)).toBe(true);
  });

  it("sorts by location, then INT before EXT, then day before night, keeping script order", () => {
    const scenes = [
      scene("n1", { location: "HOUSE", time: "NIGHT", eighths: 1 }),
      scene("e1", { location: "HOUSE", setting: "EXT", eighths: 1 }),
      scene("u1", { location: "HOUSE", setting: "UNKNOWN", eighths: 1 }),
      scene("d1", { location: "HOUSE", time: "DAY", eighths: 1 }),
      scene("ie", { location: "HOUSE", setting: "INT/EXT", eighths: 1 }),
      scene("dusk", { location: "HOUSE", time: "LATER - DUSK", eighths: 1 }),
      scene("d2", { location: "HOUSE", time: "MORNING", eighths: 1 }),
      scene("none", { location: null, eighths: 1 }),
      scene("barn", { location: "BARN", eighths: 1 }),
      scene("gone", { location: "ATTIC", omitted: true }),
    ];
    expect(board(draftSchedule(scenes, "Board", 40))).toBe("none barn d1 d2 n1 dusk ie e1 u1 |Day 1");
  });

  it("fills days up to the day length", () => {
    const scenes = [scene("a", { eighths: 20 }), scene("b", { eighths: 20 }), scene("c", { eighths: 1 }), scene("d", { eighths: 0 })];
    expect(board(draftSchedule(scenes))).toBe("a b |Day 1 c d |Day 2");
    expect(board(draftSchedule(scenes, "Short days", 16))).toBe("a |Day 1 b |Day 2 c d |Day 3");
  });

  it("gives no strips for no scenes, and new day ids on every draft", () => {
    expect(draftSchedule([])).toMatchObject({ days: [], strips: [] });
    const one = draftSchedule([scene("a"), scene("b", { eighths: 40 })]);
    const two = draftSchedule([scene("a"), scene("b", { eighths: 40 })]);
    const ids = [...one.days, ...two.days].map((d) => d.id);
    expect(new Set(ids).size).toBe(4);
    expect(one.id).not.toBe(two.id);
    expect(ids.every((id) => /^day_[0-9a-z]+$/.test(id))).toBe(true);
  });
});

const d1 = { id: "d1", label: "Day 1" };
const d2 = { id: "d2", label: "Day 2" };
const strips: Strip[] = [
  { kind: "scene", sceneId: "a" },
  { kind: "day_break", dayId: "d1" },
  { kind: "banner", text: "Company move" },
  { kind: "scene", sceneId: "b" },
  { kind: "scene", sceneId: "c" },
  { kind: "day_break", dayId: "d2" },
  { kind: "scene", sceneId: "x" },
];
const base: Schedule = { id: "s", name: "Board", days: [d1, d2], strips };
const scenes = [scene("a", { eighths: 3 }), scene("b", { eighths: 5 }), scene("c", { eighths: 7 }), scene("x")];

describe("scheduleDays", () => {
  it("reads days at their breaks, ignoring banners and counting unknown scenes as 0", () => {
    expect(scheduleDays(base, scenes.slice(0, 2))).toEqual({
      days: [
        { day: d1, sceneIds: ["a"], eighths: 3 },
        { day: d2, sceneIds: ["b", "c"], eighths: 5 },
      ],
      unscheduled: ["x"],
    });
  });

  it("starts a new collection at a break whose day is missing", () => {
    const odd: Schedule = { ...base, days: [d2] };
    expect(scheduleDays(odd, scenes).days).toEqual([{ day: d2, sceneIds: ["b", "c"], eighths: 12 }]);
  });

  it("gives the dated shoot days sorted, and none without a board", () => {
    const dated = setDayDate(setDayDate(base, "d1", "2025-03-09"), "d2", "2025-03-04");
    expect(shootDates(dated, scenes)).toEqual(["2025-03-04", "2025-03-09"]);
    expect(shootDates(setDayDate(base, "d2", "2025-03-04"), scenes)).toEqual(["2025-03-04"]);
    expect(shootDates(undefined, scenes)).toEqual([]);
  });
});

describe("board operations", () => {
  it.each<[string, (s: Schedule) => Schedule, string]>([
    ["moving a break earlier relabels by the new order", (s) => moveStrip(s, 5, 0), "|Day 1 a |Day 2 [Company move] b c x"],
    ["moving a scene to the end", (s) => moveStrip(s, 0, 6), "|Day 1 [Company move] b c |Day 2 x a"],
    ["moving a scene up", (s) => moveStrip(s, 4, 0), "c a |Day 1 [Company move] b |Day 2 x"],
    ["a new break after a strip", (s) => insertDayBreak(s, 3), "a |Day 1 [Company move] b |Day 2 c |Day 3 x"],
    ["a new break at the end", (s) => insertDayBreak(s, 6), "a |Day 1 [Company move] b c |Day 2 x |Day 3"],
    ["removing a break joins its scenes to the next day", (s) => removeDayBreak(s, 1), "a [Company move] b c |Day 1 x"],
    ["removing the last break leaves its scenes unscheduled", (s) => removeDayBreak(s, 5), "a |Day 1 [Company move] b c x"],
  ])("%s", (_name, op, expected) => {
    const out = op(base);
    expect(board(out)).toBe(expected);
    expect(out.days.map((d) => d.label)).toEqual(out.strips.filter((s) => s.kind === "day_break").map((_, i) => `Day ${i + 1}`));
  });

  it("removing the only day break leaves no days and every scene unscheduled", () => {
    const one: Schedule = { id: "s", name: "B", days: [d1], strips: [strips[0], strips[1], strips[3]] };
    const out = removeDayBreak(one, 1);
    expect(out.days).toEqual([]);
    expect(scheduleDays(out, scenes)).toEqual({ days: [], unscheduled: ["a", "b"] });
  });

  it.each<[string, (s: Schedule) => Schedule]>([
    ["equal indexes", (s) => moveStrip(s, 2, 2)],
    ["a source out of range", (s) => moveStrip(s, 7, 0)],
    ["a target out of range", (s) => moveStrip(s, 0, -1)],
    ["a fractional index", (s) => moveStrip(s, 0.5, 2)],
    ["a break after no strip", (s) => insertDayBreak(s, 7)],
    ["removing a scene strip as a break", (s) => removeDayBreak(s, 0)],
    ["dating a missing day", (s) => setDayDate(s, "nope", "2025-03-04")],
    ["clearing a date that is not set", (s) => setDayDate(s, "d1", "")],
  ])("changes nothing for %s", (_name, op) => {
    expect(op(base)).toBe(base);
  });

  it("keeps untouched days and strips as the same objects", () => {
    const out = moveStrip(base, 3, 4);
    expect(board(out)).toBe("a |Day 1 [Company move] c b |Day 2 x");
    expect(out.days).toBe(base.days);
    expect(out.strips[0]).toBe(base.strips[0]);
    const moved = moveStrip(base, 5, 0);
    expect(moved.days[0]).not.toBe(d2);
    expect(moved.days[0]).toEqual({ id: "d2", label: "Day 1" });
  });

  it("dates and undates a day", () => {
    const dated = setDayDate(base, "d2", "2025-03-04");
    expect(JSON.stringify(dated.days[1])).toBe('{"id":"d2","label":"Day 2","date":"2025-03-04"}');
    expect(dated.days[0]).toBe(d1);
    expect(setDayDate(dated, "d2", "2025-03-04")).toBe(dated);
    expect(setDayDate(dated, "d2", null).days[1]).toEqual(d2);
    const moved = moveStrip(dated, 5, 0);
    expect(JSON.stringify(moved.days[0])).toBe('{"id":"d2","label":"Day 1","date":"2025-03-04"}');
  });

  it("keeps the first break of a day that a board holds twice", () => {
    const twice: Schedule = { ...base, strips: [...strips, { kind: "day_break", dayId: "d1" }] };
    expect(board(moveStrip(twice, 0, 2))).toBe("|Day 1 [Company move] a b c |Day 2 x");
  });

  it("relabels days to survive a reload", () => {
    const out = insertDayBreak(base, 0);
    expect(sanitizeProduction({ schedules: [out] }).schedules[0]).toEqual(out);
  });
});

describe("changes by strip id", () => {
  const d3 = { id: "d3", label: "" };
  it("names each strip by its scene, day or banner, a repeat by its count", () => {
    const twice: Strip[] = [...strips, { kind: "scene", sceneId: "a" }, { kind: "banner", text: "Company move" }, { kind: "scene", sceneId: "a" }];
    expect(stripIds(twice)).toEqual(["s:a", "d:d1", "b:Company move", "s:b", "s:c", "d:d2", "s:x", "s2:a", "b2:Company move", "s3:a"]);
  });

  it.each<[string, BoardChange, string]>([
    ["a strip before another further on", { kind: "move", strip: "s:a", to: { before: "s:c" } }, "|Day 1 [Company move] b a c |Day 2 x"],
    ["a strip before another further up", { kind: "move", strip: "s:x", to: { before: "b:Company move" } }, "a |Day 1 x [Company move] b c |Day 2"],
    ["a strip after the next one", { kind: "move", strip: "s:b", to: { after: "s:c" } }, "a |Day 1 [Company move] c b |Day 2 x"],
    ["a strip after one further up", { kind: "move", strip: "s:x", to: { after: "s:a" } }, "a x |Day 1 [Company move] b c |Day 2"],
    ["a day break to the end", { kind: "move", strip: "d:d1", to: "end" }, "a [Company move] b c |Day 1 x |Day 2"],
    ["a new day after a strip", { kind: "end_day", after: "s:b", day: d3 }, "a |Day 1 [Company move] b |Day 2 c |Day 3 x"],
    ["a new day before every strip", { kind: "end_day", after: null, day: d3 }, "|Day 1 a |Day 2 [Company move] b c |Day 3 x"],
    ["a day merged with the next", { kind: "merge", dayId: "d1" }, "a [Company move] b c |Day 1 x"],
  ])("moves %s, and its undo brings the board back", (_name, change, expected) => {
    const out = applyBoardChange(base, change);
    expect(board(out)).toBe(expected);
    const undo = boardChangeUndo(base, change)!;
    expect(applyBoardChange(out, undo)).toEqual(base);
  });

  it("dates a day, and the undo takes the date off", () => {
    const change: BoardChange = { kind: "date", dayId: "d2", date: "2025-03-04" };
    const out = applyBoardChange(base, change);
    expect(out.days[1]).toEqual({ ...d2, date: "2025-03-04" });
    expect(applyBoardChange(out, boardChangeUndo(base, change)!)).toEqual(base);
  });

  it.each<[string, BoardChange]>([
    ["a strip no longer on the board", { kind: "move", strip: "s:gone", to: "end" }],
    ["a place beside a strip no longer on the board", { kind: "move", strip: "s:a", to: { before: "s:gone" } }],
    ["a strip before itself", { kind: "move", strip: "s:a", to: { before: "s:a" } }],
    ["a strip after the one it follows", { kind: "move", strip: "s:b", to: { after: "b:Company move" } }],
    ["a day after a strip no longer on the board", { kind: "end_day", after: "s:gone", day: d3 }],
    ["a day already on the board", { kind: "end_day", after: "s:a", day: d2 }],
    ["merging a day no longer on the board", { kind: "merge", dayId: "gone" }],
    ["dating a day no longer on the board", { kind: "date", dayId: "gone", date: "2025-03-04" }],
  ])("changes nothing for %s, and has no undo", (_name, change) => {
    expect(applyBoardChange(base, change)).toBe(base);
    expect(boardChangeUndo(base, change)).toBeNull();
  });

  it("keeps what changed elsewhere since the board was drawn: random changes, fixed seeds", () => {
    for (let seed = 1; seed <= 200; seed++) {
      let state = seed;
      const pick = (n: number) => ((state = (Math.imul(state, 1103515245) + 12345) >>> 0), (state >>> 8) % n);
      const random = (on: Schedule, n: number): BoardChange => {
        const ids = stripIds(on.strips);
        const day = on.days[pick(on.days.length)]?.id ?? "none";
        switch (pick(4)) {
          case 0:
            return { kind: "move", strip: ids[pick(ids.length)], to: pick(3) === 0 ? "end" : pick(2) ? { before: ids[pick(ids.length)] } : { after: ids[pick(ids.length)] } };
          case 1:
            return { kind: "end_day", after: ids[pick(ids.length)], day: { id: `n${n}`, label: "" } };
          case 2:
            return { kind: "merge", dayId: day };
          default:
            return { kind: "date", dayId: day, date: `2025-03-0${1 + pick(9)}` };
        }
      };
      // A change made elsewhere, then one made on the board drawn before it.
      const drawn = applyBoardChange(base, random(base, 0));
      const elsewhere = applyBoardChange(drawn, random(drawn, 1));
      const change = random(drawn, 2);
      const out = applyBoardChange(elsewhere, change);
      const touched = new Set(change.kind === "move" ? [change.strip] : change.kind === "end_day" ? [`d:${change.day.id}`] : [`d:${change.dayId}`]);
      const others = (s: Schedule) => stripIds(s.strips).filter((id) => !touched.has(id));
      expect(others(out), `seed ${seed}`).toEqual(others(elsewhere));
      const dates = (s: Schedule) => s.days.filter((d) => !touched.has(`d:${d.id}`)).map((d) => [d.id, d.date]);
      expect(dates(out), `seed ${seed}`).toEqual(dates(elsewhere));
      if (change.kind === "date" && elsewhere.days.some((d) => d.id === change.dayId)) expect(out.days.find((d) => d.id === change.dayId)?.date).toBe(change.date);
    }
  });
});

describe("syncScheduleScenes", () => {
  it("returns the very schedule when the script has not changed", () => {
    expect(syncScheduleScenes(base, scenes)).toBe(base);
  });

  it("drops omitted and removed scenes, and appends new ones unscheduled in script order", () => {
    const now = [scene("n1"), scene("a"), scene("c", { omitted: true }), scene("x"), scene("n2"), scene("b")];
    const out = syncScheduleScenes(base, now);
    expect(board(out)).toBe("a |Day 1 [Company move] b |Day 2 x n1 n2");
    expect(out.days).toBe(base.days);
    expect(out.strips[0]).toBe(base.strips[0]);
    expect(syncScheduleScenes(out, now)).toBe(out);
    expect(scheduleDays(out, now).unscheduled).toEqual(["x", "n1", "n2"]);
  });

  it("leaves an omitted scene off the board", () => {
    const empty: Schedule = { id: "s", name: "B", days: [], strips: [] };
    expect(board(syncScheduleScenes(empty, [scene("a", { omitted: true }), scene("b")]))).toBe("b");
  });
});
