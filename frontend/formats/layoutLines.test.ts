import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import type { ScriptDocument } from "../model";
import { classifyLines, dropRunningLines, styleNameTypes, type LayoutLine } from "./layoutLines";
import { readPlainText } from "./plainText";

const shape = (doc: ScriptDocument) => doc.blocks.map(({ id: _id, ...rest }) => rest);
const L = (indent: number, text: string, extra: Partial<LayoutLine> = {}): LayoutLine => ({ text, indent, ...extra });
// Enough action at 1.5" to make it the base indent.
const base = Array.from({ length: 8 }, (_, i) => L(1.5, `Action ${i}.`, { gapBefore: true }));
const typesOf = (lines: LayoutLine[]) => shape(classifyLines([...base, ...lines]).doc).slice(base.length).map((b) => [b.type, b.text]);

describe("styleNameTypes", () => {
  it.each([
    ["Scene Heading", "scene_heading"],
    ["sceneheading", "scene_heading"],
    ["Slugline", "scene_heading"],
    ["Heading", "scene_heading"],
    ["Heading 1", undefined],
    ["Character", "character"],
    ["Char Name", "character"],
    ["Charm", undefined],
    ["Parenthetical", "parenthetical"],
    ["Paren", "parenthetical"],
    ["Dialogue", "dialogue"],
    ["Dialog", "dialogue"],
    ["Transition", "transition"],
    ["Shot", "shot"],
    [" General ", "action"],
    ["Scene Description", "action"],
    ["Lyrics", "lyric"],
    ["New Act", "act_break"],
    ["End of Act", "act_end"],
    ["Normal", undefined],
  ])("%s", (name, type) => {
    expect(styleNameTypes(name)).toBe(type);
  });
});

