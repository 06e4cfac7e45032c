// Outside checks of the Word reader and its fixtures: LibreOffice's own reading of the same
// package, as text and as RTF, and xmllint on every XML text the fixtures make.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readDocxLines } from "./docx";
import { rtfLines } from "./rtf";
import { wordDocumentXml, wordPackage, wordParagraph as p, wordStylesXml, wordTable, type WordStyle } from "./wordFixtures";

const styles: WordStyle[] = [
  { id: "Scene", name: "Scene Heading" },
  { id: "Char", name: "Character", left: 3600 },
  { id: "Dial", name: "Dialogue", left: 2160 },
  { id: "Trans", name: "Transition", align: "right" },
];

const body = [
  p({ text: "INT. LIGHTHOUSE \u2013 NIGHT\u2026", style: "Scene" }),
  p({ text: "Maren climbs. The \u2018lamp\u2019 turns \u2014 slowly. Caf\u00e9 \u2122 \u00df." }),
  p({ text: "MAREN", style: "Char" }),
  p({ text: "Hello? Is anyone up there?", style: "Dial" }),
  p({ tabs: 2, text: "Tabbed in twice" }),
  // Deleted text is left out here, while LibreOffice's text shows tracked deletions; docx.test.ts covers it.
  p({ runs: '<w:r><w:t>Kept</w:t></w:r><w:hyperlink><w:r><w:t xml:space="preserve"> linked</w:t></w:r></w:hyperlink>' }),
  p({ runs: "<w:r><w:t>First line</w:t><w:br/><w:t>second line</w:t></w:r>" }),
  wordTable([
    ["JOHN", "MARY"],
    ["Over here.", "No, here."],
  ]),
  p({ text: "CUT TO:", style: "Trans" }),
  p({ text: "Left at an inch", left: 1440 }),
].join("");

const soffice = "/usr/bin/soffice";
let dir: string;

const lines = (text: string) =>
  text
    .replace(/^\ufeff/, "")
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== "");

describe.skipIf(!existsSync(soffice))("LibreOffice reads our Word fixture as we do", { timeout: 600_000 }, () => {
  let ours: string[];
  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), "framewick-lo-"));
    const docx = wordPackage(body, styles);
    writeFileSync(join(dir, "script.docx"), docx);
    ours = readDocxLines(docx)
      .map((l) => l.text.trim())
      .filter((t) => t !== "");
    const convert = (to: string) =>
      execFileSync(soffice, [`-env:UserInstallation=file://${join(dir, "profile")}`, "--headless", "--convert-to", to, "--outdir", dir, join(dir, "script.docx")], {
        stdio: "pipe",
        // a generous ceiling: a first start of LibreOffice on a busy machine takes minutes
        timeout: 280_000,
      });
    convert("txt:Text");
    convert("rtf");
  }, 600_000);
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  it("has the same paragraphs as LibreOffice's text", () => {
    expect(ours).toEqual(lines(readFileSync(join(dir, "script.txt"), "utf8")));
  });

  it("reads LibreOffice's RTF of it to the same paragraphs, indents and alignment", () => {
    const rtf = readFileSync(join(dir, "script.rtf"), "latin1");
    // The RTF holds what this checks: paragraph indents, Windows-1252 bytes, Unicode, ignorable groups and cells.
    for (const mark of ["\\pard", "\\li", "\\'", "\\u8", "{\\*", "\\cell"]) expect(rtf, mark).toContain(mark);
    const read = rtfLines(rtf).filter((l) => l.text.trim() !== "");
    expect(read.map((l) => l.text.trim())).toEqual(ours);
    const at = (text: string) => read.find((l) => l.text.trim() === text);
    expect(at("MAREN")?.indent).toBe(2.5);
    expect(at("Hello? Is anyone up there?")?.indent).toBe(1.5);
    expect(at("Tabbed in twice")?.indent).toBe(1);
    expect(at("Left at an inch")?.indent).toBe(1);
    expect(at("CUT TO:")?.right).toBe(true);
  });
});

describe.skipIf(!existsSync("/usr/bin/xmllint"))("the fixtures' XML", () => {
  it("is well-formed to xmllint", () => {
    const xdir = mkdtempSync(join(tmpdir(), "framewick-xml-"));
    try {
      const texts = [wordDocumentXml(body), wordStylesXml(styles)];
      texts.forEach((text, k) => writeFileSync(join(xdir, `${k}.xml`), text));
      execFileSync("xmllint", ["--noout", ...texts.map((_, k) => join(xdir, `${k}.xml`))], { stdio: "pipe" });
    } finally {
      rmSync(xdir, { recursive: true, force: true });
    }
  });
});
