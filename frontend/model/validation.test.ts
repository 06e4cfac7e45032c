import { describe, expect, it } from "vitest";
import { DocumentError, validateBlock, validateDocument } from "./validation";

const ok = { id: "doc_1", format: "feature", titlePage: {}, blocks: [{ id: "b1", type: "action", text: "Hi." }] };
const withDoc = (fields: Record<string, unknown>) => ({ ...ok, ...fields });
const block = (fields: Record<string, unknown>) => ({ id: "bx", type: "action", text: "x", ...fields });
const third = (fields: Record<string, unknown>) =>
  withDoc({ blocks: [block({ id: "a" }), block({ id: "b" }), block({ id: "c", ...fields })] });
const note = (fields: Record<string, unknown> = {}) => ({
  id: "n1",
  blockId: "b1",
  start: 0,
  end: 2,
  quote: "Hi",
  author: "Ann",
  at: "2025-03-14T10:00:00Z",
  text: "Look.",
  ...fields,
});

describe("validateDocument refusals", () => {
  it.each<[string, unknown, string]>([
    ["a list", [ok], "Not a Framewick Studio document"],
    ["a number", 3, "Not a Framewick Studio document"],
    ["null", null, "Not a Framewick Studio document"],
    ["no id", withDoc({ id: undefined }), "Document id is missing"],
    ["a long id", withDoc({ id: "x".repeat(129) }), "Document id is missing"],
    ["an unknown format", withDoc({ format: "sitcom" }), "Unknown script format"],
    ["no blocks", withDoc({ blocks: null }), "Blocks are missing or too many"],
    ["a block that is not an object", withDoc({ blocks: [null] }), "Block 1 is not an object"],
    ["a block with an empty id", withDoc({ blocks: [block({ id: "" })] }), "Block 1 has no id"],
    ["an unknown type", third({ type: "song" }), "Block 3 has an unknown type"],
    ["missing text", third({ text: undefined }), "Block 3 text is missing or too long"],
    ["long text", third({ text: "x".repeat(100_001) }), "Block 3 text is missing or too long"],
    ["a null extension", third({ extension: null }), "Block 3 has a bad cue or scene number"],
    ["a long scene number", third({ sceneNumber: "1".repeat(17) }), "Block 3 has a bad cue or scene number"],
    ["a text dual flag", third({ dual: "yes" }), "Block 3 has a bad dual flag"],
    ["a number omitted flag", third({ omitted: 1 }), "Block 3 has a bad omitted flag"],
    ["depth 0", third({ depth: 0 }), "Block 3 has a bad depth"],
    ["depth 2.5", third({ depth: 2.5 }), "Block 3 has a bad depth"],
    ["an unknown colour", third({ revision: "mauve" }), "Block 3 has an unknown revision color"],
    ["long audio", third({ audio: "x".repeat(100_001) }), "Block 3 audio is too long"],
    ["negative seconds", third({ seconds: -1 }), "Block 3 has a bad duration"],
    ["too many seconds", third({ seconds: 3600.5 }), "Block 3 has a bad duration"],
    ["styles that are not a list", third({ styles: {} }), "Block 3 has bad text styles"],
    ["2,001 style ranges", third({ styles: Array.from({ length: 2001 }, () => ({ start: 0, end: 1 })) }), "Block 3 has bad text styles"],
    ["a shared id", withDoc({ blocks: [block({ id: "same" }), block({ id: "same" })] }), "Two blocks share an id"],
    ["a null title page", withDoc({ titlePage: null }), "Title page is malformed"],
    ["a list title page", withDoc({ titlePage: [] }), "Title page is malformed"],
    ["a bad draft date", withDoc({ titlePage: { draftDate: 5 } }), "Title page draftDate is malformed"],
    ["a long title", withDoc({ titlePage: { title: "x".repeat(2001) } }), "Title page title is malformed"],
    ["21 authors", withDoc({ titlePage: { authors: Array(21).fill("A") } }), "Authors are malformed"],
    ["a long author", withDoc({ titlePage: { authors: ["x".repeat(201)] } }), "Authors are malformed"],
    ["51 extras", withDoc({ titlePage: { extra: Object.fromEntries(Array.from({ length: 51 }, (_, i) => [`k${i}`, "v"])) } }), "Title page extras are malformed"],
    ["a number extra", withDoc({ titlePage: { extra: { Copyright: 2025 } } }), "Title page extras are malformed"],
    ["a spot without length", withDoc({ spot: {} }), "Spot info is malformed"],
    ["a spot of length 0", withDoc({ spot: { length: 0 } }), "Spot info is malformed"],
    ["a long ad code", withDoc({ spot: { length: 30, adCode: "x".repeat(201) } }), "Spot adCode is malformed"],
    ["a lock entry continued 1", withDoc({ pageLock: { lockedAt: "x", pages: [{ label: "1", firstBlockId: "b1", continued: 1 }] } }), "Page lock is malformed"],
    ["a lock without pages", withDoc({ pageLock: { lockedAt: "x" } }), "Page lock is malformed"],
    ["an unknown revision colour", withDoc({ revisions: [{ color: "mauve", date: "2025-01-01" }] }), "Revision history is malformed"],
    ["65 revisions", withDoc({ revisions: Array(65).fill({ color: "blue", date: "2025-01-01" }) }), "Revision history is malformed"],
    ["a blank dictionary word", withDoc({ dictionary: ["ok", "  "] }), "Dictionary is malformed"],
    ["a 65-character word", withDoc({ dictionary: ["x".repeat(65)] }), "Dictionary is malformed"],
    ["a note with empty text", withDoc({ comments: [note({ text: "" })] }), "Notes are malformed"],
    ["a note dated by no date", withDoc({ comments: [note({ at: "someday" })] }), "Notes are malformed"],
    ["a note ending before it starts", withDoc({ comments: [note({ start: 3, end: 2 })] }), "Notes are malformed"],
    ["a note reply without text", withDoc({ comments: [note({ replies: [{ id: "r", author: "A", at: "2025-01-01", text: "" }] })] }), "Notes are malformed"],
    ["a beat off the board", withDoc({ beats: [{ id: "k", text: "", x: 20_001, y: 0 }] }), "Beat board is malformed"],
    ["a beat of an unknown colour", withDoc({ beats: [{ id: "k", text: "", x: 0, y: 0, color: "red" }] }), "Beat board is malformed"],
  ])("refuses %s", (_name, value, message) => {
    expect(() => validateDocument(value)).toThrow(new DocumentError(message));
  });

  it("checks blocks before the title page, and stops at the first broken rule", () => {
    expect(() => validateDocument(withDoc({ titlePage: null, blocks: [block({ dual: 1 })] }))).toThrow("Block 1 has a bad dual flag");
    expect(() => validateDocument(withDoc({ blocks: [block({ id: "" }), block({ id: "" })] }))).toThrow("Block 1 has no id");
    expect(() => validateDocument(withDoc({ format: "nope", blocks: 3 }))).toThrow("Unknown script format");
  });

  it("takes 50,000 blocks and refuses 50,001", () => {
    const blocks = Array.from({ length: 50_000 }, (_, i) => ({ id: `b${i}`, type: "action", text: "" }));
    expect(validateDocument(withDoc({ blocks })).blocks.length).toBe(50_000);
    expect(() => validateDocument(withDoc({ blocks: [...blocks, { id: "last", type: "action", text: "" }] }))).toThrow(
      "Blocks are missing or too many",
    );
  });
});

