import { describe, expect, it } from "vitest";
import { strToU8, zipSync } from "fflate";
import { readDocx, readDocxLines } from "./docx";
import { ImportError } from "./importError";
import { XmlError } from "./xml";
import { wordDocumentXml, wordPackage, wordParagraph as p, wordTable, type WordStyle } from "./wordFixtures";

const types = (body: string, styles: WordStyle[] = []) =>
  readDocx(wordPackage(body, styles), "feature", "a.docx").blocks.map((b) => [b.type, b.text]);

const screenplayStyles: WordStyle[] = [
  { id: "Normal", name: "Normal" },
  { id: "Scene", name: "Scene Heading", basedOn: "Normal" },
  { id: "Char", name: "Character", left: 3600, basedOn: "Normal" },
  { id: "Dial", name: "Dialogue", left: 2160 },
  { id: "Centre", name: "Centre Me", align: "center" },
  { id: "Below", name: "Below", basedOn: "Centre" },
];

describe("readDocx", () => {
  it("types paragraphs by their style names whatever the indent, else by the layout", () => {
    const body = [
      p({ text: "Int. kitchen - day", style: "Scene", left: 4000 }),
      p({ text: "Ann cooks." }),
      p({ text: "Bob reads." }),
      p({ text: "ANN", left: 3600 }),
      p({ text: "It burns.", left: 2160 }),
      p({ text: "BOB", style: "Char" }),
      p({ text: "So it does.", style: "Dial" }),
    ].join("");
    expect(types(body, screenplayStyles)).toEqual([
      ["scene_heading", "INT. KITCHEN - DAY"],
      ["action", "Ann cooks."],
      ["action", "Bob reads."],
      ["character", "ANN"],
      ["dialogue", "It burns."],
      ["character", "BOB"],
      ["dialogue", "So it does."],
    ]);
  });

  it("counts leading tabs as half inches, tabs after text as spaces, and reads runs inside links and insertions", () => {
    const runs =
      '<w:hyperlink><w:r><w:t>JO</w:t></w:r></w:hyperlink><w:ins><w:r><w:t>HN</w:t></w:r></w:ins>' +
      '<w:del><w:r><w:delText>GONE</w:delText></w:r></w:del><w:r><w:rPr><w:b/></w:rPr><w:tab/><w:t>(V.O.)</w:t></w:r>';
    const body = [p({ text: "INT. A - DAY" }), p({ text: "Wind." }), p({ tabs: 7, runs }), p({ tabs: 3, text: "Hello." })].join("");
    expect(types(body)).toEqual([
      ["scene_heading", "INT. A - DAY"],
      ["action", "Wind."],
      ["character", "JOHN"],
      ["dialogue", "Hello."],
    ]);
  });

  it.each<[string, string, WordStyle[], number]>([
    ["two leading tabs and no indent", p({ tabs: 2, text: "x" }), [], 1],
    ["an indent inherited through basedOn", p({ style: "B", text: "x" }), [{ id: "A", left: 2880 }, { id: "B", basedOn: "A" }], 2],
    ["its own indent over its style's", p({ style: "A", left: 720, text: "x" }), [{ id: "A", left: 2880 }], 0.5],
    ["an indent given as start", '<w:p><w:pPr><w:ind w:start="1440"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>', [], 1],
    ["no style while another has an indent", p({ text: "x" }), [{ id: "N", left: 1440 }], 0],
    [
      "a chain of more than 8 steps",
      p({ style: "S0", text: "x" }),
      Array.from({ length: 11 }, (_, k): WordStyle => (k === 10 ? { id: "S10", left: 7200 } : { id: `S${k}`, basedOn: `S${k + 1}` })),
      0,
    ],
    ["a chain of 8 steps", p({ style: "S2", text: "x" }), Array.from({ length: 11 }, (_, k): WordStyle => (k === 10 ? { id: "S10", left: 7200 } : { id: `S${k}`, basedOn: `S${k + 1}` })), 5],
  ])("finds the indent of %s", (_name, para, styles, inches) => {
    expect(readDocxLines(wordPackage(para, styles))[0].indent).toBe(inches);
  });

  it("splits a paragraph at its breaks, keeps blank paragraphs as empty lines and names only element styles", () => {
    const body = p({ runs: "<w:r><w:t>one</w:t><w:br/><w:t>two</w:t></w:r>", style: "Dial", align: "right" }) + p({ text: " " }) + p({ text: "x", style: "Centre" });
    expect(readDocxLines(wordPackage(body, screenplayStyles))).toEqual([
      { text: "one", indent: 1.5, style: "Dialogue", right: true, gapBefore: true },
      { text: "two", indent: 1.5, style: "Dialogue", right: true },
      { text: "", indent: 0 },
      { text: "x", indent: 0, centered: true, gapBefore: true },
    ]);
  });

  it("takes alignment from the style but not through basedOn", () => {
    const body = [p({ text: "INT. A - DAY" }), p({ text: "A centred note", style: "Centre" }), p({ text: "Not centred", style: "Below" })].join("");
    expect(types(body, screenplayStyles)).toEqual([
      ["scene_heading", "INT. A - DAY"],
      ["centered", "A centred note"],
      ["action", "Not centred"],
    ]);
  });

  it("reads a commercial from a table with VIDEO and AUDIO columns, also inside a content control", () => {
    const table = wordTable([
      ["TIME", "VIDEO", "AUDIO"],
      ["0:00 - 0:05", "OPEN ON a beach.\n\n\n\nWaves.", "VO: Summer."],
      ["", "", ""],
      ["0:05-0:15", "LOGO", "SFX: chime"],
    ]);
    const body = p({ text: "" }) + p({ text: "Sunny Beach :15" }) + `<w:sdt><w:sdtContent><w:sdt><w:sdtContent>${table}</w:sdtContent></w:sdt></w:sdtContent></w:sdt>`;
    const doc = readDocx(wordPackage(body), "feature", "beach.docx");
    expect(doc.format).toBe("commercial");
    expect(doc.titlePage.title).toBe("Sunny Beach :15");
    expect(doc.spot).toEqual({ length: 15 });
    expect(doc.blocks.map((b) => [b.text, b.audio, b.seconds])).toEqual([
      ["OPEN ON a beach.\n\nWaves.", "VO: Summer.", 5],
      ["LOGO", "SFX: chime", 10],
    ]);
  });

  it("reads the paragraphs of tables that are not commercials", () => {
    const body = p({ text: "INT. A - DAY" }) + wordTable([["JOHN", "MARY"]]);
    expect(types(body).map(([, text]) => text)).toEqual(["INT. A - DAY", "JOHN", "MARY"]);
  });

  it.each<[string, Uint8Array, Error | typeof XmlError]>([
    ["no document", zipSync({ "word/styles.xml": strToU8("<w:styles/>") }), new ImportError("That Word file has no document in it.")],
    ["no body", zipSync({ "word/document.xml": strToU8("<w:document><w:x/></w:document>") }), new ImportError("That Word file has no document in it.")],
    ["broken XML", zipSync({ "word/document.xml": strToU8(wordDocumentXml("<w:p>").replace("</w:body>", "")) }), XmlError],
  ])("refuses %s", (_name, bytes, error) => {
    expect(() => readDocx(bytes)).toThrow(error);
  });
});
