import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import type { Decoration } from "prosemirror-view";
import type { Block } from "../model";
import { blockMarks, blockMarksPlugin, marksInputsChanged, markTypingPaused, worstIssue, type BlockMarkInputs, type MarkIssue, type MarkRange } from "./blockMarks";
import { blockAt, chunkSizesPlugin } from "./chunks";
import { blockToNode, editorDocFromBlocks } from "./conversion";
import { buildChunks, chunksFirst, laterChunksPlugin } from "./laterChunks";
import { markTyped } from "./transactionMeta";

const blocks: Block[] = [
  { id: "h", type: "scene_heading", text: "int house - day" },
  { id: "a", type: "action", text: "Teh rain fals.", revision: "blue" },
  { id: "constructor", type: "action", text: "Quiet." },
];

interface Inputs {
  issues: Record<string, MarkIssue[]>;
  pages: Record<string, string>;
  ranges: Record<string, MarkRange[]>;
  missed: Set<string>;
}

function setup(inputs: Inputs) {
  let missCalls = 0;
  const own = <T,>(r: Record<string, T>, id: string) => (Object.hasOwn(r, id) ? r[id] : undefined);
  const marks: BlockMarkInputs = {
    issues: (id) => own(inputs.issues, id),
    pageLabel: (id) => own(inputs.pages, id),
    ranges: (id) => own(inputs.ranges, id),
    misses: (_type, text) => {
      missCalls++;
      return [...text.matchAll(/\p{L}+/gu)].filter((m) => inputs.missed.has(m[0])).map((m) => ({ start: m.index, end: m.index + m[0].length, word: m[0] }));
    },
  };
  const state = EditorState.create({ doc: editorDocFromBlocks(blocks), plugins: [blockMarksPlugin(marks)] });
  return { state, calls: () => missCalls };
}

/** Each decoration as class (or widget class), from and to. */
function described(state: EditorState): string[] {
  return blockMarks(state)
    .find()
    .map((d: Decoration) => {
      const spec = d.spec as { key?: string };
      const attrs = (d as unknown as { type: { attrs?: Record<string, string> } }).type.attrs;
      return `${attrs?.class ?? spec.key} ${d.from}-${d.to}`;
    })
    .sort();
}

