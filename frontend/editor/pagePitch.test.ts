import { describe, expect, it } from "vitest";
import { scriptFormats } from "../model";
import { pitchCorrection, pitchStorageKey, rememberedTracking, rememberTracking, screenPitch } from "./pagePitch";

/** An engine whose glyph advance is `advance` and whose letter spacing it rounds to `grain`. */
const engine = (advance: number, grain: number) => (tracking: number) => advance + Math.round(tracking / grain) * grain;

describe("pitchCorrection", () => {
  it.each([
    // name, the engine's advance and spacing grain, the advance after the correction
    ["an engine that keeps the exact advance", 9.6, 1 / 64, 9.6],
    ["hinted to whole pixels, spacing in 64ths", 10, 1 / 64, 9.59375],
    ["hinted to whole pixels, spacing in eighths", 10, 1 / 8, 9.5],
    ["hinted down", 9, 1 / 64, 9.59375],
  ])("%s", (_name, advance, grain, expected) => {
    const measure = engine(advance, grain);
    const tracking = pitchCorrection(measure, 9.6);
    if (advance === 9.6) expect(tracking).toBe(0);
    // A full 60-character line still fits six inches, and 61 characters do not.
    const got = measure(tracking);
    expect(got).toBeCloseTo(expected, 5);
    expect(60 * got).toBeLessThanOrEqual(576.1);
    expect(61 * got).toBeGreaterThan(576);
  });

  it("applies to the pages drawn in the fixed-pitch face only", () => {
    expect([screenPitch(scriptFormats.feature), screenPitch(scriptFormats.commercial), screenPitch(scriptFormats.novel)]).toEqual([10, 10, null]);
  });
});

describe("the letter spacing kept from the last start", () => {
  const storage = (initial: Record<string, string> = {}) => {
    const items = new Map(Object.entries(initial));
    return {
      items,
      getItem: (k: string) => items.get(k) ?? null,
      setItem: (k: string, v: string) => void items.set(k, v),
    };
  };

  it("is kept per pitch and screen, and read back as it was fitted", () => {
    const s = storage();
    expect(rememberedTracking(s, 10, 1)).toBeUndefined();
    rememberTracking(s, 10, 1, "-0.4px");
    rememberTracking(s, 10, 2, "");
    rememberTracking(s, 12, 1, "0.125px");
    expect([rememberedTracking(s, 10, 1), rememberedTracking(s, 10, 2), rememberedTracking(s, 12, 1), rememberedTracking(s, 12, 2)]).toEqual([
      "-0.4px",
      "",
      "0.125px",
      undefined,
    ]);
    rememberTracking(s, 10, 1, "-0.375px");
    expect(rememberedTracking(s, 10, 1)).toBe("-0.375px");
    expect(JSON.parse(s.items.get(pitchStorageKey)!)).toEqual({ "10@1": "-0.375px", "10@2": "", "12@1": "0.125px" });
  });

  it.each([
    ["not JSON", "{"],
    ["a list", "[1]"],
    ["a value that is not a length", JSON.stringify({ "10@1": "1em; color: red" })],
    ["a number", JSON.stringify({ "10@1": -0.4 })],
  ])("counts as none when what is kept is %s, and is written over", (_name, kept) => {
    const s = storage({ [pitchStorageKey]: kept });
    expect(rememberedTracking(s, 10, 1)).toBeUndefined();
    rememberTracking(s, 10, 1, "-0.4px");
    expect(rememberedTracking(s, 10, 1)).toBe("-0.4px");
  });

  it("ignores a storage that refuses", () => {
    const refusing = {
      getItem: () => {
        throw new Error("closed");
      },
      setItem: () => {
        throw new Error("full");
      },
    };
    expect(rememberedTracking(refusing, 10, 1)).toBeUndefined();
    expect(() => rememberTracking(refusing, 10, 1, "-0.4px")).not.toThrow();
    expect(rememberedTracking(undefined, 10, 1)).toBeUndefined();
  });
});
