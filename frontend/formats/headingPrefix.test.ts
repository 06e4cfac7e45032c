import { describe, expect, it } from "vitest";
import { parseFountain } from "./fountain";
import { classifyLines } from "./layoutLines";

const action = Array.from({ length: 4 }, (_, i) => ({ text: `Action ${i}.`, indent: 1.5, gapBefore: true }));

describe("scene heading prefixes", () => {
  it.each([
    ["INT. DOCK - NIGHT", true],
    ["ext. dock", true],
    ["INT./EXT. VAN - DAY", true],
    ["INT/EXT VAN", true],
    ["EXT./INT. VAN - DAY", true],
    ["EXT/INT. VAN - DAY", true],
    ["I/E CAR", true],
    ["EST. HARBOUR", true],
    ["INTERIOR DOCK", false],
    ["EXTRAS WAIT.", false],
    ["ESTATE AGENTS.", false],
  ])("%s is a heading to the Fountain reader and to the layout classifier alike: %s", (text, heading) => {
    const fountain = parseFountain(`${text}\n\nRain.\n`).blocks[0].type;
    const laidOut = classifyLines([...action, { text, indent: 1.5, gapBefore: true }]).doc.blocks[action.length].type;
    expect([fountain === "scene_heading", laidOut === "scene_heading"]).toEqual([heading, heading]);
  });
});
