import { describe, expect, it } from "vitest";
import { typedAmount, typedNumber } from "./BudgetCells";

describe("budget cells", () => {
  it("reads money as it is typed", () => {
    expect(typedAmount("1,234.5")).toBe(123450);
    expect(typedAmount("")).toBe(0);
    expect(typedAmount("12.34")).toBe(1234);
    expect(typedAmount("12.345")).toBeNull();
  });
  it.each([
    ["", 100, undefined],
    ["150", 100, null],
    ["100", 100, 100],
    ["-1", 100, null],
    ["abc", 100, null],
    ["2.5", 10_000_000, 2.5],
  ] as const)("number %j up to %d", (text, max, out) => {
    expect(typedNumber(text, max)).toBe(out);
  });
});
