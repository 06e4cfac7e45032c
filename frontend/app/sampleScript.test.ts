import { describe, expect, it } from "vitest";
import { validateDocument } from "../model";
import { newDocument, sampleDocument } from "./sampleScript";

describe("the sample script", () => {
  it("reads as a valid feature screenplay titled The Long Night with three scenes", () => {
    const doc = sampleDocument();
    expect(validateDocument(JSON.parse(JSON.stringify(doc)))).toEqual(doc);
    expect([doc.format, doc.titlePage.title]).toEqual(["feature", "The Long Night"]);
    expect(doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.text)).toEqual([
      "EXT. BAYOU ROAD - NIGHT",
      "int pickup truck -- continuous",
      "EXT. FISHING CAMP - NIGHT",
    ]);
    expect(sampleDocument().id).not.toBe(doc.id);
  });
});

describe("new documents", () => {
  it.each([
    ["feature", "scene_heading"],
    ["stage-play", "scene_heading"],
    ["novel", "chapter_heading"],
    ["commercial", "av_row"],
  ] as const)("%s starts with one empty %s", (format, type) => {
    const doc = newDocument(format);
    expect(doc.format).toBe(format);
    expect(doc.blocks.map((b) => [b.type, b.text])).toEqual([[type, ""]]);
    if (format === "commercial") expect(doc.spot).toEqual({ length: 30 });
  });
});
