import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { parseEmphasis, writeEmphasis, type Block, type ScriptDocument, type TitlePage } from "../model";
import { generateScript, seededRandom } from "../model/generated-scripts";
import { scriptOf } from "../model/script-notation";
import { parseFountain, splitCue, writeFountain } from "./fountain";

/** Blocks without ids, for comparing documents. */
const shape = (doc: ScriptDocument) => doc.blocks.map(({ id: _id, ...rest }) => rest);
const read = (text: string) => shape(parseFountain(text));

describe("splitCue", () => {
  it.each([
    ["BOB", { name: "BOB" }],
    ["  BOB  ", { name: "BOB" }],
    ["BOB (V.O.)", { name: "BOB", extension: "V.O." }],
    ["BOB (V.O.) (CONT'D)", { name: "BOB", extension: "V.O." }],
    ["BOB (CONT\u2019D)", { name: "BOB" }],
    ["BOB (contd) (O.S.) ( )", { name: "BOB", extension: "O.S." }],
    ["BOB (V.O.) (ON PHONE)", { name: "BOB", extension: "V.O.) (ON PHONE" }],
    ["(V.O.) BOB", { name: "(V.O.) BOB" }],
    ["BOB (V.O.", { name: "BOB", extension: "V.O." }],
    ["BOB (V.O.) JR", { name: "BOB", extension: "V.O." }],
  ])("%s", (cue, expected) => {
    expect(splitCue(cue)).toEqual(expected);
  });

  it("cuts a joined extension to the 64 characters a document may hold", () => {
    const cue = splitCue(`BOB (${"X".repeat(40)}) (${"Y".repeat(40)})`);
    expect(cue.extension).toHaveLength(64);
  });
});

describe("parseFountain: title page", () => {
  it("reads known keys, lists authors, keeps others under their lower-case name", () => {
    const doc = parseFountain(
      [
        "Title:",
        "   A",
        "   B",
        "Credit: Written by",
        "Authors:",
        "   Ann Lee",
        "   Bo Diaz",
        "Source: Based on a story",
        "Draft date: 3/4/25",
        "Contact: Ann Lee",
        "   ann@example.com",
        "Notes: first draft",
        "Copyright: (c) 2025",
        "Title: Final",
        "",
        "INT. HOUSE - DAY",
      ].join("\n"),
    );
    expect(doc.titlePage).toEqual({
      title: "Final",
      credit: "Written by",
      authors: ["Ann Lee", "Bo Diaz"],
      source: "Based on a story",
      draftDate: "3/4/25",
      contact: "Ann Lee\nann@example.com",
      extra: { notes: "first draft", Copyright: "(c) 2025" },
    });
    expect(shape(doc)).toEqual([{ type: "scene_heading", text: "INT. HOUSE - DAY" }]);
  });

  it.each([
    ["a first line with no known key", "Hello: there\nMore\n\nText."],
    ["a known key that is indented", "Hello: there\n  Title: X\n\nText."],
    ["a first line that is not a key", "Some text\nTitle: X\n\nText."],
  ])("has none for %s", (_, text) => {
    const doc = parseFountain(text);
    expect(doc.titlePage).toEqual({});
    expect(doc.blocks[0].type).toBe("action");
  });

  it.each<[string, string, TitlePage]>([
    ["underscores in a title", "Title: Draft_v2_final", { title: "Draft_v2_final" }],
    ["underscores in a contact", "Contact:\n   john_doe_x@mail.com\n   *24h*", { contact: "john_doe_x@mail.com\n*24h*" }],
    ["asterisks in an author", "Author: **Nora** Quill", { authors: ["**Nora** Quill"] }],
    ["marks in an extra key", "Title: T\nNotes: _see_ p. 2", { title: "T", extra: { notes: "_see_ p. 2" } }],
    ["a lone backslash", "Title: A\\B", { title: "A\\B" }],
    ["the escapes a written value holds", "Title: M\\*A\\*S\\*H\nSource: a\\_b \\\\ c", { title: "M*A*S*H", source: "a_b \\ c" }],
    ["line and paragraph separators in a value", "Title: One\u2028Two\nCredit: by\u2029", { title: "One\u2028Two", credit: "by" }],
  ])("keeps title page marks as text: %s", (_, text, page) => {
    expect(parseFountain(`${text}\n\nText.`).titlePage).toEqual(page);
  });

  it("writes title page values so that they read back as they are", () => {
    const rnd = seededRandom(40);
    const chars = ["a", "_", "*", "\\", " ", "@", "\u2028", "\u2029"];
    for (let n = 0; n < 300; n++) {
      let value = "x";
      for (let k = 0; k < 8; k++) value += chars[Math.floor(rnd() * chars.length)];
      value = `${value}x`;
      const page: TitlePage = { title: value, authors: [value, "Ann"], contact: `${value}\n${value}`, extra: { Copyright: value } };
      expect(parseFountain(writeFountain({ ...doc(), titlePage: page })).titlePage, value).toEqual(page);
    }
    expect(writeFountain({ ...doc(), titlePage: { title: "Draft_v2_final", contact: "john_doe_x@mail.com" } })).toBe(
      "Title: Draft_v2_final\nContact: john_doe_x@mail.com\n\n",
    );
  });

  it("takes all lines as the header when there is no blank line", () => {
    const doc = parseFountain("Title: Only\nAuthor: Me");
    expect(doc.titlePage).toEqual({ title: "Only", authors: ["Me"] });
    expect(doc.blocks).toEqual([]);
  });
});

