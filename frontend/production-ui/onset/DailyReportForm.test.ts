import { describe, expect, it } from "vitest";
import { timeFieldValue } from "./DailyReportForm";

describe("a stored call time in a time field", () => {
  it.each([
    ["07:00", "07:00"],
    ["7:05", "07:05"],
    ["23:59", "23:59"],
    ["24:00", ""],
    ["7:60", ""],
    ["7:00 AM", ""],
    [undefined, ""],
  ])("%j shows as %j", (stored, shown) => expect(timeFieldValue(stored)).toBe(shown));
});
