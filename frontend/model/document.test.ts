import { describe, expect, it } from "vitest";
import {
  applyEdits,
  makeBlock,
  makeDocument,
  newId,
  revisionColor,
  setIdCounter,
  type Block,
  type Edit,
} from "./document";
import { DocumentError } from "./limits";

function doc3() {
  const a = makeBlock("scene_heading", "INT. ROOM - DAY");
  const b = makeBlock("action", "She waits.");
  const c = makeBlock("character", "BOB");
  return { a, b, c, doc: makeDocument("feature", [a, b, c]) };
}

describe("newId", () => {
  it("joins prefix, time, counter and random part", () => {
    expect(newId()).toMatch(/^b_[0-9a-z]+$/);
    expect(newId("doc")).toMatch(/^doc_[0-9a-z]+$/);
    const ids = new Set(Array.from({ length: 1000 }, () => newId()));
    expect(ids.size).toBe(1000);
  });

  it("wraps the counter to 0 after 2,147,483,646", () => {
    const realNow = Date.now;
    const realRandom = Math.random;
    try {
      Date.now = () => 36 * 36;
      Math.random = () => 0;
      setIdCounter(2_147_483_645);
      expect(newId("x")).toBe(`x_100${(2_147_483_646).toString(36)}0`);
      expect(newId("x")).toBe("x_10000");
      expect(newId("x")).toBe("x_10010");
    } finally {
      Date.now = realNow;
      Math.random = realRandom;
    }
  });
});

describe("makeBlock and makeDocument", () => {
  it("lays extra fields over in written-out order", () => {
    const block = makeBlock("character", "BOB", { dual: true, extension: "V.O." });
    expect(Object.keys(block)).toEqual(["id", "type", "text", "extension", "dual"]);
    expect(block.id).toMatch(/^b_/);
  });

  it("makes a document with only the required fields", () => {
    const doc = makeDocument("novel");
    expect(Object.keys(doc)).toEqual(["id", "format", "titlePage", "blocks"]);
    expect(doc.id).toMatch(/^doc_/);
    expect(doc.titlePage).toEqual({});
    expect(doc.blocks).toEqual([]);
  });
});

describe("revisionColor", () => {
  it.each([
    ["blue", "Blue"],
    ["green-2", "Second Green"],
    ["mauve", "White"],
    [undefined, "White"],
  ])("%s gives %s", (id, name) => {
    expect(revisionColor(id).name).toBe(name);
  });
});

