// Small files shaped to make a reader's time or memory grow out of proportion to their size.
import { describe, expect, it } from "vitest";
import { strToU8 } from "fflate";
import { parseFountain } from "./fountain";
import { readDocx } from "./docx";
import { readPlainText } from "./plainText";
import { readRtf } from "./rtf";
import { wordPackage, wordParagraph } from "./wordFixtures";

/** Runs a reader and fails when it takes longer than a bound far above its linear time. */
function quickly<T>(read: () => T, ms = 2000): T {
  const start = performance.now();
  const out = read();
  expect(performance.now() - start).toBeLessThan(ms);
  return out;
}

const run = 300_000;
const spaces = " ".repeat(run);
const wide = "\u3000".repeat(run);

describe("runs of white space", () => {
  it("reads Fountain headings and action with a long run of spaces in linear time", () => {
    const doc = quickly(() => parseFountain(`INT. HOUSE - DAY${spaces}x\n\nEXT. YARD${spaces}#12#\n\nRain${spaces}falls.${spaces}\n`));
    expect(doc.blocks.map((b) => b.type)).toEqual(["scene_heading", "scene_heading", "action"]);
    expect(doc.blocks[1]).toMatchObject({ text: "EXT. YARD", sceneNumber: "12" });
    expect(doc.blocks[2].text).toBe(`Rain${spaces}falls.`);
  });

  it.each([
    ["a numbered heading", `12 INT. HOUSE - DAY${wide}x`],
    ["a heading numbered at both ends", `12 INT. HOUSE${wide}12`],
    ["a line with a star after the run", `Rain${wide}x*`],
  ])("classifies %s with a run of wide spaces in linear time", (_, text) => {
    const lines = `\n${text}\n\n${" ".repeat(25)}ANN\n${" ".repeat(15)}Hi.\n`.repeat(2);
    const doc = quickly(() => readPlainText(lines));
    expect(doc.blocks.length).toBeGreaterThan(1);
  });

  it("reads a Word file of wide spaces in linear time", () => {
    const bytes = wordPackage(wordParagraph({ text: `12 INT. HOUSE${wide}x` }) + wordParagraph({ text: `Rain${wide}x*` }));
    expect(bytes.length).toBeLessThan(20_000);
    const doc = quickly(() => readDocx(bytes));
    expect(doc.blocks[0]).toMatchObject({ type: "scene_heading", sceneNumber: "12" });
  });

  it("reads an RTF file of wide spaces in linear time", () => {
    const doc = quickly(() => readRtf(`{\\rtf1 12 INT. HOUSE${wide}x\\par Rain${"\\u12288?".repeat(run / 3)}x*\\par}`));
    expect(doc.blocks[0]).toMatchObject({ type: "scene_heading", sceneNumber: "12" });
  });
});

void strToU8;
