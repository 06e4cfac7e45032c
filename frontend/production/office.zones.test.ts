// The date labels and notices read dates as local calendar dates: the same text in every zone.
import process from "node:process";
import { afterAll, describe, expect, it } from "vitest";
import { scheduleChangeNotice, scheduleChanges, shortDateLabel } from "./office";
import { emptyProduction, type Production, type Schedule } from "./production";
import { scene } from "./testFixtures";

const board = (id: string, days: { id: string; date?: string }[], perDay: string[][]): Schedule => ({
  id,
  name: `Board ${id}`,
  days: days.map((d, i) => ({ id: d.id, label: `Day ${i + 1}`, ...(d.date ? { date: d.date } : {}) })),
  strips: perDay.flatMap((ids, i) => [...ids.map((sceneId) => ({ kind: "scene" as const, sceneId })), { kind: "day_break" as const, dayId: days[i].id }]),
});

describe("schedule-change notices in every zone", () => {
  const zone = process.env.TZ;
  afterAll(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });
  it.each(["UTC", "Europe/London", "America/New_York", "Asia/Kolkata", "Pacific/Auckland"])("%s", (tz) => {
    process.env.TZ = tz;
    expect(shortDateLabel("2025-03-04")).toBe("Tue, Mar 4");
    const scenes = [scene("s1", { number: "7", heading: "INT. ROOM - DAY", speaking: ["ANN"] }), scene("s2")];
    const production: Production = {
      ...emptyProduction(),
      contacts: [{ id: "c1", name: "Ann", role: "Cast", character: "ANN" }, { id: "c2", name: "Gus", role: "Grip", booking: "booked" }],
    };
    const announced = board("a", [{ id: "d1", date: "2025-03-03" }, { id: "d2", date: "2025-03-04" }, { id: "d3" }], [[], ["s1"], ["s2"]]);
    const current = board("a", [{ id: "d1", date: "2025-03-03" }, { id: "d2" }, { id: "d3" }], [[], [], ["s2", "s1"]]);
    const alerts = scheduleChanges(announced, current, scenes, production, "2025-03-01T09:00:00.000Z");
    expect(alerts.map((a) => [a.text, a.contactIds])).toEqual([
      ["Scene 7 (INT. ROOM - DAY) moved from Day 2 (Tue, Mar 4) to Day 3.", ["c1"]],
      ["Day 2 is now without a date (was Tue, Mar 4).", ["c2"]],
    ]);
    expect(scheduleChangeNotice(alerts, "Night Shift")).toBe(
      "Night Shift: schedule changes\n\n• Scene 7 (INT. ROOM - DAY) moved from Day 2 (Tue, Mar 4) to Day 3.\n• Day 2 is now without a date (was Tue, Mar 4).\n\nThe latest call sheet has the details.",
    );
  });
});

