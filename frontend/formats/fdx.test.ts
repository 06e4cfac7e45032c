import { describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Block, ScriptDocument } from "../model";
import { generateScript } from "../model/generated-scripts";
import { canExportFdx, escapeXml, FdxError, fdxColor, readFdx, revisionSetColor, writeFdx } from "./fdx";
import { parseFountain } from "./fountain";

const shape = (doc: ScriptDocument) => doc.blocks.map(({ id: _id, ...rest }) => rest);

const small: ScriptDocument = {
  id: "doc_1",
  format: "feature",
  titlePage: {
    title: "Low Water",
    authors: ["Nora Quill", "Ed Marsh"],
    source: "Based on the story\nby Ed Marsh",
    contact: "Quill & Hale\n12 Harbour Row",
    draftDate: "Blue draft 2025",
  },
  revisions: [
    { color: "blue", date: "2025-03-01" },
    { color: "pink", date: "2025-03-08" },
    { color: "blue", date: "2025-03-15" },
  ],
  blocks: [
    { id: "b1", type: "scene_heading", text: "INT. FERRY - NIGHT", sceneNumber: "12A", revision: "blue" },
    { id: "b2", type: "action", text: "Rain <hard> & \"cold\"\u0007.", styles: [{ start: 0, end: 4, bold: true }, { start: 5, end: 11, italic: true, underline: true }] },
    { id: "b3", type: "character", text: "MAREN", extension: "V.O.", styles: [{ start: 0, end: 5, bold: true }] },
    { id: "b4", type: "parenthetical", text: "(quietly)" },
    { id: "b5", type: "dialogue", text: "It's late.", revision: "pink" },
    { id: "b6", type: "character", text: "ELIAS" },
    { id: "b7", type: "dialogue", text: "Too late." },
    { id: "b8", type: "character", text: "MAREN", dual: true },
    { id: "b9", type: "dialogue", text: "Never." },
    { id: "b10", type: "note", text: "not written" },
    { id: "b11", type: "page_break", text: "" },
    { id: "b12", type: "centered", text: "THE END" },
    { id: "b13", type: "scene_heading", text: "EXT. COVE", sceneNumber: "13", omitted: true },
    { id: "b14", type: "transition", text: "CUT TO:" },
  ],
};

const smallFdx = `<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<FinalDraft DocumentType="Script" Template="No" Version="5">
  <Content>
    <Paragraph Type="Scene Heading" Number="12A"><Text RevisionID="3">INT. FERRY - NIGHT</Text></Paragraph>
    <Paragraph Type="Action"><Text Style="Bold">Rain</Text><Text> </Text><Text Style="Italic+Underline">&lt;hard&gt;</Text><Text> &amp; &quot;cold&quot;.</Text></Paragraph>
    <Paragraph Type="Character"><Text>MAREN (V.O.)</Text></Paragraph>
    <Paragraph Type="Parenthetical"><Text>(quietly)</Text></Paragraph>
    <Paragraph Type="Dialogue"><Text RevisionID="2">It's late.</Text></Paragraph>
    <Paragraph>
      <DualDialogue>
        <Paragraph Type="Character"><Text>ELIAS</Text></Paragraph>
        <Paragraph Type="Dialogue"><Text>Too late.</Text></Paragraph>
        <Paragraph Type="Character"><Text>MAREN</Text></Paragraph>
        <Paragraph Type="Dialogue"><Text>Never.</Text></Paragraph>
      </DualDialogue>
    </Paragraph>
    <Paragraph StartsNewPage="Yes" Type="Action" Alignment="Center"><Text>THE END</Text></Paragraph>
    <Paragraph Type="Scene Heading" Number="13"><Text>OMITTED</Text></Paragraph>
    <Paragraph Type="Transition"><Text>CUT TO:</Text></Paragraph>
  </Content>
  <TitlePage>
    <Content>
      <Paragraph Alignment="Center" Type="Title Page"><Text>LOW WATER</Text></Paragraph>
      <Paragraph Alignment="Center" Type="Title Page"><Text></Text></Paragraph>
      <Paragraph Alignment="Center" Type="Title Page"><Text>Written by</Text></Paragraph>
      <Paragraph Alignment="Center" Type="Title Page"><Text></Text></Paragraph>
      <Paragraph Alignment="Center" Type="Title Page"><Text>Nora Quill</Text></Paragraph>
      <Paragraph Alignment="Center" Type="Title Page"><Text>Ed Marsh</Text></Paragraph>
      <Paragraph Alignment="Center" Type="Title Page"><Text></Text></Paragraph>
      <Paragraph Alignment="Center" Type="Title Page"><Text>Based on the story</Text></Paragraph>
      <Paragraph Alignment="Center" Type="Title Page"><Text>by Ed Marsh</Text></Paragraph>
      <Paragraph Alignment="Left" Type="Title Page"><Text></Text></Paragraph>
      <Paragraph Alignment="Left" Type="Title Page"><Text>Quill &amp; Hale</Text></Paragraph>
      <Paragraph Alignment="Left" Type="Title Page"><Text>12 Harbour Row</Text></Paragraph>
      <Paragraph Alignment="Left" Type="Title Page"><Text>Blue draft 2025</Text></Paragraph>
    </Content>
  </TitlePage>
  <Revisions ActiveSet="3" Location="7.75" RevisionMode="No" RevisionsShown="Active" ShowAllMarks="No" ShowAllSets="Yes">
    <Revision Color="#CFCFE3E3FFFF" FullRevision="No" ID="1" Mark="*" Name="Blue Rev." Style="" />
    <Revision Color="#FFFFD6D6E5E5" FullRevision="No" ID="2" Mark="*" Name="Pink Rev." Style="" />
    <Revision Color="#CFCFE3E3FFFF" FullRevision="No" ID="3" Mark="*" Name="Blue Rev." Style="" />
  </Revisions>
</FinalDraft>
`;

