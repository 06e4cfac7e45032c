import { describe, expect, it } from "vitest";
import { EditorState, TextSelection, type Command } from "prosemirror-state";
import { scriptFormats, type Block, type BlockType, type FormatId, type ScriptDocument } from "../model";
import { titleCase } from "./caseChange";
import { forEachBlock } from "./chunks";
import { completionOffer } from "./completion";
import { computedTransaction } from "./computedChange";
import { blocksOfEditorDoc, editorDocFromBlocks } from "./conversion";
import {
  caseCommand,
  cycleCommand,
  dualCommand,
  enterCommand,
  insertCommand,
  overtypeParenthesis,
  paletteCommand,
  type CommandHost,
} from "./elementCommands";
import { tabChainPlugin } from "./elementType";
import { currentBlock, selectionAt } from "./selection";
import { cacheSeedPlugin } from "./syncEditorState";
import { uniqueIdPlugin } from "./uniqueIdPlugin";

// A block is written "type:text"; "|" marks the caret, "[" and "]" a selection.
type Step = "Enter" | "Tab" | "S-Tab" | "Mod-d" | `Mod-${number}` | `type ${string}` | `case ${"upper" | "lower" | "title"}` | `insert ${BlockType}`;

function parseLines(lines: string[]): { blocks: Block[]; from: number; to: number } {
  let from = -1;
  let to = -1;
  // a few blocks make one chunk, which opens at 0
  let pos = 1;
  const blocks = lines.map((line, i) => {
    const colon = line.indexOf(":");
    const type = line.slice(0, colon) as BlockType;
    let text = "";
    for (const ch of line.slice(colon + 1)) {
      if (ch === "|") from = to = pos + 1 + text.length;
      else if (ch === "[") from = pos + 1 + text.length;
      else if (ch === "]") to = pos + 1 + text.length;
      else text += ch;
    }
    pos += text.length + 2;
    return { id: `b${i}`, type, text } as Block;
  });
  return { blocks, from, to };
}

function render(state: EditorState): string[] {
  const { from, to } = state.selection;
  const out: string[] = [];
  forEachBlock(state.doc, (node, pos) => {
    let text = node.textContent;
    const start = pos + 1;
    const mark = (at: number, s: string) => {
      if (at >= start && at <= start + node.content.size) {
        const k = at - start;
        text = text.slice(0, k) + s + text.slice(k);
      }
    };
    if (from === to) mark(from, "|");
    else {
      mark(to, "]");
      mark(from, "[");
    }
    out.push(`${node.attrs.type}:${text}`);
  });
  return out;
}

function editor(lines: string[], format: FormatId = "feature", extra: Record<number, Partial<Block>> = {}) {
  const parsed = parseLines(lines);
  const { from, to } = parsed;
  const blocks = parsed.blocks.map((b, i) => ({ ...b, ...extra[i] }));
  let state = EditorState.create({ doc: editorDocFromBlocks(blocks), plugins: [uniqueIdPlugin(), tabChainPlugin(), cacheSeedPlugin()] });
  state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, from, to)));
  const base: ScriptDocument = { id: "doc_t", format, titlePage: {}, blocks };
  const reports: ScriptDocument[] = [];
  const notices: string[] = [];
  const host: CommandHost = {
    format: () => scriptFormats[format],
    doc: () => base,
    commit: (change) => {
      state = state.apply(computedTransaction(state, change.doc.blocks, change.caret));
      reports.push(change.doc);
    },
    notice: (m) => notices.push(m),
  };
  const run = (command: Command) => command(state, (tr) => (state = state.apply(tr)));
  const press = (step: Step) => {
    if (step === "Enter") run(enterCommand(host));
    else if (step === "Tab") run(cycleCommand(false, host));
    else if (step === "S-Tab") run(cycleCommand(true, host));
    else if (step === "Mod-d") run(dualCommand(host));
    else if (step.startsWith("Mod-")) run(paletteCommand(Number(step.slice(4)), host));
    else if (step.startsWith("case ")) run(caseCommand(step.slice(5) as "upper"));
    else if (step.startsWith("insert ")) run(insertCommand(step.slice(7) as BlockType, host));
    else {
      for (const ch of step.slice(5)) {
        const { from: a, to: b } = state.selection;
        if (overtypeParenthesis(state, a, b, ch)) state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, a + 1)));
        else state = state.apply(state.tr.insertText(ch));
      }
    }
  };
  return { get state() { return state; }, press, reports, notices };
}

const speech = ["scene_heading:INT. CAR - NIGHT", "character:MARCUS", "dialogue:Turn back.", "character:LENA", "dialogue:No.|"];

