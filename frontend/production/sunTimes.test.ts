import { describe, expect, it } from "vitest";
import { sunTimes } from "./sunTimes";

describe("sunTimes", () => {
  it.each<[string, number, number]>([
    ["2025-06-21", 78, 15],
    ["2025-12-21", -78, 15],
    ["2025-06-21", 91, 0],
    ["2025-06-21", 51, 181],
    ["2025-06-21", Number.NaN, 0],
    ["2025-6-21", 51, 0],
    ["21/06/2025", 51, 0],
    ["2025-06-21T00:00", 51, 0],
  ])("gives null for %s at %d, %d", (date, lat, lon) => {
    expect(sunTimes(date, lat, lon)).toBeNull();
  });

  it("writes 12-hour clock texts", () => {
    const times = sunTimes("2025-03-20", 0, 0);
    expect(times?.sunrise).toMatch(/^(?:[1-9]|1[0-2]):[0-5]\d [AP]M$/);
    expect(times?.sunset).toMatch(/^(?:[1-9]|1[0-2]):[0-5]\d [AP]M$/);
  });
});