describe("parseFountain: body rules", () => {
  it.each<[string, string, object[]]>([
    ["page break", "Text.\n\n===\n\nMore.", [{ type: "action", text: "Text." }, { type: "page_break", text: "" }, { type: "action", text: "More." }]],
    ["section with depth", "### Act two", [{ type: "section", text: "Act two", depth: 3 }]],
    ["synopsis", "= They meet.  ", [{ type: "synopsis", text: "They meet." }]],
    ["== is no synopsis", "==x", [{ type: "action", text: "==x" }]],
    ["synopsis lines under each other are one synopsis", "= One\n=Two\n\n= Three", [{ type: "synopsis", text: "One\nTwo" }, { type: "synopsis", text: "Three" }]],
    [
      "a speech line escaped out of parentheses",
      "BOB\n\\(beat)\n(beat)\n\\\\(x)",
      [{ type: "character", text: "BOB" }, { type: "dialogue", text: "(beat)" }, { type: "parenthetical", text: "(beat)" }, { type: "dialogue", text: "\\(x)" }],
    ],
    ["note", "[[ fix this ]]", [{ type: "note", text: "fix this" }]],
    ["centred", ">  THE END  <", [{ type: "centered", text: "THE END" }]],
    ["forced transition", "> Dissolve to:", [{ type: "transition", text: "Dissolve to:" }]],
    ["lyric", "~ la la la", [{ type: "lyric", text: "la la la" }]],
    ["forced action keeps the rest", "!  BANG!", [{ type: "action", text: "  BANG!" }]],
    ["heading with number", "INT. HOUSE - DAY #12A#\n\nText.", [{ type: "scene_heading", text: "INT. HOUSE - DAY", sceneNumber: "12A" }, { type: "action", text: "Text." }]],
    ["heading needs the next line blank", "Text.\nINT. HOUSE - DAY #12A#\nMore.", [{ type: "action", text: "Text.\nINT. HOUSE - DAY #12A#\nMore." }]],
    ["a heading line between a blank line and text is a cue by the rules", "INT. HOUSE #1#\nText.", [{ type: "character", text: "INT. HOUSE #1#" }, { type: "dialogue", text: "Text." }]],
    ["forced heading", ".flashback\n\nText.", [{ type: "scene_heading", text: "flashback" }, { type: "action", text: "Text." }]],
    ["heading prefixes", "I/E CAR - NIGHT\n\nint./ext. van\n\nEST. CITY", [{ type: "scene_heading", text: "I/E CAR - NIGHT" }, { type: "scene_heading", text: "int./ext. van" }, { type: "scene_heading", text: "EST. CITY" }]],
    ["INTERIOR is no prefix", "INTERIOR\n\nx", [{ type: "action", text: "INTERIOR" }, { type: "action", text: "x" }]],
    ["fixed transition", "Text.\nFADE OUT.", [{ type: "action", text: "Text." }, { type: "transition", text: "FADE OUT." }]],
    ["TO: between blank lines", "Text.\n\nCUT TO:\n\nMore.", [{ type: "action", text: "Text." }, { type: "transition", text: "CUT TO:" }, { type: "action", text: "More." }]],
    ["TO: under action", "Text.\nCUT TO:\n\nMore.", [{ type: "action", text: "Text.\nCUT TO:" }, { type: "action", text: "More." }]],
    ["cue with extensions", "BOB (V.O.) (CONT'D)\nHello.", [{ type: "character", text: "BOB", extension: "V.O." }, { type: "dialogue", text: "Hello." }]],
    ["dual cue", "BOB ^\nHi.", [{ type: "character", text: "BOB", dual: true }, { type: "dialogue", text: "Hi." }]],
    ["forced cue", "@McCLANE\nYippee.", [{ type: "character", text: "McCLANE" }, { type: "dialogue", text: "Yippee." }]],
    ["a name ending in a colon is action", "NOTE:\nSomething.", [{ type: "action", text: "NOTE:\nSomething." }]],
    ["a cue needs a line after it", "Text.\n\nBOB\n\nMore.", [{ type: "action", text: "Text." }, { type: "action", text: "BOB" }, { type: "action", text: "More." }]],
    ["a cue needs a blank line before it", "Text.\nBOB\nHi.", [{ type: "action", text: "Text.\nBOB\nHi." }]],
    [
      "speech with parentheticals; marks inside a speech are dialogue",
      "BOB\n(quietly)\nHello.\n# not a section\n(beat)\nBye.",
      [
        { type: "character", text: "BOB" },
        { type: "parenthetical", text: "(quietly)" },
        { type: "dialogue", text: "Hello.\n# not a section" },
        { type: "parenthetical", text: "(beat)" },
        { type: "dialogue", text: "Bye." },
      ],
    ],
    ["two spaces keep an empty line in a speech", "BOB\nOne\n  \nTwo", [{ type: "character", text: "BOB" }, { type: "dialogue", text: "One\n\nTwo" }]],
    ["an empty line ends a speech", "BOB\nOne\n\nTwo", [{ type: "character", text: "BOB" }, { type: "dialogue", text: "One" }, { type: "action", text: "Two" }]],
    ["action keeps indentation, drops trailing space", "    Indented.   \n  Next.  ", [{ type: "action", text: "    Indented.\n  Next." }]],
    ["boneyard across lines", "Before /* hidden\nstill hidden */ after.", [{ type: "action", text: "Before  after." }]],
    ["unclosed boneyard stays", "Keep /* this", [{ type: "action", text: "Keep /* this" }]],
    ["emphasis", "BOB\n*soft* and **loud**", [{ type: "character", text: "BOB" }, { type: "dialogue", text: "soft and loud", styles: [{ start: 0, end: 4, italic: true }, { start: 9, end: 13, bold: true }] }]],
    ["escapes without styles", "5 \\* 3", [{ type: "action", text: "5 * 3" }]],
    ["a forced line directly under action goes on that action", "Text.\n!# more\n\n!BANG!", [{ type: "action", text: "Text.\n# more" }, { type: "action", text: "BANG!" }]],
    [
      "a page break directly under a speech ends it",
      "BOB\nHi.\n===\nLater.",
      [{ type: "character", text: "BOB" }, { type: "dialogue", text: "Hi." }, { type: "page_break", text: "" }, { type: "action", text: "Later." }],
    ],
    ["consecutive centred lines are one block each", "> THE END <\n> FIN <", [{ type: "centered", text: "THE END" }, { type: "centered", text: "FIN" }]],
  ])("%s", (_, text, blocks) => {
    expect(read(text)).toEqual(blocks);
  });

  it("reads CRLF, lone CR and LF texts to the same blocks", () => {
    const lf = "Title: T\n\nINT. HOUSE - DAY\n\nBOB\nHi.\n  \nThere.\n";
    const a = parseFountain(lf);
    for (const other of [lf.replace(/\n/g, "\r\n"), lf.replace(/\n/g, "\r")]) {
      const b = parseFountain(other);
      expect(shape(b)).toEqual(shape(a));
      expect(b.titlePage).toEqual(a.titlePage);
    }
  });

  it("cuts a long scene number to the 16 characters a document may hold", () => {
    const [heading] = read(`INT. HOUSE #${"1".repeat(30)}#\n\nx`);
    expect(heading).toEqual({ type: "scene_heading", text: "INT. HOUSE", sceneNumber: "1".repeat(16) });
  });

  it("takes the format it is given", () => {
    expect(parseFountain("x", "tv-multi-cam").format).toBe("tv-multi-cam");
    expect(parseFountain("x").format).toBe("feature");
  });
});

