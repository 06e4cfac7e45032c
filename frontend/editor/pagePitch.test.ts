import { describe, expect, it } from "vitest";
import { scriptFormats } from "../model";
import { pitchCorrection, screenPitch } from "./pagePitch";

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