const flows: [string, string[], Step[], string[], FormatId?][] = [
  ["Enter after two speakers prefills the first, selected", speech, ["Enter"], [...speech.slice(0, 4), "dialogue:No.", "character:[MARCUS]"]],
  ["typing replaces the prefilled name", speech, ["Enter", "type SAM"], [...speech.slice(0, 4), "dialogue:No.", "character:SAM|"]],
  ["Enter accepts the prefilled name", speech, ["Enter", "Enter"], [...speech.slice(0, 4), "dialogue:No.", "character:MARCUS", "dialogue:|"]],
  ["Enter in an empty cue makes it action and adds nothing", ["action:Rain.", "character:|"], ["Enter"], ["action:Rain.", "action:|"]],
  ["an empty chapter heading becomes a paragraph", ["chapter_heading:|"], ["Enter"], ["paragraph:|"], "novel"],
  ["inline NAME: line becomes cue, dialogue and a new action line", ["action:LENA: Over here|"], ["Enter"], ["character:LENA", "dialogue:Over here", "action:|"]],
  ["transition words stay action", ["action:CUT TO: BLACK|"], ["Enter"], ["action:CUT TO: BLACK", "action:|"]],
  ["a mid-text split moves the rest into the flow type", ["scene_heading:INT. HOUSE| - DAY"], ["Enter"], ["scene_heading:INT. HOUSE", "action:| - DAY"]],
  ["a selection not reaching the end is deleted", ["action:Rain [falls] hard."], ["Enter"], ["action:Rain ", "action:| hard."]],
  ["a cross-block selection is deleted first", ["action:One [two", "action:three] four"], ["Enter"], ["action:One ", "action:| four"]],
  ["Enter at the start keeps the block whole and pushes it down", ["action:Rain.", "scene_heading:|INT. HOUSE - DAY"], ["Enter"], ["action:Rain.", "action:", "scene_heading:|INT. HOUSE - DAY"]],
  ["Enter before a parenthetical's close rewraps it", ["character:LENA", "parenthetical:(quietly|)"], ["Enter"], ["character:LENA", "parenthetical:(quietly)", "dialogue:|"]],
  ["Tab, Tab, Shift-Tab, Shift-Tab returns an empty line to its type", ["action:Rain.", "action:|"], ["Tab", "Tab", "S-Tab", "S-Tab"], ["action:Rain.", "action:|"]],
  ["Tab on an empty line follows the Tab flow", ["transition:|"], ["Tab"], ["scene_heading:|"]],
  ["Shift-Tab walks back the chain", ["transition:|"], ["Tab", "S-Tab"], ["transition:|"]],
  ["Shift-Tab after typing uses the palette order", ["transition:|"], ["Tab", "type x", "S-Tab"], ["synopsis:x|"]],
  ["Tab on a non-empty block uses the palette order", ["dialogue:Hi|"], ["Tab"], ["transition:Hi|"]],
  ["making an action a parenthetical wraps it, caret before the close", ["action:whis|pers"], ["Mod-4"], ["parenthetical:(whispers|)"]],
  ["making it an action again unwraps it", ["action:whis|pers"], ["Mod-4", "Mod-2"], ["action:whispers|"]],
  ["an empty block made parenthetical puts the caret inside", ["action:|"], ["Mod-4"], ["parenthetical:(|)"]],
  ["a half-wrapped text is wrapped once", ["action:(beat|"], ["Mod-4"], ["parenthetical:(beat|)"]],
  ["Mod with a number gives that palette type", ["action:x|"], ["Mod-9"], ["lyric:x|"]],
  ["Mod with a number past the palette does nothing", ["paragraph:x|"], ["Mod-9"], ["paragraph:x|"], "novel"],
  ["typing ) before the close steps over it", ["parenthetical:(beat|)"], ["type )"], ["parenthetical:(beat)|"]],
  ["completion takes the first sorted cue and starts the dialogue", ["character:MAYA", "dialogue:Hi.", "character:MARCUS", "dialogue:Yo.", "character:MA|"], ["Enter"], ["character:MAYA", "dialogue:Hi.", "character:MARCUS", "dialogue:Yo.", "character:MARCUS", "dialogue:|"]],
  ["completion of a location", ["scene_heading:INT. KITCHEN - NIGHT", "action:x", "scene_heading:int. ki|"], ["Enter"], ["scene_heading:INT. KITCHEN - NIGHT", "action:x", "scene_heading:INT. KITCHEN", "action:|"]],
  ["dual dialogue on the second speaker keeps the selection", ["action:x", "character:ANNA", "dialogue:1", "character:BEN", "dialogue:t|wo"], ["Mod-d"], ["action:x", "character:ANNA", "dialogue:1", "character:BEN", "dialogue:t|wo"]],
  ["a page break is followed by an action line with the caret", ["action:x|"], ["insert page_break"], ["action:x", "page_break:", "action:|"]],
  ["an inserted element takes the caret", ["action:x|", "action:y"], ["insert shot"], ["action:x", "shot:|", "action:y"]],
  ["title case", ["action:[the (OLD) man-child's \u201Cdon't\u201D 'tis \"so\"]"], ["case title"], ["action:[The (Old) Man-Child's \u201CDon't\u201D 'Tis \"So\"]"]],
  ["upper case keeps the selection", ["action:a [bc] d"], ["case upper"], ["action:a [BC] d"]],
];