describe("classifyLines", () => {
  it.each<[string, LayoutLine[], [string, string][]]>([
    ["numbered heading", [L(1, "12 INT. HOUSE - DAY 12", { gapBefore: true })], [["scene_heading", "INT. HOUSE - DAY"]]],
    ["heading too far in is no heading", [L(2.2, "INT. HOUSE - DAY", { gapBefore: true })], [["action", "INT. HOUSE - DAY"]]],
    ["transition far right", [L(6, "CUT TO:", { gapBefore: true })], [["transition", "CUT TO:"]]],
    ["right-aligned capitals", [L(5, "LATER", { right: true, gapBefore: true })], [["transition", "LATER"]]],
    ["FADE IN: at the action indent stays action", [L(1.5, "FADE IN:", { gapBefore: true })], [["action", "FADE IN:"]]],
    ["a TO: transition at the action indent", [L(1.5, "SMASH CUT TO:", { gapBefore: true })], [["transition", "SMASH CUT TO:"]]],
    ["an act marker centred", [L(3.5, "ACT TWO", { centered: true, gapBefore: true })], [["act_break", "ACT TWO"]]],
    ["centred text", [L(3, "The End of Days", { centered: true, gapBefore: true })], [["centered", "The End of Days"]]],
    [
      "a speech",
      [L(3.7, "BOB (V.O.)", { gapBefore: true }), L(3.1, "(quietly)"), L(2.5, "Hello, this is"), L(2.5, "a long line."), L(3.1, "(CONT'D)"), L(2.5, "To-"), L(2.5, "morrow.")],
      [
        ["character", "BOB"],
        ["parenthetical", "(quietly)"],
        ["dialogue", "Hello, this is a long line. To-morrow."],
      ],
    ],
    ["a parenthetical in capitals at cue offset is a cue", [L(3.7, "ANN", { gapBefore: true }), L(3.1, "(O.S.)")], [["character", "ANN"], ["character", "(O.S.)"]]],
    ["a parenthetical joins while it is open", [L(3.7, "ANN", { gapBefore: true }), L(3.1, "(softly"), L(3.1, "(aside)"), L(3.1, "(again)"), L(2.5, "Hi.")], [["character", "ANN"], ["parenthetical", "(softly (aside)"], ["parenthetical", "(again)"], ["dialogue", "Hi."]]],
    [
      "a wrapped parenthetical keeps its later lines until it closes",
      [L(3.7, "ANN", { gapBefore: true }), L(3.1, "(to the"), L(3.2, "room)"), L(2.5, "Hi.")],
      [["character", "ANN"], ["parenthetical", "(to the room)"], ["dialogue", "Hi."]],
    ],
    ["dialogue needs a speech before it", [L(2.5, "Stray words.", { gapBefore: true })], [["action", "Stray words."]]],
    ["a gap splits dialogue", [L(3.7, "ANN", { gapBefore: true }), L(2.5, "One."), L(2.5, "Two.", { gapBefore: true })], [["character", "ANN"], ["dialogue", "One."], ["dialogue", "Two."]]],
    ["style names win", [L(1.5, "JOHN", { style: "Character", gapBefore: true }), L(1.5, "Hi.", { style: "Dialogue" })], [["character", "JOHN"], ["dialogue", "Hi."]]],
    ["page furniture is dropped", [L(1.5, "(MORE)"), L(4, "PAGE 3 of 9"), L(6.5, "14."), L(1.5, "CONTINUED: (2)"), L(1.5, "More action.", { gapBefore: true })], [["action", "More action."]]],
    ["revision asterisks and spaces are cleaned", [L(1.5, "Rain\u00a0 falls.    **", { gapBefore: true })], [["action", "Rain falls."]]],
    ["a centred line in capitals over a speech is a cue", [L(3.4, "MRS. PENHALE", { centered: true, gapBefore: true }), L(2.5, "Hello.")], [["character", "MRS. PENHALE"], ["dialogue", "Hello."]]],
    [
      "centred lines in capitals with no speech under them are centred",
      [L(3.5, "THE LONG NIGHT", { centered: true, gapBefore: true }), L(3.7, "WRITTEN BY", { centered: true }), L(3.9, "ANN LEE", { centered: true }), L(1.5, "Rain.", { gapBefore: true })],
      [["centered", "THE LONG NIGHT"], ["centered", "WRITTEN BY"], ["centered", "ANN LEE"], ["action", "Rain."]],
    ],
    ["a centred THE END is centred, whatever its words", [L(4.15, "THE END", { centered: true, gapBefore: true })], [["centered", "THE END"]]],
    ["THE END far right is a transition", [L(6.5, "THE END", { gapBefore: true })], [["transition", "THE END"]]],
    [
      "a parenthetical inside a speech starts at its ( even when centred",
      [L(3.7, "ANN", { gapBefore: true }), L(2.5, "Hi."), L(3.1, "(to Bob, and then to all", { centered: true }), L(3.1, "of them)"), L(2.5, "Bye.")],
      [["character", "ANN"], ["dialogue", "Hi."], ["parenthetical", "(to Bob, and then to all of them)"], ["dialogue", "Bye."]],
    ],
    [
      "a heading over two lines",
      [L(1.5, "INT. A VERY LONG PLACE -", { gapBefore: true }), L(1.5, "NIGHT"), L(1.5, "FOG.", { gapBefore: true })],
      [["scene_heading", "INT. A VERY LONG PLACE - NIGHT"], ["action", "FOG."]],
    ],
    [
      "a heading forced without INT or EXT, told by its margin numbers",
      [
        L(0.75, "3 FLASHBACK - KITCHEN 3", { gapBefore: true, cells: [{ x: 0.75, text: "3" }, { x: 1.5, text: "FLASHBACK - KITCHEN" }, { x: 7.4, text: "3" }] }),
        L(0.9, "4 DREAM 4", { gapBefore: true }),
        L(1.5, "LATER", { gapBefore: true }),
        L(0.75, "5 CONTINUED: 5", { gapBefore: true }),
        L(1.5, "3 MEN RUN.", { gapBefore: true }),
      ],
      [["scene_heading", "FLASHBACK - KITCHEN"], ["scene_heading", "DREAM"], ["action", "LATER"], ["action", "5 CONTINUED: 5"], ["action", "3 MEN RUN."]],
    ],
    [
      "on a printed page a blank row inside a speech keeps it whole, and a line ended short starts a new paragraph",
      [
        L(3.7, "ANN", { gapBefore: true, page: 1 }),
        L(2.5, "It's a small island.", { page: 1 }),
        L(2.5, "It's a small island and the ferry's", { gapBefore: true, page: 1 }),
        L(2.5, "the only news.", { page: 1 }),
        L(2.5, "Oh the water is wide.", { page: 1 }),
        L(1.5, "She sits.", { gapBefore: true, page: 1 }),
      ],
      [["character", "ANN"], ["dialogue", "It's a small island.\n\nIt's a small island and the ferry's the only news."], ["dialogue", "Oh the water is wide."], ["action", "She sits."]],
    ],
  ])("%s", (_, lines, expected) => {
    expect(typesOf(lines)).toEqual(expected);
  });

  it("reads two speeches printed side by side as a speech and its dual", () => {
    const cells = (...pieces: [number, string][]) => pieces.map(([x, text]) => ({ x, text }));
    const row = (text: string, pieces: [number, string][], extra: Partial<LayoutLine> = {}) => L(pieces[0][0], text, { cells: cells(...pieces), ...extra });
    const lines = [
      row("ANN BOB (O.S.)", [[2.4, "ANN"], [5.5, "BOB (O.S.)"]], { gapBefore: true }),
      row("(to Bob) (to the", [[1.8, "(to Bob)"], [4.9, "(to the"]]),
      row("You came back. room)", [[1.5, "You came back."], [4.9, "room)"]]),
      row("Why? I always do. So-", [[1.5, "Why?"], [4.6, "I always do. So-"]]),
      L(4.6, "so."),
      L(1.5, "They sit.", { gapBefore: true }),
    ];
    expect(shape(classifyLines([...base, ...lines]).doc).slice(base.length)).toEqual([
      { type: "character", text: "ANN" },
      { type: "parenthetical", text: "(to Bob)" },
      { type: "dialogue", text: "You came back. Why?" },
      { type: "character", text: "BOB", extension: "O.S.", dual: true },
      { type: "parenthetical", text: "(to the room)" },
      { type: "dialogue", text: "I always do. So-so." },
      { type: "action", text: "They sit." },
    ]);
  });

  it.each<[string, LayoutLine[]]>([
    ["at the action margin", [L(1.5, "BANG! BOOM!", { gapBefore: true, cells: [{ x: 1.5, text: "BANG!" }, { x: 4, text: "BOOM!" }] }), L(1.5, "Smoke.")]],
    ["with nothing under them", [L(2.4, "ANN BOB", { gapBefore: true, cells: [{ x: 2.4, text: "ANN" }, { x: 5.5, text: "BOB" }] }), L(1.5, "Smoke.", { gapBefore: true })]],
    ["one of them not a cue", [L(2.4, "ANN Later", { gapBefore: true, cells: [{ x: 2.4, text: "ANN" }, { x: 5.5, text: "Later" }] }), L(2.5, "Hi.")]],
  ])("reads two cells %s as the lines they are", (_, lines) => {
    expect(classifyLines([...base, ...lines]).doc.blocks.some((b) => b.dual)).toBe(false);
  });

  it("takes the margin from the headings on a page that holds more speech than action", () => {
    const speech = (name: string, line: string): LayoutLine[] => [L(3.7, name, { gapBefore: true }), L(2.5, line)];
    const lines = [
      L(1.5, "INT. CAR - NIGHT", { gapBefore: true }),
      L(1.5, "Rain.", { gapBefore: true }),
      ...speech("ANN", "Left."),
      ...speech("BOB", "Right."),
      ...speech("ANN", "Left again."),
      L(0.75, "2 EXT. ROAD - NIGHT 2", { gapBefore: true, cells: [{ x: 0.75, text: "2" }, { x: 1.5, text: "EXT. ROAD - NIGHT" }, { x: 7.4, text: "2" }] }),
      ...speech("BOB", "Stop."),
    ];
    const speechTypes = ["character", "dialogue"];
    expect(classifyLines(lines).doc.blocks.map((b) => b.type)).toEqual(["scene_heading", "action", ...speechTypes, ...speechTypes, ...speechTypes, "scene_heading", ...speechTypes]);
  });

  it("drops a continued cue at the top of a page and joins the speech", () => {
    const lines = [
      ...base.map((l) => ({ ...l, page: 1 })),
      L(1.5, "Action.", { page: 1, gapBefore: true }),
      L(3.7, "JOHN", { page: 1, gapBefore: true }),
      L(2.5, "It was the best of", { page: 1 }),
      L(3.7, "JOHN (CONT'D)", { page: 2 }),
      L(2.5, "times.", { page: 2 }),
    ];
    const { doc, dropped } = classifyLines(lines);
    expect(shape(doc).slice(base.length)).toEqual([
      { type: "action", text: "Action." },
      { type: "character", text: "JOHN" },
      { type: "dialogue", text: "It was the best of times." },
    ]);
    expect(dropped).toBe(1);
  });

  it("gives one empty heading when nothing is left", () => {
    const { doc, dropped } = classifyLines([L(1, "  "), L(3, "(MORE)"), L(6, "2.")]);
    expect(shape(doc)).toEqual([{ type: "scene_heading", text: "" }]);
    expect(dropped).toBe(2);
  });

  it("reads a title page in front of the first heading", () => {
    const lines = [
      L(3, "\u201cTHE LAST FERRY\u201d", { centered: true }),
      L(3, "Written by", { centered: true }),
      L(3, "Nora Quill", { centered: true }),
      L(3, "Based on a story", { centered: true }),
      L(1.5, "Agent: Quill & Hale"),
      L(1.5, "Second draft, March 2025"),
      L(1.5, "INT. FERRY - NIGHT", { gapBefore: true }),
    ];
    const { doc } = classifyLines(lines);
    expect(doc.titlePage).toEqual({
      title: "THE LAST FERRY",
      credit: "Written by",
      authors: ["Nora Quill"],
      draftDate: "Second draft, March 2025",
      contact: "Agent: Quill & Hale",
    });
    expect(shape(doc)).toEqual([{ type: "scene_heading", text: "INT. FERRY - NIGHT" }]);
  });

  it("reads no title page when the lines before the heading do not look like one", () => {
    const { doc } = classifyLines([L(1.5, "Some words."), L(1.5, "More words."), L(1.5, "INT. FERRY - NIGHT", { gapBefore: true })]);
    expect(doc.titlePage).toEqual({});
    expect(shape(doc)[0]).toEqual({ type: "action", text: "Some words. More words." });
  });
});

