import { describe, expect, it } from "vitest";
import { safeFileName } from "./files";

const long = "T".repeat(130);

describe("safeFileName", () => {
  it.each([
    // [text, max, fallback, extension, expected]
    ["/:*?" + " - Day 1", 120, true, "", "- Day 1"],
    ["/:*?" + " one-liner.csv", 120, false, "", "one-liner.csv"],
    ["/:*?", 80, true, "", "Framewick Studio"],
    ["/:*?", 80, false, "", ""],
    ["A\u0000\u0001B", 120, true, "", "A B"],
    ['a\\b/c:d*e?f"g<h>i|j', 120, true, "", "a b c d e f g h i j"],
    ["  Night  Shoot  ", 120, true, "", "Night  Shoot"],
    [long + " - Day 1", 120, true, "", long.slice(0, 120)],
    [long, 80, true, "", long.slice(0, 80)],
  ])("%j cut at %i", (text, max, fallback, extension, expected) => {
    expect(safeFileName(text, max, fallback, extension)).toBe(expected);
  });

  it("cuts a name cleaned whole before its extension", () => {
    const name = safeFileName(long + " one-liner", 120, false, ".csv");
    expect(name).toBe("T".repeat(116) + ".csv");
    expect(name).toHaveLength(120);
    expect(safeFileName("Short one-liner", 120, false, ".csv")).toBe("Short one-liner.csv");
    expect(safeFileName("/:*? one-liner", 120, false, ".csv")).toBe("one-liner.csv");
  });

  it("keeps the call-sheet name at 120 characters before its .pdf", () => {
    expect(safeFileName(`${long} - Day 1`, 120, true) + ".pdf").toHaveLength(124);
  });
});
