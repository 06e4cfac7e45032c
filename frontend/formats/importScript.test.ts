import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { strToU8, zipSync } from "fflate";
import { DocumentError } from "../model";
import { FdxError } from "./fdx";
import { detectFormat, fileExtension, ImportError, importScript, maxImportBytes } from "./importScript";
import { exportFileName, safeFileName } from "./fileNames";
import { decodeText } from "./plainText";

const bytes = (text: string) => new TextEncoder().encode(text);
const zip = (entries: Record<string, string>) => zipSync(Object.fromEntries(Object.entries(entries).map(([k, v]) => [k, strToU8(v)])));
const fdxText = '<?xml version="1.0"?><FinalDraft DocumentType="Script"><Content><Paragraph Type="Scene Heading"><Text>INT. A</Text></Paragraph></Content></FinalDraft>';

describe("fileExtension", () => {
  it.each([
    ["Script.FDX", ".fdx"],
    ["a.b.fountain", ".fountain"],
    ["noext", ""],
    ["trailing.", ""],
    ["weird.fdx~", ""],
  ])("%s", (name, ext) => {
    expect(fileExtension(name)).toBe(ext);
  });
});

describe("detectFormat", () => {
  it.each<[string, Uint8Array, string, boolean]>([
    ["draft.pdf", bytes("%PDF-1.7 ..."), "PDF", true],
    ["draft.txt", bytes("%PDF-1.4"), "PDF", true],
    ["a.docx", zip({ "[Content_Types].xml": "x", "word/document.xml": "<w/>" }), "Word", true],
    ["a.fadein", zip({ "document.xml": "<document/>" }), "Fade In", false],
    ["a.highland", zip({ "__MACOSX/._text.md": "x", "Script.highland/text.MD": "INT. A" }), "Highland", false],
    ["a.celtx", zip({ "project.rdf": "x", "script-1.html": "<p>" }), "Celtx", false],
    ["a.zip", zip({ "drafts/one.FDX": fdxText }), "Final Draft", false],
    ["a.txt", bytes("  {\\rtf1 Hello}"), "RTF", true],
    ["a.fountain", bytes("Title: x\n<FinalDraft Version=\"5\">"), "Final Draft", false],
    ["a.fountain", bytes("<FinalDrafts>"), "Fountain", false],
    ["a.xml", bytes('<?xml version="1.0"?><document type="Open Screenplay Format">'), "Open Screenplay Format", false],
    ["a.osf", bytes("<doc/>"), "Open Screenplay Format", false],
    ["a.html", bytes("<html><p class=SceneHeading>INT. A</p>"), "Celtx", false],
    ["a.html", bytes("<html><p class='actionable'>x</p>"), "plain text", true],
    ["a.spmd", bytes("INT. A"), "Fountain", false],
    ["a.txt", bytes("INT. A\n\x0b\x0c\x1b ok"), "plain text", true],
    ["noext", bytes("Hello"), "plain text", true],
  ])("%s starting %j is %s", (name, data, kind, inferred) => {
    const found = detectFormat(name, data);
    expect([found.kind, found.inferred]).toEqual([kind, inferred]);
  });

  it.each<[string, Uint8Array, string]>([
    ["script.doc", zip({ "word/document.xml": "<w/>" }), "This is an older Word file. Open it in Word or Pages and save it as .docx, then open that here."],
    ["My.Pages", bytes("x"), "Pages files can't be read outside Pages. In Pages, choose File > Export To > Word, then open the .docx here."],
    ["a.scw", bytes("%PDF"), "Movie Magic Screenwriter files can't be read outside it. In Screenwriter, export as Final Draft (.fdx) or RTF, then open that here."],
    ["a.zip", bytes("PK\x03\x04 not really"), "That file looks damaged: it couldn't be unpacked."],
    ["a.zip", zip({ "readme.txt": "hi" }), "That file is a package Framewick Studio doesn't recognise. Export the script as Final Draft (.fdx), PDF or Word and open that."],
    ["a.txt", bytes("abc\x00def"), "That file isn't text Framewick Studio can read. Export the script as Final Draft (.fdx), PDF, Word or Fountain and open that."],
  ])("%s is refused", (name, data, message) => {
    expect(() => detectFormat(name, data)).toThrow(new ImportError(message));
  });

  it("takes 50 MiB and refuses one byte more", () => {
    const limit = new Uint8Array(maxImportBytes).fill(0x61);
    expect(detectFormat("big.fountain", limit).kind).toBe("Fountain");
    expect(() => detectFormat("big.fountain", new Uint8Array(maxImportBytes + 1))).toThrow(new ImportError("That file is too large to be a script."));
  });
});