describe("dropRunningLines", () => {
  const pages = (n: number, header: string, on: number) =>
    Array.from({ length: n }, (_, p) => [
      ...(p < on ? [L(1.5, header, { page: p + 1 })] : []),
      L(1.5, `Body line of page ${p + 1}.`, { page: p + 1 }),
      L(1.5, "Another body line.", { page: p + 1 }),
      L(1.5, `Last of ${p + 1}.`, { page: p + 1 }),
      L(1.5, `Foot of ${p + 1}.`, { page: p + 1 }),
    ]).flat();

  it.each([
    ["LOW WATER  Blue  draft", 6, true],
    ["LOW WATER Blue draft", 5, false],
    ["JOHN", 10, false],
    ["MRS. O'NEIL (V.O.)", 10, false],
  ])("in 10 pages, %s on %i pages is dropped: %s", (header, on, droppedIt) => {
    const result = dropRunningLines(pages(10, header, on));
    const left = result.lines.filter((l) => l.text === header).length;
    expect(left).toBe(droppedIt ? 0 : on);
  });

  it("leaves fewer than 3 pages alone", () => {
    const lines = pages(2, "HEADER", 2);
    expect(dropRunningLines(lines).lines).toEqual(lines);
  });
});

describe("readPlainText", () => {
  it("classifies the laid-out fixture: running headers, page numbers, numbers in both margins, MORE and CONT'D", () => {
    const doc = readPlainText(readFileSync(new URL("../../testdata/laid-out.txt", import.meta.url), "utf8"));
    expect(doc.titlePage.title).toBe("LOW WATER");
    expect(doc.titlePage.credit).toBe("Written by");
    expect(doc.titlePage.authors?.[0]).toBe("Nora Quill");
    expect(shape(doc)).toEqual([
      { type: "scene_heading", text: "EXT. FERRY TERMINAL - NIGHT", sceneNumber: "1" },
      { type: "action", text: "Rain sheets across an empty car park. A single lamp buzzes over the ticket booth." },
      { type: "action", text: "MAREN HOLT (30s, soaked) drags a suitcase with one broken wheel toward the gate. It is already closed." },
      { type: "character", text: "MAREN" },
      { type: "parenthetical", text: "(to herself)" },
      { type: "dialogue", text: "You were supposed to wait. You were supposed to wait for me, and you didn't." },
      { type: "transition", text: "CUT TO:" },
      { type: "scene_heading", text: "INT. TICKET BOOTH - CONTINUOUS", sceneNumber: "2A" },
      { type: "action", text: "A cramped box of a room. A kettle, a radio, a crossword half done." },
      { type: "character", text: "ELIAS", extension: "O.S." },
      { type: "dialogue", text: "Last sailing was ten-fifteen. To-morrow there's another." },
      { type: "character", text: "MAREN" },
      { type: "dialogue", text: "Tomorrow's no good." },
      { type: "action", text: "She sits on her suitcase and waits for a ferry that is not coming." },
      { type: "transition", text: "FADE OUT." },
    ]);
  });

  const script = (indented: number, plain: number) =>
    [...Array.from({ length: indented }, () => "        Indented line."), ...Array.from({ length: plain }, () => "Plain line.")].join("\n\n");

  it.each([
    [15, 85, true],
    [14, 86, false],
    [3, 17, true],
  ])("with %i of %i+%i lines indented by 8, classifies: %s", (indented, plain, classified) => {
    const doc = readPlainText(script(indented, plain));
    // Fountain keeps an action's indentation; the classifier cleans it off.
    expect(doc.blocks[0].text.startsWith(" ")).toBe(!classified);
  });

  it("reads text with no non-blank line as Fountain", () => {
    expect(readPlainText(" \n\t\n").blocks).toEqual([]);
  });

  it("counts a tab as four spaces", () => {
    const doc = readPlainText("\t\tINDENTED\n\nPlain.");
    expect(doc.blocks[0].text).toBe("INDENTED");
  });
});
