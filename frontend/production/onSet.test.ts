import { describe, expect, it } from "vitest";
import { readCsv } from "./csv";
import { expectGolden, pythonCsv } from "./csvGolden";
import { addTake, daySummary, dayReport, nextTakeNumber, putDayReport, removeTake, setSceneProgress, takeLogCsv, takeSlate, updateTake } from "./onSet";
import { emptyProduction, type Production, type Schedule, type Shot } from "./production";
import { scene } from "./testFixtures";

const shot = (id: string, sceneId: string): Shot => ({ id, sceneId, number: id, size: "WS", description: "wide" });

describe("slates and takes", () => {
  const s12 = scene("s12", { number: "12" });
  const shots = [...Array.from({ length: 25 }, (_, i) => shot(`h${i}`, "s12")), shot("x", "other")];
  it.each<[Shot | undefined, string]>([
    [shots[2], "12C"],
    [shots[24], "12AA"],
    [undefined, "12"],
    [shots[25], "12"],
  ])("slates %j", (sh, slate) => expect(takeSlate(s12, 11, sh, shots)).toBe(slate));

  it("numbers takes by slate regardless of case and keeps ids unique", () => {
    let p = addTake(emptyProduction(), { sceneId: "s12", slate: "12a", take: 2 });
    p = addTake(p, { sceneId: "s12", slate: "12B", take: 5 });
    expect(nextTakeNumber(p.takes!, " 12A ")).toBe(3);
    expect(nextTakeNumber(p.takes!, "13")).toBe(1);
    const id = p.takes![0].id;
    expect(updateTake(p, id, { take: 2 })).toBe(p);
    expect(updateTake(p, id, { circled: true }).takes![0]).toEqual({ id, sceneId: "s12", slate: "12a", take: 2, circled: true });
    expect(removeTake(p, "nope")).toBe(p);
    expect(removeTake(p, id).takes).toHaveLength(1);
  });
});

describe("daily reports", () => {
  const scenes = [scene("a", { eighths: 8 }), scene("b", { eighths: 4 }), scene("c", { eighths: 12 }), scene("o", { omitted: true, eighths: 3 })];
  const schedule: Schedule = {
    id: "sched_1",
    name: "B",
    days: [{ id: "d1", label: "Day 1" }, { id: "d2", label: "Day 2" }, { id: "d3", label: "Day 3" }],
    strips: [
      { kind: "scene", sceneId: "a" }, { kind: "day_break", dayId: "d1" },
      { kind: "scene", sceneId: "b" }, { kind: "day_break", dayId: "d2" },
      { kind: "scene", sceneId: "c" }, { kind: "day_break", dayId: "d3" },
    ],
  };

  it("moves a scene between partial and done", () => {
    const r = dayReport(emptyProduction(), "d1");
    expect(r).toEqual({ id: "dr_d1", dayId: "d1", completed: [], partial: [] });
    const partial = setSceneProgress(r, "a", "partial");
    expect(setSceneProgress(partial, "a", "done")).toEqual({ ...r, completed: ["a"], partial: [] });
    expect(setSceneProgress(r, "a", "none")).toBe(r);
  });

  it("sums a day: added, missed, setups, hours and to date", () => {
    let p: Production = emptyProduction();
    p = putDayReport(p, { ...dayReport(p, "d1"), completed: ["a"] });
    p = putDayReport(p, { ...dayReport(p, "d2"), completed: ["c"], crewCall: "22:00", cameraWrap: "06:00", lunchStart: "01:00", lunchEnd: "01:30" });
    p = addTake(p, { sceneId: "c", slate: "3a", take: 1, dayId: "d2", circled: true, seconds: 40 });
    p = addTake(p, { sceneId: "c", slate: "3A", take: 2, dayId: "d2", seconds: 30 });
    p = addTake(p, { sceneId: "c", slate: "3B", take: 1, dayId: "d2", circled: true, seconds: 12 });
    const d2 = daySummary(p, scenes, schedule, "d2");
    expect(d2).toEqual({
      scheduled: ["b"], scheduledEighths: 4, completed: ["c"], partial: [], added: ["c"], missed: ["b"], eighthsShot: 12,
      setups: 2, takes: 3, circled: 2, circledSeconds: 52, hours: 7.5,
      toDate: { days: 2, totalDays: 3, scenesDone: 2, totalScenes: 3, eighthsDone: 20, totalEighths: 24, eighthsScheduled: 12, aheadEighths: 8 },
    });
    expect(daySummary(p, scenes, schedule, "d3").missed).toEqual(["c"]);
    const behind = daySummary({ ...p, reports: [] }, scenes, schedule, "d1").toDate.aheadEighths;
    expect(behind).toBe(-8);
    const off = daySummary(p, scenes, schedule, "nowhere");
    expect([off.toDate.days, off.scheduled, off.scheduledEighths]).toEqual([0, [], 0]);
  });

  it("writes the take log", async () => {
    const p: Production = {
      ...emptyProduction(),
      shots: [{ id: "h1", sceneId: "a", number: "1A", size: "CU", description: " on the knife ", lens: "50mm" }],
      takes: [
        { id: "t1", sceneId: "a", slate: "1A", take: 1, dayId: "d1", shotId: "h1", circled: true, status: "good", note: "=great, really" },
        { id: "t2", sceneId: "zz", slate: "9", take: 3, dayId: "gone", lens: "85mm", sound: "-12 dB" },
      ],
    };
    const text = takeLogCsv(p, scenes, schedule);
    expectGolden("take-log.csv", text);
    expect(await pythonCsv(text)).toEqual(readCsv(text));
    expect(readCsv(text)[1].slice(0, 11)).toEqual(["Day 1", "1", "1A", "1", "", "", "", "Yes", "Good", "CU  on the knife", "50mm"]);
  });
});
