import { describe, expect, it } from "vitest";
import { EditorState } from "prosemirror-state";
import { Fragment, Slice } from "prosemirror-model";
import type { Block } from "../model";
import { blockToNode, blocksOfEditorDoc, editorDocFromBlocks } from "./conversion";
import { scriptSchema } from "./schema";
import { uniqueIdPlugin } from "./uniqueIdPlugin";

const blocks: Block[] = [
  { id: "h1", type: "scene_heading", text: "INT. HOUSE - DAY", sceneNumber: "7", revision: "pink" },
  { id: "a1", type: "action", text: "Rain." },
];

const create = () => EditorState.create({ doc: editorDocFromBlocks(blocks), plugins: [uniqueIdPlugin()] });
const copyOf = (b: Block) => scriptSchema.nodeFromJSON(blockToNode(b).toJSON());

describe("uniqueIdPlugin", () => {
  it("gives a pasted copy a fresh id without meta, after or before the original", () => {
    for (const where of ["after", "before"] as const) {
      const state = create();
      const at = where === "after" ? state.doc.content.size : 0;
      const next = state.apply(state.tr.insert(at, copyOf(blocks[0])));
      const read = blocksOfEditorDoc(next.doc);
      const original = read.find((b) => b.id === "h1")!;
      expect(original, where).toEqual(blocks[0]);
      const copy = read[where === "after" ? 2 : 0];
      expect(copy.id).not.toBe("h1");
      expect(copy.id).toMatch(/^b_/);
      expect(copy).toEqual({ id: copy.id, type: "scene_heading", text: "INT. HOUSE - DAY" });
    }
  });

  it("gives a block without an id a fresh one and keeps its meta", () => {
    const state = create();
    const node = scriptSchema.nodes.element.create({ id: null, type: "character", meta: { extension: "V.O." } }, scriptSchema.text("LENA"));
    const next = state.apply(state.tr.insert(state.doc.content.size, node));
    const added = blocksOfEditorDoc(next.doc)[2];
    expect(added.id).toMatch(/^b_/);
    expect(added.extension).toBe("V.O.");
  });

  it("renumbers two pasted copies of one block apart, in one appended transaction", () => {
    const state = create();
    const slice = new Slice(Fragment.from([copyOf(blocks[1]), copyOf(blocks[1])]), 0, 0);
    const result = state.applyTransaction(state.tr.replace(state.doc.content.size, state.doc.content.size, slice));
    expect(result.transactions).toHaveLength(2);
    const ids = blocksOfEditorDoc(result.state.doc).map((b) => b.id);
    expect(new Set(ids).size).toBe(4);
    expect(ids.slice(0, 2)).toEqual(["h1", "a1"]);
  });

  it("leaves a document with unique ids alone", () => {
    const state = create();
    const result = state.applyTransaction(state.tr.insertText("!", state.doc.content.size - 2));
    expect(result.transactions).toHaveLength(1);
  });
});
