import { describe, expect, it } from "vitest";
import { relativeTime } from "./relativeTime";

const s = 1_000;
const min = 60 * s;

describe("relativeTime", () => {
  it.each([
    [60 * s, "just now"],
    [89 * s, "just now"],
    [90 * s, "2 minutes ago"],
    [45 * min, "45 minutes ago"],
    [59 * min + 29 * s, "59 minutes ago"],
    [59 * min + 30 * s, "an hour ago"],
    [80 * min, "an hour ago"],
    [90 * min, "2 hours ago"],
    [30 * 60 * min, "yesterday"],
    [36 * 60 * min, "2 days ago"],
  ])("%i ms ago reads %s", (ago, text) => {
    expect(relativeTime(1_000_000_000_000 - ago, 1_000_000_000_000)).toBe(text);
  });
});