describe("decodeText", () => {
  it.each<[string, number[], string]>([
    ["UTF-16 LE", [0xff, 0xfe, 0x41, 0x00, 0xe9, 0x00], "Aé"],
    ["UTF-16 BE", [0xfe, 0xff, 0x00, 0x41, 0x00, 0xe9], "Aé"],
    ["UTF-8 with BOM", [0xef, 0xbb, 0xbf, 0x41, 0xc3, 0xa9], "Aé"],
    ["Windows-1252 with four high bytes", [0x43, 0x61, 0x66, 0xe9, 0x20, 0xe8, 0xe0, 0x93, 0x94], "Café èà\u201c\u201d"],
    ["three bad bytes stay UTF-8", [0x43, 0x61, 0x66, 0xe9, 0x20, 0xe8, 0xe0], "Caf\uFFFD \uFFFD\uFFFD"],
  ])("%s", (_, data, text) => {
    expect(decodeText(new Uint8Array(data))).toBe(text);
  });
});

describe("importScript", () => {
  it.each<[string, Uint8Array, string, boolean, string]>([
    ["feature.fountain", readFileSync(new URL("../../testdata/feature.fountain", import.meta.url)), "Fountain", false, "THE LAST FERRY"],
    ["laid-out.txt", readFileSync(new URL("../../testdata/laid-out.txt", import.meta.url)), "plain text", true, "LOW WATER"],
    ["draft.fdx", bytes(fdxText), "Final Draft", false, ""],
    ["a.highland", zip({ "a/text.fountain": "Title: Inside\n\nINT. A\n\nText." }), "Highland", false, "Inside"],
    ["a.zip", zip({ "x.fdx": fdxText }), "Final Draft", false, ""],
  ])("reads %s", async (name, data, kind, inferred, title) => {
    const result = await importScript(name, data, { format: "short" });
    expect([result.kind, result.inferred]).toEqual([kind, inferred]);
    expect(result.doc.format).toBe("short");
    expect(result.doc.titlePage.title ?? "").toContain(title);
    expect(result.doc.blocks.length).toBeGreaterThan(0);
  });

  it("opens a file with a very long scene number or extension, cut to what a document may hold", async () => {
    const text = `INT. A #${"9".repeat(40)}#\n\nBOB (${"V".repeat(100)})\nHi.\n`;
    const { doc } = await importScript("a.fountain", bytes(text));
    expect(doc.blocks[0].sceneNumber).toHaveLength(16);
    expect(doc.blocks[1].extension).toHaveLength(64);
  });

  it.each<[string, Uint8Array, object, Error]>([
    ["a.pdf", bytes("%PDF-1.7"), {}, new ImportError("PDF scripts can be opened in the desktop app.")],
    [
      "a.pdf",
      bytes("%PDF-1.7"),
      { readPdf: async () => [{ width: 612, height: 792, items: [{ str: "INT. A", x: 108, y: 700, width: 40, height: 12 }] }] },
      new ImportError(
        "This PDF has no text to read. It may be scanned pages, which need text recognition first. If you have the original, export it as PDF with text, or as Final Draft or Word.",
      ),
    ],
    ["a.docx", zip({ "word/document.xml": "<w:document/>" }), {}, new ImportError("That Word file has no document in it.")],
    ["a.docx", zip({ "[Content_Types].xml": "x", "word/document.xm": "<w/>" }), {}, new ImportError("That file is a package Framewick Studio doesn't recognise. Export the script as Final Draft (.fdx), PDF or Word and open that.")],
    ["a.celtx", zip({ "project.rdf": "x", "script-1.html": "<p class=note>x</p>" }), {}, new ImportError("That Celtx project has no screenplay in it.")],
    ["a.osf", bytes("<document type='Open Screenplay Format'><info/></document>"), {}, new ImportError("That file has no script paragraphs in it.")],
    ["a.fdx", bytes("<FinalDraft <Content>"), {}, new FdxError("Not a readable Final Draft file (Bad tag <FinalDraft>).")],
  ])("refuses %s", async (name, data, options, error) => {
    await expect(importScript(name, data, options)).rejects.toThrow(error);
  });

  it("reads a PDF's lines as a commercial when they hold VIDEO and AUDIO columns, else as a laid-out script", async () => {
    const item = (str: string, x: number, y: number) => ({ str, x, y, width: str.length * 7.2, height: 12 });
    const page = (...items: ReturnType<typeof item>[]) => [{ width: 612, height: 792, items }];
    const spot = page(item("VIDEO", 72, 700), item("AUDIO", 324, 700), item("OPEN ON a beach.", 72, 670), item("VO: Summer.", 324, 670), item("LOGO", 72, 600));
    const av = await importScript("Beach_60s.pdf", bytes("%PDF-1.7"), { readPdf: async () => spot });
    expect([av.kind, av.inferred, av.doc.format, av.doc.spot?.length, av.doc.blocks.map((b) => [b.text, b.audio])]).toEqual([
      "PDF commercial",
      true,
      "commercial",
      60,
      [["OPEN ON a beach.", "VO: Summer."], ["LOGO", ""]],
    ]);
    const script = page(item("INT. DOCK - NIGHT", 108, 700), item("Fog rolls in.", 108, 676), item("MAREN", 266.4, 652), item("Cold.", 180, 640));
    const read = await importScript("dock.pdf", bytes("%PDF-1.7"), { readPdf: async () => script, format: "tv-single-cam" });
    expect([read.kind, read.inferred, read.doc.format, read.doc.blocks.map((b) => b.type)]).toEqual(["PDF", true, "tv-single-cam", ["scene_heading", "action", "character", "dialogue"]]);
  });

  it("passes on the checker's refusal", async () => {
    const paragraph = '<Paragraph Type="Action"><Text>x</Text></Paragraph>';
    const huge = `<FinalDraft><Content>${`<Paragraph Type="Action"><Text>${"x".repeat(100_001)}</Text></Paragraph>`}${paragraph}</Content></FinalDraft>`;
    await expect(importScript("a.fdx", bytes(huge))).rejects.toThrow(DocumentError);
  });

  it("refuses a package entry that claims to inflate past its cap", async () => {
    const data = zip({ "x.fountain": "INT. A" });
    // Patch the central directory's uncompressed size of the one entry to 4 GiB - 1.
    const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
    for (let at = data.length - 22; at >= 0; at--) {
      if (view.getUint32(at, true) === 0x02014b50) {
        view.setUint32(at + 24, 0xffffffff, true);
        break;
      }
    }
    await expect(importScript("x.highland", data)).rejects.toThrow(ImportError);
  });
});

describe("export file names", () => {
  it.each([
    ["The Last Ferry", "The Last Ferry"],
    [undefined, "script"],
    ["", "script"],
    ["!!!", "!!!"],
    ["//::", "script"],
    ['A/B:"C"?<d>|e*\\f\u0001g', "A B C d e f g"],
    ["Low: Water", "Low  Water"],
    ["x".repeat(130), "x".repeat(120)],
  ])("%s gives the stem %s", (title, stem) => {
    expect(safeFileName(title)).toBe(stem);
  });

  it("names each export", () => {
    const doc = { id: "d", format: "feature" as const, titlePage: { title: "Low:Water" }, blocks: [], revisions: [{ color: "blue", date: "x" }, { color: "pink", date: "y" }] };
    expect(["pdf", "revised-pdf", "fdx", "fountain", "project"].map((k) => exportFileName(doc, k as never))).toEqual([
      "Low Water.pdf",
      "Low Water - Pink pages.pdf",
      "Low Water.fdx",
      "Low Water.fountain",
      "Low Water.quillary",
    ]);
  });
});
