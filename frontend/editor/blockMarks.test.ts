import { describe, expect, it } from "vitest";
import { EditorState, TextSelection } from "prosemirror-state";
import type { Decoration } from "prosemirror-view";
import type { Block } from "../model";
import { blockMarks, blockMarksPlugin, marksInputsChanged, worstIssue, type BlockMarkInputs, type MarkIssue, type MarkRange } from "./blockMarks";
import { editorDocFromBlocks } from "./conversion";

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
    // h: 0..17 (text 1..16); a: 17..33 (text 18..32); constructor: 33..41
    expect(described(state)).toEqual(
      ["bd-tag 22-26", "markwarninga\nb 1-1", "page2. 17-17", "revblue 18-18", "spell-miss 18-21", "spell-miss 27-31"].sort(),
    );
    expect(worstIssue([{ severity: "suggestion", message: "x" }, { severity: "error", message: "y" }])?.message).toBe("y");
  });

  it("maps marks through typing and redraws only the touched block", () => {
    const { state, calls } = setup(inputs());
    const before = calls();
    const typed = state.apply(state.tr.insertText("X", 34));
    expect(calls() - before).toBeLessThanOrEqual(2);
    expect(described(typed)).toContain("spell-miss 18-21");
    // typing in the action block redraws its misses where they now are
    const inAction = typed.apply(typed.tr.insertText("Oh. ", 18));
    expect(described(inAction)).toEqual(expect.arrayContaining(["spell-miss 22-25", "spell-miss 31-35", "bd-tag 22-26"]));
  });

  it("redraws blocks whose inputs differ when told, and leaves the others' decorations as they were", () => {
    const values = inputs();
    const { state } = setup(values);
    const old = blockMarks(state).find(18, 31);
    values.issues = { ...values.issues, h: [{ severity: "error", message: "c" }] };
    const next = state.apply(marksInputsChanged(state.tr));
    expect(described(next)).toContain("markerrorc 1-1");
    expect(blockMarks(next).find(18, 31)).toEqual(old);
  });

  it("does not underline the word being typed at the caret", () => {
    const { state } = setup(inputs());
    const atEnd = state.apply(state.tr.setSelection(TextSelection.create(state.doc, 31)));
    const shown = atEnd.plugins[0].props.decorations!.call(atEnd.plugins[0], atEnd);
    const misses = (shown as ReturnType<typeof blockMarks>).find().filter((d) => (d.spec as { miss?: boolean }).miss);
    expect(misses.map((d) => d.from)).toEqual([18]);
  });
});