describe("blockMarksPlugin", () => {
  const inputs = (): Inputs => ({
    issues: { h: [{ severity: "suggestion", message: "a" }, { severity: "warning", message: "b" }], constructor: [] },
    pages: { h: "1.", a: "2." },
    ranges: { a: [{ kind: "tag", start: 4, end: 8, color: "#f00", label: "Weather" }] },
    missed: new Set(["Teh", "fals"]),
  });

  it("draws markers, page starts, revision bars, tags and misses per block, ignoring Object's own names", () => {
    const { state } = setup(inputs());
    // one chunk at 0 holds h: 1..18 (text 2..17); a: 18..34 (text 19..33); constructor: 34..42
    expect(described(state)).toEqual(
      ["bd-tag 23-27", "markwarninga\nb 2-2", "page2. 18-18", "revblue 19-19", "spell-miss 19-22", "spell-miss 28-32"].sort(),
    );
    expect(worstIssue([{ severity: "suggestion", message: "x" }, { severity: "error", message: "y" }])?.message).toBe("y");
  });

  it("maps marks through typing and redraws only the touched block", () => {
    const { state, calls } = setup(inputs());
    const before = calls();
    const typed = state.apply(state.tr.insertText("X", 35));
    expect(calls() - before).toBeLessThanOrEqual(2);
    expect(described(typed)).toContain("spell-miss 19-22");
    // typing in the action block redraws its misses where they now are
    const inAction = typed.apply(typed.tr.insertText("Oh. ", 19));
    expect(described(inAction)).toEqual(expect.arrayContaining(["spell-miss 23-26", "spell-miss 32-36", "bd-tag 23-27"]));
  });

  it("moves tags and notes worked out on an older text of their block onto the text it shows", () => {
    const values = inputs();
    // given on "Teh rain fals." while the page shows "Oh. Teh rain fals." already
    const older = "Teh rain fals.";
    values.ranges = {
      a: [
        { kind: "tag", start: 4, end: 8, label: "Weather", blockText: older },
        { kind: "note", start: 9, end: 13, noteId: "n1", blockText: older },
        { kind: "note", start: 3, end: 3, noteId: "n2", blockText: older },
      ],
    };
    const { state } = setup(values);
    const typed = state.apply(state.tr.insertText("Oh. ", 19));
    const texts = blockMarks(typed)
      .find()
      .flatMap((d) => {
        const spec = d.spec as { key?: string };
        const cls = (d as unknown as { type: { attrs?: Record<string, string> } }).type.attrs?.class;
        if (cls === "bd-tag" || cls === "note-mark") return [`${cls} ${typed.doc.textBetween(d.from, d.to)}`];
        return spec.key?.startsWith("pin") ? [`pin after ${typed.doc.textBetween(19, d.from)}`] : [];
      });
    expect(texts.sort()).toEqual(["bd-tag rain", "note-mark fals", "pin after Oh. Teh"]);
  });

  it("redraws blocks whose inputs differ when told, and leaves the others' decorations as they were", () => {
    const values = inputs();
    const { state } = setup(values);
    const old = blockMarks(state).find(19, 32);
    values.issues = { ...values.issues, h: [{ severity: "error", message: "c" }] };
    const next = state.apply(marksInputsChanged(state.tr));
    expect(described(next)).toContain("markerrorc 2-2");
    expect(blockMarks(next).find(19, 32)).toEqual(old);
  });

  it("does not underline the word being typed at the caret", () => {
    const { state } = setup(inputs());
    const atEnd = state.apply(state.tr.setSelection(TextSelection.create(state.doc, 32)));
    const shown = atEnd.plugins[0].props.decorations!.call(atEnd.plugins[0], atEnd);
    const misses = (shown as ReturnType<typeof blockMarks>).find().filter((d) => (d.spec as { miss?: boolean }).miss);
    expect(misses.map((d) => d.from)).toEqual([19]);
  });

  describe("misses that come up while the writer types", () => {
    const shownMisses = (state: EditorState): string[] =>
      (state.plugins[0].props.decorations!.call(state.plugins[0], state) as ReturnType<typeof blockMarks>)
        .find()
        .filter((d) => (d.spec as { miss?: boolean }).miss)
        .map((d) => state.doc.textBetween(d.from, d.to));
    const typing = (state: EditorState, text: string, at = state.selection.from): EditorState => {
      let s = state.apply(state.tr.setSelection(TextSelection.create(state.doc, at)));
      for (const ch of text) s = s.apply(markTyped(s.tr.insertText(ch)));
      return s;
    };

    it("are underlined once typing pauses; those underlined before stay, and a mended one goes at once", () => {
      const values = inputs();
      values.missed.add("Grr");
      const { state } = setup(values);
      // "Teh rain fals." → "Teh rain fals. Grr Grr" typed at its end
      const typed = typing(state, " Grr Grr", 33);
      expect(shownMisses(typed)).toEqual(["Teh", "fals"]);
      const paused = typed.apply(markTypingPaused(typed.tr));
      // the word still being typed waits for the caret to leave it
      expect(shownMisses(paused)).toEqual(["Teh", "fals", "Grr"]);
      // the caret gone from the last word underlines it; mending a miss takes it away at once, and
      // typing before the misses moves them and keeps them underlined
      const mended = typing(paused, "h", 20);
      expect(shownMisses(mended)).toEqual(["fals", "Grr", "Grr"]);
      expect(shownMisses(typing(mended, "Oh ", 19))).toEqual(["fals", "Grr", "Grr"]);
    });

    it("holds a miss the speller answers in the middle of a burst, and not one answered between bursts", () => {
      const values = inputs();
      const { state } = setup(values);
      const typed = typing(state, "x", 42);
      values.missed.add("Quiet");
      const answered = typed.apply(marksInputsChanged(typed.tr));
      expect(shownMisses(answered)).toEqual(["Teh", "fals"]);
      expect(shownMisses(answered.apply(markTypingPaused(answered.tr)))).toEqual(["Teh", "fals", "Quiet"]);
      values.missed.add("rain");
      expect(shownMisses(state.apply(marksInputsChanged(state.tr)))).toEqual(["Teh", "rain", "fals", "Quiet"]);
    });
  });

  describe("page starts on a long script", () => {
    const lines = (n: number, from = 0): Block[] => Array.from({ length: n }, (_, i) => ({ id: `b${from + i}`, type: "action", text: `Line ${from + i}.` }));
    // b34 and b32 (the first block of the second chunk) start pages
    const pages: BlockMarkInputs = { issues: () => undefined, pageLabel: (id) => ({ b32: "2.", b34: "3." })[id], ranges: () => undefined, misses: () => [] };
    const pageStarts = (state: EditorState) =>
      blockMarks(state)
        .find()
        .filter((d) => (d.spec as { key?: string }).key?.startsWith("page"))
        .map((d) => `${(d.spec as { key: string }).key} ${d.from}`);
    const at = (state: EditorState, id: string) => {
      let found = -1;
      state.doc.descendants((node, pos) => (node.attrs.id === id ? ((found = pos), false) : undefined));
      return found;
    };

    it.each<[string, (state: EditorState) => EditorState]>([
      ["typing at the end of the block before a page start", (s) => s.apply(s.tr.insertText("x", blockAt(s.doc, 34)!.pos - 1))],
      ["typing in the last block of a chunk", (s) => s.apply(s.tr.insertText("x", blockAt(s.doc, 31)!.pos + 3))],
      ["typing in the block a page starts with", (s) => s.apply(s.tr.insertText("x", blockAt(s.doc, 34)!.pos + 3))],
      ["a chunk split right at a page start", (s) => s.apply(s.tr.insert(blockAt(s.doc, 32)!.pos, lines(30, 100).map(blockToNode)))],
      ["blocks removed to join two chunks", (s) => s.apply(s.tr.delete(blockAt(s.doc, 36)!.pos, blockAt(s.doc, 65)!.pos))],
    ])("keeps one page start before each block that starts a page: %s", (_name, change) => {
      const state = EditorState.create({ doc: editorDocFromBlocks(lines(70)), plugins: [chunkSizesPlugin(), blockMarksPlugin(pages)] });
      const next = change(state);
      expect(pageStarts(next)).toEqual([`page2. ${at(next, "b32")}`, `page3. ${at(next, "b34")}`]);
    });
  });

  describe("on a page whose later chunks wait to be built", () => {
    // 40 chunks of 32 blocks; every fifth block starts a page, labelled from `round`
    const long = Array.from({ length: 1280 }, (_, i): Block => ({ id: `w${i}`, type: "action", text: `Teh line ${i}.`, ...(i % 9 === 0 ? { revision: "pink" } : {}) }));
    let round = "a";
    const waiting: BlockMarkInputs = {
      issues: (id) => (id === "w1000" || id === "w3" ? [{ severity: "error", message: `bad ${round}` }] : undefined),
      pageLabel: (id) => (Number(id.slice(1)) % 5 === 0 ? `${round}${id}` : undefined),
      ranges: () => undefined,
      misses: (_type, text) => (text.startsWith("Teh") ? [{ start: 0, end: 3, word: "Teh" }] : []),
    };
    const drawnBlocks = (state: EditorState) => new Set(blockMarks(state).find().map((d) => state.doc.resolve(d.from).index(1) + 32 * state.doc.resolve(d.from).index(0)));
    const whole = (state: EditorState) => described(EditorState.create({ doc: state.doc, plugins: [blockMarksPlugin(waiting)] }));

    it("draws the built chunks' marks first, each later chunk's in the transaction that builds it with the newest inputs, and all in the end", () => {
      round = "a";
      let state = EditorState.create({ doc: editorDocFromBlocks(long), plugins: [chunkSizesPlugin(), laterChunksPlugin(), blockMarksPlugin(waiting)] });
      expect(Math.max(...drawnBlocks(state))).toBeLessThan(32 * chunksFirst);
      // new inputs while chunks wait: the built ones are redrawn, the waiting ones stay undrawn
      round = "b";
      state = state.apply(marksInputsChanged(state.tr));
      expect(described(state).some((d) => d.startsWith("pageaw"))).toBe(false);
      expect(Math.max(...drawnBlocks(state))).toBeLessThan(32 * chunksFirst);
      // typing in a waiting chunk draws that block alone
      const typedAt = blockAt(state.doc, 700)!.pos + 1;
      state = state.apply(markTyped(state.tr.insertText("x", typedAt)));
      expect(drawnBlocks(state).has(700)).toBe(true);
      expect(drawnBlocks(state).has(701)).toBe(false);
      state = state.apply(buildChunks(state.tr, 20));
      const drawn = drawnBlocks(state);
      expect([...Array(640).keys()].every((i) => drawn.has(i))).toBe(true);
      expect(drawn.has(640)).toBe(false);
      round = "c";
      state = state.apply(marksInputsChanged(state.tr));
      state = state.apply(buildChunks(state.tr, Infinity));
      expect(described(state)).toEqual(whole(state));
      // from here on, as on a page built whole
      round = "d";
      state = state.apply(marksInputsChanged(state.tr));
      expect(described(state)).toEqual(whole(state));
    });
  });
});