const doc = (...specs: string[]) => scriptOf("feature", ...specs);

describe("writeFountain", () => {
  it.each<[string, ScriptDocument, string]>([
    ["heading with prefix and number", { ...doc("H:int. house - day"), blocks: [{ id: "h", type: "scene_heading", text: "int. house - day", sceneNumber: "12A" }] }, "INT. HOUSE - DAY #12A#\n"],
    ["heading without prefix", doc("H:flashback"), ".FLASHBACK\n"],
    ["heading with a prefix other Fountain readers lack", doc("H:EXT/INT. VAN - DAY", "H:I/E CAR"), ".EXT/INT. VAN - DAY\n\nI/E CAR\n"],
    ["cue, parenthetical, dialogue", doc("C:BOB|V.O.", "P:(quietly)", "D:Hello."), "BOB (V.O.)\n(quietly)\nHello.\n"],
    ["cue with lower case", doc("C:McCLANE"), "@McCLANE\n"],
    ["dual cue", { ...doc("C*:ANN"), blocks: [{ id: "c", type: "character", text: "ANN", dual: true }] }, "ANN ^\n"],
    ["transition ending TO:", doc("T:CUT TO:"), "CUT TO:\n"],
    ["transition case kept in the test", doc("T:Dissolve to:"), "> DISSOLVE TO:\n"],
    ["other transition", doc("T:FADE OUT."), "> FADE OUT.\n"],
    ["centred", doc("CE:THE END"), "> THE END <\n"],
    ["lyric", doc("L:la la"), "~la la\n"],
    ["page break", doc("A:x", "PB:", "A:y"), "x\n\n===\n\ny\n"],
    ["section", { ...doc("SE:Act"), blocks: [{ id: "s", type: "section", text: "Act", depth: 2 }] }, "## Act\n"],
    ["section without depth", doc("SE:Act"), "# Act\n"],
    ["synopsis", doc("SY:They meet."), "= They meet.\n"],
    ["note", doc("N:fix"), "[[fix]]\n"],
    ["act break", doc("AB:act one"), "> ACT ONE <\n"],
    ["dialogue with an empty line", doc("C:BOB", "D:One\n\nTwo"), "BOB\nOne\n  \nTwo\n"],
    ["action in capitals", doc("A:BANG!"), "!BANG!\n"],
    ["plain action", doc("A:The door opens."), "The door opens.\n"],
    ["action like a heading", doc("A:INT. is short for interior."), "!INT. is short for interior.\n"],
    ["action like a transition", doc("A:FADE IN:"), "!FADE IN:\n"],
    ["action with a forcing mark", doc("A:~ wave"), "!~ wave\n"],
    ["action with emphasis", { ...doc("A:Hi there"), blocks: [{ id: "a", type: "action", text: "Hi there", styles: [{ start: 0, end: 3, italic: true }] }] }, "*Hi* there\n"],
    ["AV row", { ...doc("AV:Logo|VO: Buy"), blocks: [{ id: "r", type: "av_row", text: "Logo", audio: "VO: Buy", seconds: 4 }] }, "!VIDEO: Logo\nAUDIO: VO: Buy [[4s]]\n"],
  ])("%s", (_, input, text) => {
    expect(writeFountain(input)).toBe(text);
  });

  it("writes the title page first, then a blank line", () => {
    const text = writeFountain({
      ...doc("H:INT. HOUSE"),
      titlePage: { title: "Big", authors: ["Ann", "Bo"], draftDate: "May", contact: "Ann\n\nann@x.org", extra: { Copyright: "2025" } },
    });
    expect(text).toBe("Title: Big\nAuthor:\n   Ann\n   Bo\nDraft date: May\nContact:\n   Ann\n   ann@x.org\nCopyright: 2025\n\nINT. HOUSE\n");
    expect(parseFountain(text).titlePage).toEqual({ title: "Big", authors: ["Ann", "Bo"], draftDate: "May", contact: "Ann\nann@x.org", extra: { Copyright: "2025" } });
  });

  it("ends with a line feed even when empty", () => {
    expect(writeFountain(doc())).toBe("\n");
  });
});