describe("element flow", () => {
  it.each(flows)("%s", (_name, lines, steps, expected, format) => {
    const ed = editor(lines, format);
    for (const step of steps) ed.press(step);
    expect(render(ed.state)).toEqual(expected);
  });

  it("reports each computed change once, keeping unchanged blocks and moving styles with the text", () => {
    const ed = editor(["scene_heading:INT. HOUSE - DAY", "action:Hello |world"], "feature", {
      1: { styles: [{ start: 0, end: 2, italic: true }, { start: 6, end: 11, bold: true }] },
    });
    const before = blocksOfEditorDoc(ed.state.doc);
    ed.press("Enter");
    expect(ed.reports).toHaveLength(1);
    const after = ed.reports[0].blocks;
    expect(after[0]).toBe(before[0]);
    expect(after[1]).toMatchObject({ id: "b1", text: "Hello ", styles: [{ start: 0, end: 2, italic: true }] });
    expect(after[2]).toMatchObject({ type: "action", text: "world", styles: [{ start: 0, end: 5, bold: true }] });
    // The editor shows exactly the reported blocks, and reads them back as the same objects.
    expect(blocksOfEditorDoc(ed.state.doc)).toEqual(after);
    expect(blocksOfEditorDoc(ed.state.doc)[1]).toBe(after[1]);
  });

  it("keeps the heading's id and fields when Enter is pressed at its start", () => {
    const ed = editor(["action:Rain.", "scene_heading:|INT. HOUSE - DAY"], "feature", { 1: { sceneNumber: "12", revision: "blue" } });
    ed.press("Enter");
    const [, added, heading] = ed.reports[0].blocks;
    expect(heading).toEqual({ id: "b1", type: "scene_heading", text: "INT. HOUSE - DAY", sceneNumber: "12", revision: "blue" });
    expect(added).toEqual({ id: added.id, type: "action", text: "" });
  });

  it("keeps the styles of both words of an inline NAME: line", () => {
    const ed = editor(["action:ANNA: Run now|"], "feature", { 0: { text: "ANNA: Run now", styles: [{ start: 0, end: 4, underline: true }, { start: 6, end: 9, italic: true }] } });
    ed.press("Enter");
    const [cue, line] = ed.reports[0].blocks;
    expect(cue).toEqual({ id: "b0", type: "character", text: "ANNA", styles: [{ start: 0, end: 4, underline: true }] });
    expect(line).toMatchObject({ type: "dialogue", text: "Run now", styles: [{ start: 0, end: 3, italic: true }] });
  });

  it("refuses an Enter that would pass the block limit with a notice", () => {
    const many = Array.from({ length: 50_000 }, (_, i) => ({ id: `m${i}`, type: "action" as const, text: "" }));
    const state = EditorState.create({ doc: editorDocFromBlocks(many), plugins: [tabChainPlugin()] });
    let reported = 0;
    const notices: string[] = [];
    const host: CommandHost = {
      format: () => scriptFormats.feature,
      doc: () => ({ id: "d", format: "feature", titlePage: {}, blocks: many }),
      commit: () => reported++,
      notice: (m) => notices.push(m),
    };
    expect(enterCommand(host)(state.apply(state.tr.setSelection(selectionAt(state.doc, { blockId: "m0", from: 0 })!)), () => {})).toBe(true);
    expect([reported, notices]).toEqual([0, ["A script can hold at most 50,000 blocks."]]);
  });
});

describe("titleCase", () => {
  it.each([
    ["don't stop", "Don't Stop"],
    ["o'neil", "O'Neil"],
    ["(beat) mara-lee", "(Beat) Mara-Lee"],
    ["\u201Cyes\u201D she said", "\u201CYes\u201D She Said"],
    ["'hello' world", "'Hello' World"],
    ["ÉLAN VITAL", "Élan Vital"],
  ])("%s", (text, expected) => {
    expect(titleCase(text)).toBe(expected);
  });
});

describe("completionOffer", () => {
  it("offers nothing in an empty block, for other types, or for a full match", () => {
    for (const [lines, offer] of [
      [["character:MARCUS", "character:|"], null],
      [["character:MARCUS", "action:MA|"], null],
      [["character:MARCUS", "character:marcus|"], null],
      [["character:MARCUS", "character:ma|"], "MARCUS"],
      [["scene_heading:THE VOID - DAY", "scene_heading:THE|"], null],
    ] as [string[], string | null][]) {
      const ed = editor(lines);
      expect(completionOffer(ed.state), lines.join(" / ")).toBe(offer);
      expect(currentBlock(ed.state)).not.toBeNull();
    }
  });
});