describe("validateDocument clean copies", () => {
  it("passes an empty document id and fills in a missing title page", () => {
    const out = validateDocument({ id: "", format: "novel", blocks: [] });
    expect(out).toEqual({ id: "", format: "novel", titlePage: {}, blocks: [] });
  });

  it("rebuilds blocks from known fields in order, keeping valid fields of any type", () => {
    const out = validateBlock(
      { seconds: 3, styles: [], text: "x", type: "action", id: "b1", color: "red", sceneNumber: "4", revision: "blue" },
      0,
    );
    expect(out).toEqual({ id: "b1", type: "action", text: "x", sceneNumber: "4", revision: "blue", seconds: 3 });
    expect(Object.keys(out)).toEqual(["id", "type", "text", "sceneNumber", "revision", "seconds"]);
  });

  it("drops bad style ranges silently and merges the rest", () => {
    const out = validateBlock(
      {
        id: "b1",
        type: "action",
        text: "Hello world",
        styles: [
          { start: 2, end: 2, bold: true },
          { start: -1, end: 3, bold: true },
          { start: 0.5, end: 3, bold: true },
          "bold",
          { start: 0, end: 3, bold: true, italic: "yes" },
          { start: 2, end: 5, bold: true },
          { start: 6, end: 40, underline: true },
        ],
      },
      0,
    );
    expect(out.styles).toEqual([
      { start: 0, end: 5, bold: true },
      { start: 6, end: 11, underline: true },
    ]);
    expect("styles" in validateBlock({ id: "b", type: "action", text: "x", styles: [{ start: 0, end: 0 }] }, 0)).toBe(false);
  });

  it("keeps the optional parts, rebuilds notes and beats, and drops unknown fields", () => {
    const lock = { lockedAt: "2025-01-01T00:00:00Z", pages: [{ label: "1", firstBlockId: "b1" }] };
    const out = validateDocument(
      withDoc({
        extraField: 1,
        spot: { length: 30 },
        pageLock: lock,
        revisions: [{ color: "blue", date: "2025-01-01" }],
        dictionary: ["Quillon"],
        comments: [note({ replies: [], resolved: { by: "Bo", at: "2025-01-02", extra: 1 }, junk: true })],
        beats: [{ id: "k", text: "Beat", x: 1, y: 2, color: "", sceneId: "b1", junk: 1 }],
      }),
    );
    expect(Object.keys(out)).toEqual(["id", "format", "titlePage", "blocks", "spot", "pageLock", "revisions", "dictionary", "comments", "beats"]);
    expect(out.pageLock).toEqual(lock);
    expect(out.comments).toEqual([{ ...note(), resolved: { by: "Bo", at: "2025-01-02" } }]);
    expect(out.beats).toEqual([{ id: "k", text: "Beat", x: 1, y: 2, sceneId: "b1" }]);
  });

  it("leaves its input as it was", () => {
    const input = withDoc({ blocks: [{ id: "b1", type: "action", text: "Hi", styles: [{ start: 0, end: 1, bold: true }, { start: 1, end: 2, bold: true }] }] });
    const before = JSON.stringify(input);
    validateDocument(input);
    expect(JSON.stringify(input)).toBe(before);
  });
});
