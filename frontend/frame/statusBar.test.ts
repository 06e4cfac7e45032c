import { describe, expect, it } from "vitest";
import { countText, saveStatusText } from "./StatusBar";
import { sprintClockText } from "../writer/writingSession";

describe("the status bar's texts", () => {
  it.each([
    [120, 1, null, "120 words · 1 page"],
    [4500, 12, 3, "4,500 words · page 3 of 12"],
    [10, 1, 1, "10 words · 1 page"],
    [0, 5, null, "0 words · 5 pages"],
    [120, null, 3, "120 words"],
  ])("%i words, %s pages, caret page %s", (words, pages, page, text) => {
    expect(countText(words, pages, page)).toBe(text.replace("4,500", (4500).toLocaleString()));
  });

  it.each([
    [25 * 60_000, "25:00"],
    [61_001, "1:02"],
    [999, "0:01"],
    [0, "0:00"],
    [-5_000, "0:00"],
  ])("a sprint with %i ms left reads %s", (ms, text) => {
    expect(sprintClockText(ms)).toBe(text);
  });

  it("tells a save by its state", () => {
    const at = 1_000_000;
    expect(saveStatusText({ state: "saving", at, where: "browser" }, at)).toBe("Saving…");
    expect(saveStatusText({ state: "error", at, where: "mac" }, at)).toBe("Not saved yet. Your work is still here.");
    expect(saveStatusText({ state: "saved", at, where: "mac" }, at + 90_000)).toBe("Saved 2 minutes ago");
  });
});
