import { describe, expect, it } from "vitest";
import { strToU8, zipSync } from "fflate";
import { importScript } from "./importScript";
import { ImportError } from "./importError";
import { readOsf } from "./osf";
import { XmlError } from "./xml";

/** An Open Screenplay Format document; each paragraph is [style attributes, text, para attributes]. */
function osfXml(version: string, paras: [string, string, string?][], titlePage = ""): string {
  const body = paras.map(([style, text, attrs = ""]) => `<para${attrs}><style ${style}/><text>${text}</text></para>`).join("");
  return `<?xml version="1.0" encoding="UTF-8"?><document type="Open Screenplay Format document" version="${version}">${titlePage}<paragraphs>${body}</paragraphs></document>`;
}

const rows = (xml: string) => readOsf(xml).blocks.map((b) => [b.type, b.text, b.extension ?? b.sceneNumber]);

describe("readOsf", () => {
  it.each(["12", "20", "30"])("reads style names in their order, any case, and centred action, whatever the version (%s)", (version) => {
    const xml = osfXml(version, [
      ['baseStyleName="Scene Heading" name="Action" number="12A"', "int. dock - night  "],
      ['basestyle="Action"', "Fog.   "],
      ['base="Character" name="Action"', "JOHN (V.O.)"],
      ['Name="Dialogue"', "Hello &amp; bye."],
      ['style="Transition"', "CUT TO:"],
      ['name="Something"', "Odd one."],
      ['name="Action"', "   "],
      ['basestylename="Action" align="center"', "THE END."],
      ['basestylename="Normal Text"', "Fin.", ' Align="Center"'],
      ['basestylename="Character" align="center"', "ANN"],
      ['name="Scene Heading"', "EXT. SEA - DAY", ` number="${"9".repeat(20)}"`],
    ]);
    expect(rows(xml)).toEqual([
      ["scene_heading", "INT. DOCK - NIGHT", "12A"],
      ["action", "Fog.", undefined],
      ["character", "JOHN", "V.O."],
      ["dialogue", "Hello & bye.", undefined],
      ["transition", "CUT TO:", undefined],
      ["action", "Odd one.", undefined],
      ["centered", "THE END.", undefined],
      ["centered", "Fin.", undefined],
      ["character", "ANN", undefined],
      ["scene_heading", "EXT. SEA - DAY", "9".repeat(12)],
    ]);
  });

  it("reads the title page and gives one empty heading without paragraphs", () => {
    const title =
      "<titlepage><para><text>THE DOCK</text></para><para><text> </text></para><para><text>Written by</text></para><para><text>Ann Lee</text></para><para><text>Draft 2</text></para></titlepage>";
    const doc = readOsf(osfXml("30", [], title));
    expect(doc.titlePage).toEqual({ title: "THE DOCK", credit: "Written by", authors: ["Ann Lee"] });
    expect(doc.blocks.map((b) => [b.type, b.text])).toEqual([["scene_heading", ""]]);
  });

  it.each<[string, string, Error | typeof XmlError]>([
    ["no paragraphs", "<document><info/></document>", new ImportError("That file has no script paragraphs in it.")],
    ["paragraphs not among the root's children", "<document><body><paragraphs/></body></document>", new ImportError("That file has no script paragraphs in it.")],
    ["broken XML", "<document><paragraphs>", XmlError],
  ])("refuses %s", (_name, xml, error) => {
    expect(() => readOsf(xml)).toThrow(error);
  });

  it("opens a Fade In package by its document.xml", async () => {
    const xml = osfXml("20", [['baseStyleName="Scene Heading"', "INT. A - DAY"], ['baseStyleName="Action"', "Rain."]]);
    const result = await importScript("draft.fadein", zipSync({ "document.xml": strToU8(xml), "thumbnail.png": new Uint8Array(8) }));
    expect([result.kind, result.inferred, result.doc.blocks.map((b) => b.type)]).toEqual(["Fade In", false, ["scene_heading", "action"]]);
  });
});
