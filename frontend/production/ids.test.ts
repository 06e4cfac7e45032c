import { describe, expect, it } from "vitest";
import { dayId, scheduleId, shortId } from "./ids";

describe("ids", () => {
  it("makes short ids of the form prefix, time and four base-36 characters that do not repeat in a batch", () => {
    const ids = Array.from({ length: 5000 }, () => shortId("tag"));
    expect(new Set(ids).size).toBe(ids.length);
    for (const id of ids.slice(0, 50)) expect(id).toMatch(/^tag_[0-9a-z]+$/);
    const time = Date.now().toString(36);
    expect(shortId("el")).toHaveLength(3 + time.length + 4);
  });

  it("makes schedule and day ids that do not repeat when made at once", () => {
    const schedules = Array.from({ length: 100 }, scheduleId);
    expect(new Set(schedules).size).toBe(schedules.length);
    expect(schedules[0]).toMatch(/^sched_[0-9a-z]+$/);
    const days = Array.from({ length: 100 }, dayId);
    expect(new Set(days).size).toBe(days.length);
  });
});
