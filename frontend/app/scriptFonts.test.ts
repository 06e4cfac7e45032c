import { describe, expect, it } from "vitest";
import { loadScriptFonts, startFaces } from "./scriptFonts";

type Load = (face: string) => Promise<FontFace[]>;
const face = {} as FontFace;

describe("loadScriptFonts", () => {
  it.each<[string, Load, boolean]>([
    ["every face loads", async () => [face], true],
    ["a face the page does not know", async (f) => (f.startsWith("italic 700") ? [] : [face]), false],
    ["a face that fails", async (f) => (f.startsWith("700") ? Promise.reject(new Error("network")) : [face]), false],
    ["a face that never comes", (f) => (f.startsWith("italic 400") ? new Promise(() => {}) : Promise.resolve([face])), false],
  ])("%s", async (_, load, expected) => {
    const asked: string[] = [];
    let waited = 0;
    const result = await loadScriptFonts({
      fonts: { load: (f: string) => (asked.push(f), load(f)) },
      waitMs: 1234,
      setTimer: (run, ms) => {
        waited = ms;
        // The wait runs out once everything else has had its turn.
        setTimeout(run, 0);
      },
    });
    expect(result).toBe(expected);
    expect(asked).toEqual([...startFaces]);
    expect(waited).toBe(1234);
  });

  it("starts without fonts where the page has none", async () => {
    expect(await loadScriptFonts({ fonts: undefined })).toBe(false);
  });
});
