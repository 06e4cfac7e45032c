import { describe, expect, it } from "vitest";
import { stripClass } from "./StripRow";

describe("stripClass", () => {
  it.each([
    ["INT", "DAY", "strip-int-day"],
    ["EXT", "DAY", "strip-ext-day"],
    ["EXT", "EVENING", "strip-ext-night"],
    ["INT", "NIGHT", "strip-int-night"],
    // Only EXT is exterior; DUSK is night.
    ["INT/EXT", "DUSK", "strip-int-night"],
    ["UNKNOWN", "LATER THAT NIGHT", "strip-int-night"],
    ["EXT", null, "strip-ext-day"],
  ] as const)("%s at %s is %s", (setting, time, want) => {
    expect(stripClass({ setting, time })).toBe(want);
  });
});