describe("writeFountain guards elements that would read back as something else", () => {
  it.each<[string, Block[]]>([
    ["a cue with no capital", [{ id: "c", type: "character", text: "1" }, { id: "d", type: "dialogue", text: "One." }]],
    ["a cue ending in a colon", [{ id: "c", type: "character", text: "BOB:" }, { id: "d", type: "dialogue", text: "Hi." }]],
    ["a cue that looks like a transition", [{ id: "c", type: "character", text: "FADE OUT." }, { id: "d", type: "dialogue", text: "Hi." }]],
    ["a cue starting with @", [{ id: "c", type: "character", text: "@HANDLE" }, { id: "d", type: "dialogue", text: "Hi." }]],
    ["a transition that is not plain capitals", [{ id: "t", type: "transition", text: "CUT, TO:" }]],
    ["a first action that looks like a title page", [{ id: "a", type: "action", text: "Title: a word\nabout titles" }]],
    ["an action whose first line is indented capitals", [{ id: "a", type: "action", text: "   BANG\nit echoes." }]],
    ["a second speaker of dual dialogue", [{ id: "c", type: "character", text: "BOB", dual: true }, { id: "d", type: "dialogue", text: "Hi." }]],
    ["a cue whose name ends in a caret", [{ id: "c", type: "character", text: "BOB ^" }, { id: "d", type: "dialogue", text: "Hi." }]],
    ["a dual cue whose name ends in a caret", [{ id: "c", type: "character", text: "Bob^", dual: true }, { id: "d", type: "dialogue", text: "Hi." }]],
    ["a caret before an extension", [{ id: "c", type: "character", text: "BOB ^", extension: "V.O." }, { id: "d", type: "dialogue", text: "Hi." }]],
    ["a synopsis of several lines", [{ id: "s", type: "synopsis", text: "They meet.\nShe leaves." }, { id: "t", type: "synopsis", text: "Next." }]],
    ["a synopsis with an empty line", [{ id: "s", type: "synopsis", text: "One\n\nTwo" }]],
    ["a speech that is one line in parentheses", [{ id: "c", type: "character", text: "BOB" }, { id: "d", type: "dialogue", text: "(beat)" }]],
    ["a line in parentheses inside a speech", [{ id: "c", type: "character", text: "BOB" }, { id: "p", type: "parenthetical", text: "(quietly)" }, { id: "d", type: "dialogue", text: "Wait.\n(beat)\nNo." }]],
    ["a speech line starting with a backslash and a parenthesis", [{ id: "c", type: "character", text: "BOB" }, { id: "d", type: "dialogue", text: "\\(x)\n\\\\(y)\na\\b" }]],
    ["a styled speech in parentheses", [{ id: "c", type: "character", text: "BOB" }, { id: "d", type: "dialogue", text: "(sotto)", styles: [{ start: 1, end: 6, italic: true }] }]],
  ])("%s", (_, blocks) => {
    const input: ScriptDocument = { ...doc(), blocks };
    expect(read(writeFountain(input))).toEqual(shape(input));
  });

  it("keeps later action lines with marks in the one action block", () => {
    const text = "First.\n.forced heading\n# not a section\n= nor a synopsis\n~ nor a lyric\n  > nor a transition\n[[ nor a note ]]\nFADE OUT.\n===\n!bang\nINT. HOUSE";
    const written = writeFountain({ ...doc(), blocks: [{ id: "a", type: "action", text }, { id: "b", type: "action", text: "Next." }] });
    expect(read(written)).toEqual([{ type: "action", text }, { type: "action", text: "Next." }]);
  });

  it.each<[string, Block[], object[]]>([
    // No Fountain mark keeps these; they stay lossy.
    ["an empty line inside action", [{ id: "a", type: "action", text: "One.\n\nTwo." }], [{ type: "action", text: "One." }, { type: "action", text: "Two." }]],
    ["dialogue after action without a cue", [{ id: "a", type: "action", text: "One." }, { id: "d", type: "dialogue", text: "Two." }], [{ type: "action", text: "One.\nTwo." }]],
    ["a cue with no speech after it", [{ id: "c", type: "character", text: "BOB" }], [{ type: "action", text: "BOB" }]],
    ["a centred block of several lines (each line is a block)", [{ id: "c", type: "centered", text: "THE\nEND" }], [{ type: "centered", text: "THE" }, { type: "centered", text: "END" }]],
    ["a dialogue line of only = signs (a page break)", [{ id: "c", type: "character", text: "BOB" }, { id: "d", type: "dialogue", text: "Hi.\n===" }], [{ type: "character", text: "BOB" }, { type: "dialogue", text: "Hi." }, { type: "page_break", text: "" }]],
    ["dialogue right after a transition (the transition is kept)", [{ id: "t", type: "transition", text: "CUT TO:" }, { id: "d", type: "dialogue", text: "Hi." }], [{ type: "transition", text: "CUT TO:" }, { type: "action", text: "Hi." }]],
  ])("stays lossy: %s", (_, blocks, expected) => {
    expect(read(writeFountain({ ...doc(), blocks }))).toEqual(expected);
  });
});

