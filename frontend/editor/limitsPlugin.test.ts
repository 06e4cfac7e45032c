import { describe, expect, it } from "vitest";
import { EditorState } from "prosemirror-state";
import { blockAt } from "./chunks";
import { editorDocFromBlocks } from "./conversion";
import { documentLimitsPlugin } from "./limitsPlugin";
import { markFromOutside } from "./transactionMeta";

describe("documentLimitsPlugin", () => {
  it("refuses local text past a block's limit with the sentence, and lets other changes through", () => {
    const notices: string[] = [];
    const state = EditorState.create({
      doc: editorDocFromBlocks([{ id: "a", type: "action", text: "x".repeat(99_999) }]),
      plugins: [documentLimitsPlugin((m) => notices.push(m))],
    });
    const fits = state.apply(state.tr.insertText("y", 2));
    expect(blockAt(fits.doc, 0)!.node.content.size).toBe(100_000);
    const refused = fits.apply(fits.tr.insertText("zz", 2));
    expect(refused.doc).toBe(fits.doc);
    expect(notices).toEqual(["A block can hold at most 100,000 characters."]);
    // Documents handed in from outside were checked before they arrived.
    const outside = fits.apply(markFromOutside(fits.tr.insertText("zz", 2)));
    expect(blockAt(outside.doc, 0)!.node.content.size).toBe(100_002);
  });

  it("refuses joining two blocks into one past the limit", () => {
    const notices: string[] = [];
    const state = EditorState.create({
      doc: editorDocFromBlocks([
        { id: "a", type: "action", text: "x".repeat(60_000) },
        { id: "b", type: "action", text: "y".repeat(60_000) },
      ]),
      plugins: [documentLimitsPlugin((m) => notices.push(m))],
    });
    const boundary = blockAt(state.doc, 1)!.pos;
    expect(state.apply(state.tr.join(boundary)).doc).toBe(state.doc);
    expect(notices).toEqual(["A block can hold at most 100,000 characters."]);
  });
});