describe("applyEdits", () => {
  it("returns the very document for no edits and for edits that change nothing", () => {
    const { a, doc } = doc3();
    const cases: Edit[][] = [
      [],
      [{ kind: "update", blockId: "nope", changes: { text: "x" } }],
      [{ kind: "delete", blockId: "nope" }],
      [{ kind: "update", blockId: a.id, changes: { text: a.text } }],
      [{ kind: "update", blockId: a.id, changes: { dual: undefined } }],
    ];
    for (const edits of cases) expect(applyEdits(doc, edits)).toBe(doc);
  });

  it("applies update, delete and insert in order, keeping untouched blocks", () => {
    const { a, b, c, doc } = doc3();
    const d = makeBlock("dialogue", "Hi.");
    const e = makeBlock("action", "First.");
    const out = applyEdits(doc, [
      { kind: "insert", afterId: c.id, block: d },
      { kind: "update", blockId: d.id, changes: { text: "Hello." } },
      { kind: "delete", blockId: b.id },
      { kind: "insert", afterId: null, block: e },
    ]);
    expect(out.blocks.map((x) => x.text)).toEqual(["First.", "INT. ROOM - DAY", "BOB", "Hello."]);
    expect(out.blocks[0]).toBe(e);
    expect(out.blocks[1]).toBe(a);
    expect(out.blocks[2]).toBe(c);
    expect(doc.blocks).toEqual([a, b, c]);
    expect(Object.keys(out)).toEqual(Object.keys(doc));
  });

  it("removes fields given as undefined and keeps field order", () => {
    const cue: Block = makeBlock("character", "ANN", { extension: "O.S.", styles: [{ start: 0, end: 3, bold: true }] });
    const doc = makeDocument("feature", [cue]);
    const out = applyEdits(doc, [{ kind: "update", blockId: cue.id, changes: { extension: undefined, revision: "blue", dual: true } }]);
    expect(Object.keys(out.blocks[0])).toEqual(["id", "type", "text", "dual", "revision", "styles"]);
  });

  it("updates and deletes every block with the id", () => {
    const twin = makeBlock("action", "one");
    const doc = makeDocument("feature", [twin, { ...twin, text: "two" }]);
    expect(applyEdits(doc, [{ kind: "update", blockId: twin.id, changes: { text: "z" } }]).blocks.map((b) => b.text)).toEqual(["z", "z"]);
    expect(applyEdits(doc, [{ kind: "delete", blockId: twin.id }]).blocks).toEqual([]);
  });

  it("inserts into an empty document", () => {
    const doc = makeDocument("feature");
    const block = makeBlock("action", "x");
    expect(applyEdits(doc, [{ kind: "insert", afterId: null, block }]).blocks).toEqual([block]);
  });

  it("fails an insert after a missing or just deleted block", () => {
    const { b, doc } = doc3();
    const block = makeBlock("action");
    expect(() => applyEdits(doc, [{ kind: "insert", afterId: "ghost", block }])).toThrow("insert: block ghost not found");
    expect(() =>
      applyEdits(doc, [
        { kind: "delete", blockId: b.id },
        { kind: "insert", afterId: b.id, block },
      ]),
    ).toThrow(`insert: block ${b.id} not found`);
  });

  it("refuses results that loading would refuse, changing nothing", () => {
    const { a, doc } = doc3();
    const styles = Array.from({ length: 2001 }, (_, i) => ({ start: i, end: i + 1, bold: i % 2 === 0 ? true : undefined, italic: i % 2 ? true : undefined }));
    const cases: [Edit[], string][] = [
      [[{ kind: "update", blockId: a.id, changes: { text: "x".repeat(100_001) } }], "A block can hold at most 100,000 characters."],
      [[{ kind: "update", blockId: a.id, changes: { audio: "x".repeat(100_001) } }], "A block can hold at most 100,000 characters."],
      [[{ kind: "insert", afterId: null, block: makeBlock("action", "y".repeat(3000), { styles }) }], "A block can hold at most 2,000 text styles."],
    ];
    for (const [edits, message] of cases) {
      const before = JSON.stringify(doc);
      expect(() => applyEdits(doc, edits)).toThrow(new DocumentError(message));
      expect(JSON.stringify(doc)).toBe(before);
    }
    expect(applyEdits(doc, [{ kind: "update", blockId: a.id, changes: { text: "x".repeat(100_000) } }]).blocks[0].text.length).toBe(100_000);
  });

  it("refuses growing past 50,000 blocks but allows reaching it", () => {
    const blocks = Array.from({ length: 49_999 }, (_, i) => ({ id: `b${i}`, type: "action" as const, text: "" }));
    const doc = makeDocument("feature", blocks);
    const full = applyEdits(doc, [{ kind: "insert", afterId: null, block: makeBlock("action") }]);
    expect(full.blocks.length).toBe(50_000);
    expect(() => applyEdits(full, [{ kind: "insert", afterId: null, block: makeBlock("action") }])).toThrow(
      "A script can hold at most 50,000 blocks.",
    );
    // shrinking stays possible
    expect(applyEdits(full, [{ kind: "delete", blockId: "b0" }]).blocks.length).toBe(49_999);
  });

  it("does not refuse an oversized block that a later edit of the list removes", () => {
    const { a, doc } = doc3();
    const big = makeBlock("action", "x".repeat(100_001));
    const out = applyEdits(doc, [
      { kind: "insert", afterId: a.id, block: big },
      { kind: "delete", blockId: big.id },
    ]);
    expect(out.blocks).toEqual(doc.blocks);
  });
});
