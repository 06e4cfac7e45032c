import { describe, expect, it } from "vitest";
import { dayBars } from "./DayTiles";

describe("dayBars", () => {
  it("scales to the longest day, at least 48 eighths, with a floor of 8 per cent; over 40 eighths is long", () => {
    expect(dayBars([20, 64, 8])).toEqual([
      { height: 31, long: false },
      { height: 100, long: true },
      { height: 13, long: false },
    ]);
    expect(dayBars([2, 24, 40, 41])).toEqual([
      { height: 8, long: false },
      { height: 50, long: false },
      { height: 83, long: false },
      { height: 85, long: true },
    ]);
  });
});
