import { describe, expect, it } from "vitest";
import { strToU8, zipSync } from "fflate";
import { hasCeltxParagraph, readCeltx } from "./celtx";
import { detectFormat, importScript } from "./importScript";
import { ImportError } from "./importError";

const page = (body: string) => `<html><head><title>Script</title></head><body>${body}</body></html>`;

describe("readCeltx", () => {
  it("maps classes in any case, reads paragraphs without a class as action, turns br into space, collapses white space and decodes entities", () => {
    const html = page(
      '<p class="sceneheading">int. dock<br/>- night</p>\n<p class=action>Fog <b>rolls</b>\n  in &amp; out.</p>' +
        "<p class='Character'>JOHN (V.O.)</p><P CLASS=\"dialog\">Hello&#8230;</P><p class=parenthetical>(quietly)</p>" +
        "<p class=transition>CUT TO:</p><p class=shot>ANGLE</p><p class=note>skipped</p><p class=action> </p><p>SUPER: Cornwall, 1971</p><p class=\"\">The end.</p>",
    );
    expect(readCeltx(html).blocks.map((b) => [b.type, b.text, b.extension])).toEqual([
      ["scene_heading", "INT. DOCK - NIGHT", undefined],
      ["action", "Fog rolls in & out.", undefined],
      ["character", "JOHN", "V.O."],
      ["dialogue", "Hello\u2026", undefined],
      ["parenthetical", "(quietly)", undefined],
      ["transition", "CUT TO:", undefined],
      ["shot", "ANGLE", undefined],
      ["action", "SUPER: Cornwall, 1971", undefined],
      ["action", "The end.", undefined],
    ]);
    expect(readCeltx(html).titlePage).toEqual({});
  });

  it("refuses a page without a known paragraph", () => {
    for (const body of ["<p class=note>x</p><p class=action></p>", "<p>Only a line without a class.</p>"]) {
      expect(() => readCeltx(page(body))).toThrow(new ImportError("That Celtx project has no screenplay in it."));
    }
  });

  it("reads what detection finds, and opens a project package", async () => {
    const html = page("<p class=SceneHeading>INT. A</p><p class=ACTION>Rain.</p>");
    expect(detectFormat("a.html", new TextEncoder().encode(html)).kind).toBe("Celtx");
    const result = await importScript("a.celtx", zipSync({ "project.rdf": strToU8("<rdf/>"), "script-1.html": strToU8(html) }));
    expect([result.kind, result.doc.blocks.map((b) => b.text)]).toEqual(["Celtx", ["INT. A", "Rain."]]);
  });

  it.each([
    ["unclosed start tags", "<p class ".repeat(100_000)],
    ["unclosed end tags", "<p class=action>x".repeat(100_000)],
    ["a tag per character", "<".repeat(200_000)],
  ])("scans %s without backtracking", (name, text) => {
    // A quadratic scan of these takes far past the test's time-out.
    expect(hasCeltxParagraph(text)).toBe(name === "unclosed end tags");
    expect(() => readCeltx(text)).toThrow(ImportError);
  });
});