const dir = mkdtempSync(join(tmpdir(), "fdx-"));
/** Runs Debian's xmllint on the text: it throws on anything that is not well-formed. */
function xmllint(text: string, name: string): void {
  const file = join(dir, name);
  writeFileSync(file, text);
  execFileSync("xmllint", ["--noout", file], { stdio: "pipe" });
}

describe("writeFdx", () => {
  it("writes a small document byte for byte", () => {
    expect(writeFdx(small)).toBe(smallFdx);
  });

  it.each([
    ["#CFE3FF", "#CFCFE3E3FFFF"],
    ["#b7d3ff", "#B7B7D3D3FFFF"],
  ])("writes colour %s at 16 bits a channel", (hex, written) => {
    expect(fdxColor(hex)).toBe(written);
  });

  it("leaves out what XML cannot hold: control characters, lone surrogates, U+FFFE and U+FFFF", () => {
    expect(escapeXml("a\u0000\u0008\u000b\u000c\u001f\t\n\r b")).toBe("a\t\n\r b");
    expect(escapeXml("x\uD800y\uDC00z\uFFFE\uFFFF\u{1F600}'")).toBe("xyz\u{1F600}'");
  });

  it("refuses the novel and the commercial", () => {
    for (const format of ["novel", "commercial"] as const) {
      const doc = { ...small, format };
      expect(canExportFdx(doc)).toBe(false);
      expect(() => writeFdx(doc)).toThrow(new FdxError("Final Draft export is for screenplays and teleplays."));
    }
    expect(canExportFdx({ ...small, format: "tv-multi-cam" })).toBe(true);
  });

  it("keeps a page break before a block it does not write", () => {
    const doc: ScriptDocument = { ...small, revisions: undefined, blocks: [small.blocks[1], { id: "p", type: "page_break", text: "" }, { id: "n", type: "note", text: "x" }, small.blocks[0]] };
    expect(shape(readFdx(writeFdx(doc))).map((b) => b.type)).toEqual(["action", "page_break", "scene_heading"]);
  });

  it("writes files that an independent parser finds well-formed", () => {
    const awkward: ScriptDocument = {
      ...small,
      titlePage: { title: "A <b> & \"c\" \uD800", contact: "x\u0001y" },
      blocks: [
        { id: "a", type: "action", text: "lone \uDBFF half, \uFFFF, ]]> and &amp;", styles: [{ start: 0, end: 4, bold: true }] },
        { id: "h", type: "scene_heading", text: "INT. X", sceneNumber: "1\"<&>\u0002" },
      ],
    };
    const texts: [string, string][] = [
      ["small.fdx", writeFdx(small)],
      ["awkward.fdx", writeFdx(awkward)],
      ["generated.fdx", writeFdx(generateScript({ blocks: 300, seed: 3 }))],
      ["feature.fdx", writeFdx(parseFountain(readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8")))],
    ];
    for (const [name, text] of texts) expect(() => xmllint(text, name)).not.toThrow();
  });
});

describe("readFdx", () => {
  const today = new Date("2025-06-01T23:30:00Z");

  it("reads back what writeFdx wrote: elements, numbers, dual flags, styles and revision colours", () => {
    const doc = readFdx(smallFdx, "feature", today);
    expect(shape(doc)).toEqual([
      { type: "scene_heading", text: "INT. FERRY - NIGHT", sceneNumber: "12A", revision: "blue" },
      { type: "action", text: "Rain <hard> & \"cold\".", styles: [{ start: 0, end: 4, bold: true }, { start: 5, end: 11, italic: true, underline: true }] },
      { type: "character", text: "MAREN", extension: "V.O." },
      { type: "parenthetical", text: "(quietly)" },
      { type: "dialogue", text: "It's late.", revision: "pink" },
      { type: "character", text: "ELIAS" },
      { type: "dialogue", text: "Too late." },
      { type: "character", text: "MAREN", dual: true },
      { type: "dialogue", text: "Never." },
      { type: "page_break", text: "" },
      { type: "centered", text: "THE END" },
      { type: "scene_heading", text: "OMITTED", sceneNumber: "13", omitted: true },
      { type: "transition", text: "CUT TO:" },
    ]);
    expect(doc.titlePage).toEqual({
      title: "LOW WATER",
      credit: "Written by",
      authors: ["Nora Quill", "Ed Marsh"],
      contact: "Quill & Hale\n12 Harbour Row",
      draftDate: "Blue draft 2025",
    });
    expect(doc.revisions).toEqual([
      { color: "blue", date: "2025-06-01" },
      { color: "pink", date: "2025-06-01" },
    ]);
  });

  it("keeps generated scripts through write and read", () => {
    for (const seed of [1, 2, 3]) {
      const input = generateScript({ blocks: 500, seed });
      const colours = ["blue", "pink", "yellow"];
      const marked: ScriptDocument = {
        ...input,
        revisions: colours.map((color) => ({ color, date: "2025-01-01" })),
        blocks: input.blocks.map((b, i) => (i % 7 === 0 ? { ...b, revision: colours[i % 3] } : b)),
      };
      const written = (b: Block) => !["note", "section", "synopsis"].includes(b.type);
      // Final Draft pairs speeches two by two, so a dual cue right after a pair's second speech is plain.
      let pairedBefore = false;
      const expected = marked.blocks.filter(written).map(({ id: _id, ...rest }) => {
        const out: Record<string, unknown> = { ...rest };
        if (rest.type === "character" && rest.extension === "CONT'D") delete out.extension;
        if (rest.type === "character") {
          if (rest.dual && pairedBefore) delete out.dual;
          pairedBefore = out.dual === true;
        }
        return out;
      });
      // A page break is only a mark on the next paragraph, so breaks in a row or at the end are one or none.
      const back = shape(readFdx(writeFdx(marked), "feature", today));
      const noBreaks = (list: object[]) => list.filter((b) => (b as Block).type !== "page_break");
      expect(noBreaks(back)).toEqual(noBreaks(expected));
    }
  });

  it.each([
    ["Blue Rev.", 0, "blue"],
    ["Second Blue Rev.", 0, "blue-2"],
    ["Double Pink", 3, "pink-2"],
    ["2nd yellow", 0, "yellow-2"],
    ["Goldenrod", 0, "goldenrod"],
    ["Rev. A", 0, "blue"],
    ["Rev. B", 1, "pink"],
    ["Tan", 8, "blue-2"],
    ["Whatever", 30, "green-2"],
  ])("maps the revision set %s at %i to %s", (name, position, colour) => {
    expect(revisionSetColor(name, position)).toBe(colour);
  });

  it("reads paragraph types, General and Cold Opening, trims only headings, cues and transitions", () => {
    const doc = readFdx(
      `<FinalDraft><Content>
        <Paragraph Type="General"><Text> keep  </Text></Paragraph>
        <Paragraph Type="Cold Opening"><Text>COLD OPEN</Text></Paragraph>
        <Paragraph Type="End Of Act"><Text>END</Text></Paragraph>
        <Paragraph Type="Unknown"><Text>skipped</Text></Paragraph>
        <Paragraph Type="Character"><Text Style="Bold"> BOB (O.S.) </Text></Paragraph>
        <Paragraph Type="Dialogue"><Text Style="bold+ITALIC">Hi</Text><Text RevisionID="9"> there</Text><Text>\r\n!</Text></Paragraph>
        <Paragraph Type="Transition"><Text> CUT TO: </Text></Paragraph>
        <Paragraph Type="Scene Heading" Number="1234567890ABCDEF"><Text>omitted</Text></Paragraph>
        <Paragraph Type="Shot"><SceneProperties/><Text>ON HANDS</Text></Paragraph>
        <Paragraph Type="Lyrics"><Text>&#x1F600; &nbsp;</Text></Paragraph>
      </Content></FinalDraft>`,
    );
    expect(shape(doc)).toEqual([
      { type: "action", text: " keep  " },
      { type: "act_break", text: "COLD OPEN" },
      { type: "act_end", text: "END" },
      { type: "character", text: "BOB", extension: "O.S." },
      { type: "dialogue", text: "Hi there\n!", styles: [{ start: 0, end: 2, bold: true, italic: true }] },
      { type: "transition", text: "CUT TO:" },
      { type: "scene_heading", text: "omitted", sceneNumber: "1234567890AB", omitted: true },
      { type: "shot", text: "ON HANDS" },
      { type: "lyric", text: "\u{1F600} &nbsp;" },
    ]);
    expect(doc.revisions).toBeUndefined();
  });

  it("reads the title page by its rules", () => {
    const p = (align: string, text: string) => `<Paragraph Alignment="${align}" Type="Title Page"><Text>${text}</Text></Paragraph>`;
    const doc = readFdx(
      `<FinalDraft><Content/><TitlePage><Content>${[
        p("Center", ""),
        p("Center", "  The Title "),
        p("Center", "a subtitle"),
        p("Center", "Screenplay by"),
        p("Center", ""),
        p("Center", "Ann"),
        p("Center", "Bo"),
        p("Center", ""),
        p("Center", "Not an author"),
        p("Left", "Agent"),
        p("Left", ""),
        p("Left", "555 0100"),
        p("Left", "March 2025"),
      ].join("")}</Content></TitlePage></FinalDraft>`,
    );
    expect(doc.titlePage).toEqual({ title: "The Title", credit: "Screenplay by", authors: ["Ann", "Bo"], contact: "Agent\n555 0100", draftDate: "March 2025" });
    expect(doc.blocks).toEqual([]);
  });

  it.each([
    ["<FinalDraft><Content>", "Not a readable Final Draft file (Unclosed <Content>)."],
    [`${"<FinalDraft>"}${"<a>".repeat(64)}${"</a>".repeat(64)}</FinalDraft>`, "Not a readable Final Draft file (Too deeply nested)."],
    ["<Script><Content/></Script>", "Not a Final Draft file."],
    ["<FinalDraft><TitlePage/></FinalDraft>", "The Final Draft file has no script content."],
  ])("fails on %s", (text, message) => {
    expect(() => readFdx(text)).toThrow(new FdxError(message));
  });

  it("reads 64 levels of nesting", () => {
    const text = `<FinalDraft><Content>${"<a>".repeat(62)}${"</a>".repeat(62)}</Content></FinalDraft>`;
    expect(readFdx(text).blocks).toEqual([]);
  });
});
