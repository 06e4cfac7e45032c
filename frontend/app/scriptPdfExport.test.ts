import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Block, ScriptDocument } from "../model";
import { scriptOf } from "../model/script-notation";
import { makeScriptPdf, scriptPdfOptions, unprintableNotice, type ScriptPdfFile } from "./scriptPdfExport";

const dir = mkdtempSync(join(tmpdir(), "pdf-export-"));

/** The text of each page as poppler reads it. */
async function pageTexts(made: ScriptPdfFile, name: string): Promise<string[]> {
  const file = join(dir, name);
  writeFileSync(file, made.bytes);
  return execFileSync("pdftotext", ["-raw", file, "-"], { encoding: "utf8" }).split("\f").slice(0, -1);
}

// Three pages, the second revised in the open blue revision.
function revisedScript(): ScriptDocument {
  const base = scriptOf("feature", "A:x");
  const blocks: Block[] = [];
  for (let p = 0; p < 3; p++) {
    if (p > 0) blocks.push({ id: `pb${p}`, type: "page_break", text: "" });
    blocks.push({ id: `a${p}`, type: "action", text: `Page ${p + 1} text.`, ...(p === 1 && { revision: "blue" }) });
  }
  return { ...base, titlePage: { title: "Night Shift" }, blocks, revisions: [{ color: "blue", date: "2025-01-01" }] };
}

const mark = /C\s*O\s*P\s*Y\s+F\s*O\s*R\s+J\s*\.\s+S\s*M\s*I\s*T\s*H/;

describe("the PDF exports", () => {
  it.each([
    ["pdf", "   ", { pages: "all" }],
    ["pdf", "  COPY FOR J. SMITH ", { pages: "all", watermark: "COPY FOR J. SMITH" }],
    ["revised-pdf", "DRAFT", { pages: "revised", watermark: "DRAFT" }],
    ["revised-pdf", "", { pages: "revised" }],
  ] as const)("%s with the watermark %j", (kind, watermark, options) => {
    expect(scriptPdfOptions(kind, watermark)).toEqual(options);
  });

  it("prints the trimmed watermark across every script page of both exports, and nothing for a blank one", async () => {
    const doc = revisedScript();
    const all = await pageTexts(await makeScriptPdf(doc, "pdf", "  COPY FOR J. SMITH  "), "all.pdf");
    const revised = await pageTexts(await makeScriptPdf(doc, "revised-pdf", "\tCOPY FOR J. SMITH\n"), "revised.pdf");
    // The title page and three pages; the revised export holds the blue page only.
    expect(all).toHaveLength(4);
    expect(revised).toHaveLength(1);
    expect(revised[0]).toContain("Page 2 text.");
    // The script's pages carry it; the title page does not.
    expect(all[0]).not.toMatch(/COPY/);
    for (const page of [...all.slice(1), ...revised]) expect(page).toMatch(mark);
    const plain = await pageTexts(await makeScriptPdf(doc, "pdf", " \n "), "plain.pdf");
    expect(plain.join("")).not.toMatch(/COPY/);
    expect(plain[1]).toContain("Page 1 text.");
  });

  it.each([
    [1, "Courier", "1 character can't be printed in Courier and shows as ?"],
    [12, "Courier", "12 characters can't be printed in Courier and show as ?"],
    [3, "Times", "3 characters can't be printed in Times and show as ?"],
  ])("says %i unprintable characters in %s", (count, font, sentence) => {
    expect(unprintableNotice(count, font)).toBe(sentence);
  });

  it("warns before writing what prints as ?, counting the watermark once, and not for accents typed apart", async () => {
    const doc = revisedScript();
    const greek: ScriptDocument = { ...doc, blocks: doc.blocks.map((b) => (b.id === "a0" ? { ...b, text: "Ελλάδα 😀, cafe\u0301." } : b)) };
    const made = await makeScriptPdf(greek, "pdf", "ΠΡΟΧΕΙΡΟ");
    expect(made.warning).toBe("15 characters can't be printed in Courier and show as ?");
    expect((await pageTexts(made, "greek.pdf"))[1]).toContain("?????? ?, café.");
    expect((await makeScriptPdf(greek, "revised-pdf", "")).warning).toBeUndefined();
    const accents: ScriptDocument = { ...doc, blocks: doc.blocks.map((b) => (b.id === "a0" ? { ...b, text: "Zoe\u0308 and Rene\u0301e" } : b)) };
    expect((await makeScriptPdf(accents, "pdf", "")).warning).toBeUndefined();
  });
});
