import { describe, expect, it } from "vitest";
import { keptResult } from "./keptResult";

describe("keptResult", () => {
  it("works a value out again only when an input it reads is another value", () => {
    let runs = 0;
    const total = keptResult(
      (list: readonly number[], _label: string) => (runs++, list.reduce((a, b) => a + b, 0)),
      (list) => [list],
    );
    const a = [1, 2, 3];
    expect([total(a, "x"), total(a, "y"), runs]).toEqual([6, 6, 1]);
    // An equal list that is another array is another input.
    expect([total([1, 2, 3], "x"), runs]).toEqual([6, 2]);
    expect([total(a, "x"), total(a, "x"), runs]).toEqual([6, 6, 3]);
  });
});