describe("Fountain round trip", () => {
  /** What a block reads back as: the lossy types become what Fountain can hold. */
  const expectedBack = (block: Block): object => {
    const { id: _id, ...rest } = block;
    let out: Record<string, unknown> = { ...rest };
    if (block.type === "character" && block.extension === "CONT'D") delete out.extension;
    if (block.type === "shot") out.type = "action";
    if (block.styles) {
      const back = parseEmphasis(writeEmphasis(block.text, block.styles));
      out = { ...out, styles: back.styles.length ? back.styles : undefined };
      if (!out.styles) delete out.styles;
    }
    return out;
  };

  it.each([1, 2, 3, 4, 5, 6])("keeps the blocks of generated script %i", (seed) => {
    const input = generateScript({ blocks: 400, seed });
    const once = parseFountain(writeFountain(input));
    expect(shape(once)).toEqual(input.blocks.map(expectedBack));
    expect(shape(parseFountain(writeFountain(once)))).toEqual(shape(once));
  });

  it("keeps scripts made of awkward but representable blocks", () => {
    const rnd = seededRandom(7);
    const pick = <T>(list: readonly T[]): T => list[Math.floor(rnd() * list.length)];
    const cues = ["BOB", "McCLANE", "1", "R2-D2", "MRS. O'NEIL", "ZOË", "BOB:", "@ME"];
    const lines = ["Plain words.", "# hash", "INT. is a word", "~ tilde", "=x", "THE END", "5 * 3 = 15", "snake_case", "back\\slash", ">arrow", "!bang"];
    for (let round = 0; round < 20; round++) {
      const blocks: Block[] = [];
      let n = 0;
      const add = (b: Omit<Block, "id">) => blocks.push({ id: `x${++n}`, ...b } as Block);
      for (let k = 0; k < 30; k++) {
        const r = rnd();
        if (r < 0.3) add({ type: "action", text: `${pick(lines.slice(0, 1))}\n${pick(lines)}\n${pick(lines)} end` });
        else if (r < 0.6) {
          add({ type: "character", text: pick(cues), ...(rnd() < 0.3 ? { extension: "V.O." } : {}), ...(rnd() < 0.2 ? { dual: true } : {}) });
          add({ type: "dialogue", text: `${pick(lines)}\n\n${pick(lines)}` });
        } else if (r < 0.7) add({ type: "transition", text: pick(["CUT TO:", "Smash cut to:", "FADE OUT.", "CUT, TO:"]) });
        else if (r < 0.8) add({ type: "scene_heading", text: pick(["INT. A", "EXT. B - DAY", "ROOF"]), ...(rnd() < 0.5 ? { sceneNumber: "7B" } : {}) });
        else if (r < 0.9) add({ type: "note", text: pick(lines) });
        else add({ type: "synopsis", text: pick(lines) });
      }
      const input: ScriptDocument = { ...doc(), titlePage: { title: "T" }, blocks };
      const once = parseFountain(writeFountain(input));
      const texts = (d: ScriptDocument) => d.blocks.filter((b) => b.type !== "action").map((b) => [b.type, b.text.toUpperCase(), b.extension, b.dual, b.sceneNumber]);
      const actionText = (d: ScriptDocument) => d.blocks.filter((b) => b.type === "action").map((b) => b.text).join("\n");
      expect(texts(once)).toEqual(texts(input));
      expect(actionText(once)).toBe(actionText(input));
    }
  });

  it("keeps consecutive centred blocks as they were read", () => {
    const once = parseFountain("Text.\n\n> THE END <\n> FIN <\n\n>  AND AFTER  <\n\n~la");
    expect(once.blocks.filter((b) => b.type === "centered").map((b) => b.text)).toEqual(["THE END", "FIN", "AND AFTER"]);
    expect(shape(parseFountain(writeFountain(once)))).toEqual(shape(once));
  });

  it("keeps the feature fixture through write and read", () => {
    const text = readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8");
    const once = parseFountain(text);
    const twice = parseFountain(writeFountain(once));
    expect(shape(twice)).toEqual(shape(once));
    expect(twice.titlePage).toEqual(once.titlePage);
    const types = new Set(once.blocks.map((b) => b.type));
    for (const t of ["scene_heading", "action", "character", "parenthetical", "dialogue", "transition", "centered", "lyric", "page_break", "section", "synopsis", "note"]) {
      expect(types).toContain(t);
    }
    expect(once.blocks.some((b) => b.dual)).toBe(true);
    expect(once.blocks.some((b) => b.sceneNumber)).toBe(true);
    expect(once.blocks.some((b) => b.styles)).toBe(true);
    expect(once.titlePage.title).toBeTruthy();
  });
});
