import { describe, expect, it } from "vitest";
import { cutToBytes, fitFileName, utf8Length } from "./fileNames";

const east = "東"; // three bytes

describe("names cut to what a file system takes", () => {
  it.each([
    ["a short name stays", "The Long Night.pdf", "The Long Night.pdf"],
    ["83 characters of three bytes and the extension", east.repeat(120) + ".pdf", east.repeat(83) + ".pdf"],
    ["a production paper's name", east.repeat(80) + " - Production report - Day 1.pdf", east.repeat(80) + " - Producti.pdf"],
    ["exactly 255 bytes", "a".repeat(251) + ".pdf", "a".repeat(251) + ".pdf"],
    ["one byte more", "a".repeat(252) + ".pdf", "a".repeat(251) + ".pdf"],
    ["no space left before the extension", "a".repeat(250) + " b.pdf", "a".repeat(250) + ".pdf"],
    ["no extension", "a".repeat(300), "a".repeat(255)],
    ["an extension too long to be one", "a." + "x".repeat(300), "a." + "x".repeat(253)],
    ["a letter and its accent stay together", "e\u0301".repeat(100) + ".fdx", "e\u0301".repeat(83) + ".fdx"],
    ["an emoji is never split", "👩‍👩‍👧".repeat(20) + ".pdf", "👩‍👩‍👧".repeat(13) + ".pdf"],
  ])("%s", (_what, name, fitted) => {
    expect(fitFileName(name)).toBe(fitted);
    expect(utf8Length(fitFileName(name))).toBeLessThanOrEqual(255);
  });

  it("cuts a text to bytes between characters", () => {
    expect(cutToBytes("ab" + east + "c", 4)).toBe("ab");
    expect(cutToBytes("ab" + east + "c", 5)).toBe("ab" + east);
    expect(cutToBytes("", 0)).toBe("");
  });
});
