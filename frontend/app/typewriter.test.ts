import { describe, expect, it } from "vitest";
import { caretMiddle, typewriterScroll } from "./typewriter";

describe("typewriter scrolling", () => {
  it.each([
    [400, 400, 0],
    [408, 400, 0],
    [392, 400, 0],
    [409, 400, 9],
    [391, 400, -9],
    [700, 300, 400],
  ])("a caret at %i against a middle at %i scrolls by %i", (caret, middle, by) => {
    expect(typewriterScroll(caret, middle)).toBe(by);
  });

  it("measures the selection's middle, else the block's top + 8, and for a field its bottom - 12", () => {
    const base = { blockTop: 100, targetBottom: 300, editable: true };
    expect(caretMiddle({ ...base, selection: { top: 200, height: 20 } })).toBe(210);
    expect(caretMiddle({ ...base, selection: { top: 200, height: 0 } })).toBe(108);
    expect(caretMiddle({ ...base, selection: null })).toBe(108);
    expect(caretMiddle({ ...base, selection: { top: 200, height: 20 }, editable: false })).toBe(288);
  });
});
