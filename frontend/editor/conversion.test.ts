import { describe, expect, it } from "vitest";
import type { Block } from "../model";
import { blockToNode, blocksOfEditorDoc, editorDocFromBlocks, nodeEqualsBlock, nodeToBlock } from "./conversion";
import { scriptSchema } from "./schema";

const heading: Block = { id: "b1", type: "scene_heading", text: "INT. HOUSE - DAY", sceneNumber: "4", revision: "blue" };
const styled: Block = {
  id: "b2",
  type: "action",
  text: "She runs.\nFast.",
  styles: [
    { start: 0, end: 3, bold: true },
    { start: 4, end: 8, italic: true, underline: true },
  ],
};

describe("block and node conversion", () => {
  it("turns blocks into nodes and back into equal blocks, line breaks and styles included", () => {
    for (const block of [heading, styled, { id: "b3", type: "dialogue", text: "" } as Block]) {
      const node = blockToNode(block);
      expect(node.attrs.id).toBe(block.id);
      expect(node.attrs.type).toBe(block.type);
      expect(node.textContent).toBe(block.text);
      // A fresh node with the same content gives an equal block in the written-out field order.
      const copy = scriptSchema.nodeFromJSON(node.toJSON());
      const back = nodeToBlock(copy);
      expect(back).toEqual(block);
      expect(Object.keys(back)).toEqual(Object.keys(block));
    }
    expect(blockToNode(heading).attrs.meta).toEqual({ sceneNumber: "4", revision: "blue" });
    expect(blockToNode(styled).attrs.meta).toBeNull();
  });

  it("keeps identity both ways through the caches", () => {
    const node = blockToNode(styled);
    expect(blockToNode(styled)).toBe(node);
    expect(nodeToBlock(node)).toBe(styled);
    const fresh = scriptSchema.nodeFromJSON(node.toJSON());
    const block = nodeToBlock(fresh);
    expect(nodeToBlock(fresh)).toBe(block);
    expect(blockToNode(block)).toBe(fresh);
  });

  it("compares nodes and blocks by content when they are not a cached pair", () => {
    const node = scriptSchema.nodeFromJSON(blockToNode(heading).toJSON());
    const cases: [Partial<Block>, boolean][] = [
      [{}, true],
      [{ text: "INT. HOUSE - NIGHT" }, false],
      [{ type: "action" }, false],
      [{ sceneNumber: "5" }, false],
      [{ revision: undefined }, false],
      [{ styles: [{ start: 0, end: 3, bold: true }] }, false],
      // Styles are compared in normal form.
      [{ styles: [{ start: 2, end: 2, bold: true }] }, true],
    ];
    for (const [changes, equal] of cases) {
      expect(nodeEqualsBlock(node, { ...heading, ...changes }), JSON.stringify(changes)).toBe(equal);
    }
    // Meta key order does not matter.
    expect(nodeEqualsBlock(node, { id: "b1", type: "scene_heading", text: "INT. HOUSE - DAY", revision: "blue", sceneNumber: "4" })).toBe(true);
  });

  it("shows one empty action block with a fresh id for an empty block list", () => {
    const doc = editorDocFromBlocks([]);
    expect(doc.childCount).toBe(1);
    const [block] = blocksOfEditorDoc(doc);
    expect(block.type).toBe("action");
    expect(block.text).toBe("");
    expect(block.id).toMatch(/^b_/);
  });
});
