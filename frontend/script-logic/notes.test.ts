import { describe, expect, it } from "vitest";
import { validateDocument, type Block, type Comment, type ScriptDocument } from "../model";
import {
  addComment,
  commentRange,
  editComment,
  isNoteCut,
  noteTime,
  remapComments,
  removeComment,
  replyToComment,
  resolveComment,
  sortedComments,
} from "./notes";
import { cutText } from "./cutText";

const now = new Date("2026-03-01T10:00:00.000Z");
const block = (id: string, text: string): Block => ({ id, type: "action", text });
const script = (...blocks: Block[]): ScriptDocument => ({ id: "d", format: "feature", titlePage: {}, blocks });
const base = script(block("a", "The quick brown fox"), block("b", "jumps over"));

function noted(doc: ScriptDocument, blockId: string, start: number, end: number, at = now): { doc: ScriptDocument; id: string } {
  return addComment(doc, { blockId, start, end }, "Ann", "A note", at);
}

describe("note operations", () => {
  it("adds a note with its quote, clamped range and cleaned texts", () => {
    const { doc, id } = addComment(base, { blockId: "a", start: 10, end: 99 }, "  ", "  Look here  ", now);
    expect(doc.comments).toEqual([
      { id, blockId: "a", start: 10, end: 19, quote: "brown fox", author: "Writer", at: now.toISOString(), text: "Look here" },
    ]);
    expect(validateDocument(doc)).toEqual(doc);
    const empty = addComment(base, { blockId: "a", start: 4, end: 4 }, "Ann", "x", now);
    expect(empty.doc.comments?.[0]).toMatchObject({ start: 4, end: 4, quote: "" });
  });

  it.each([
    ["a missing block", { blockId: "zz", start: 0, end: 1 }, "text"],
    ["a blank text", { blockId: "a", start: 0, end: 1 }, "   "],
  ])("adds nothing for %s", (_, range, text) => {
    expect(addComment(base, range, "Ann", text, now)).toEqual({ doc: base, id: "" });
  });

  it("adds nothing past 2,000 notes and cuts long texts", () => {
    const full = { ...base, comments: Array.from({ length: 2_000 }, (_, i) => ({ ...noted(base, "a", 0, 1).doc.comments![0], id: `n${i}` })) };
    expect(noted(full, "a", 0, 1)).toEqual({ doc: full, id: "" });
    const long = addComment(base, { blockId: "a", start: 0, end: 1 }, "x".repeat(79) + "😀", "y".repeat(5_000), now).doc.comments![0];
    expect(long.text).toHaveLength(4_000);
    expect(long.author).toBe("x".repeat(79));
    expect(cutText("ab😀", 3)).toBe("ab");
    expect(cutText("ab😀", 4)).toBe("ab😀");
  });

  it("replies, edits, resolves and removes, dropping the list with its last note", () => {
    const { doc: one, id } = noted(base, "a", 0, 3);
    const replied = replyToComment(one, id, "Bo", "Agreed", now);
    const replyId = replied.comments![0].replies![0].id;
    expect(replied.comments![0].replies).toEqual([{ id: replyId, author: "Bo", at: now.toISOString(), text: "Agreed" }]);
    expect(replyToComment(one, id, "Bo", " ", now)).toBe(one);
    expect(replyToComment(one, "nope", "Bo", "x", now)).toBe(one);

    expect(editComment(replied, id, "Changed").comments![0].text).toBe("Changed");
    expect(editComment(replied, id, "Later", replyId).comments![0].replies![0].text).toBe("Later");
    expect(editComment(replied, id, "  ")).toBe(replied);

    const resolved = resolveComment(replied, id, true, "", now);
    expect(resolved.comments![0].resolved).toEqual({ by: "Writer", at: now.toISOString() });
    expect(resolveComment(resolved, id, false, "Bo", now).comments![0]).not.toHaveProperty("resolved");

    expect(removeComment(replied, id, replyId).comments![0]).not.toHaveProperty("replies");
    const gone = removeComment(replied, id);
    expect(gone).not.toHaveProperty("comments");
    expect(removeComment(gone, id)).toBe(gone);
  });

  it("leaves a note with 200 replies as it is", () => {
    const { doc: one, id } = noted(base, "a", 0, 3);
    const replies = Array.from({ length: 200 }, (_, i) => ({ id: `r${i}`, author: "A", at: now.toISOString(), text: "t" }));
    const full = { ...one, comments: [{ ...one.comments![0], replies }] };
    expect(replyToComment(full, id, "Bo", "More", now)).toBe(full);
  });

  it("clamps a range to a shorter text", () => {
    expect(commentRange("abc", { start: 5, end: 9 })).toEqual({ from: 3, to: 3 });
    expect(commentRange("abcdef", { start: 2, end: 1 })).toEqual({ from: 2, to: 2 });
  });

  it("sorts by block, start and time, notes on missing blocks last, and tells a cut note", () => {
    let doc = base;
    const make = (blockId: string, start: number, at: string) => {
      const r = noted(doc, blockId, start, start + 1, new Date(at));
      doc = r.doc;
      return r.id;
    };
    const late = make("a", 4, "2026-03-01T12:00:00.000Z");
    const onB = make("b", 0, "2026-03-01T09:00:00.000Z");
    const early = make("a", 4, "2026-03-01T08:00:00.000Z");
    const first = make("a", 0, "2026-03-01T13:00:00.000Z");
    const cut = { ...doc, blocks: [doc.blocks[0]] };
    expect(sortedComments(doc).map((c) => c.id)).toEqual([first, early, late, onB]);
    expect(sortedComments(cut).map((c) => c.id)).toEqual([first, early, late, onB]);
    expect(isNoteCut(cut, cut.comments!.find((c) => c.id === onB)!)).toBe(true);
    expect(isNoteCut(doc, doc.comments![0])).toBe(false);
  });

  it("writes card times in its own format", () => {
    const at = new Date(2026, 2, 5, 14, 7);
    const later = (minutes: number) => new Date(at.getTime() + minutes * 60_000);
    expect(noteTime(at.toISOString(), later(0.5))).toBe("just now");
    expect(noteTime(at.toISOString(), later(59))).toBe("59 min ago");
    expect(noteTime(at.toISOString(), later(60))).toBe(at.toLocaleTimeString([], { hour: "numeric", minute: "2-digit" }));
    expect(noteTime(at.toISOString(), later(1_440))).toBe(at.toLocaleDateString([], { month: "short", day: "numeric" }));
  });
});

describe("remapComments", () => {
  const text = "The quick brown fox";
  // the note is on "brown" (10..15)
  const before = { ...script(block("a", text), block("b", "other")), comments: [noteOn("a", 10, 15, "brown")] };
  function noteOn(blockId: string, start: number, end: number, quote: string): Comment {
    return { id: `n${blockId}${start}`, blockId, start, end, quote, author: "A", at: now.toISOString(), text: "t" };
  }
  const edited = (newText: string): ScriptDocument => ({ ...before, blocks: [block("a", newText), before.blocks[1]] });
  const range = (doc: ScriptDocument) => {
    const c = doc.comments![0];
    return [c.start, c.end, c.quote];
  };

  it.each([
    ["typing before", "The very quick brown fox", [15, 20, "brown"]],
    ["typing at the start", "The quick XXbrown fox", [12, 17, "brown"]],
    ["typing inside", "The quick broXXwn fox", [10, 17, "broXXwn"]],
    ["typing at the end", "The quick brownXX fox", [10, 15, "brown"]],
    ["typing after", "The quick brown fox!", [10, 15, "brown"]],
    ["typing over the range", "The quick red fox", [10, 13, "red"]],
    ["deleting the range", "The quick  fox", [10, 10, "brown"]],
    ["deleting over its start", "The qu fox", [6, 6, "brown"]],
  ])("%s", (_, newText, expected) => {
    expect(range(remapComments(before, edited(newText)))).toEqual(expected);
  });

  it("does not let the suffix reach into the prefix", () => {
    const a = { ...script(block("a", "aa")), comments: [noteOn("a", 0, 2, "aa")] };
    const b = remapComments(a, { ...a, blocks: [block("a", "aaa")] });
    expect(range(b)).toEqual([0, 2, "aa"]);
    const c = { ...script(block("a", "aa")), comments: [noteOn("a", 2, 2, "")] };
    expect(range(remapComments(c, { ...c, blocks: [block("a", "aaa")] }))).toEqual([3, 3, ""]);
  });

  it("keeps notes whose block was deleted, and returns `after` itself when nothing moved", () => {
    const gone = { ...before, blocks: [before.blocks[1]] };
    expect(remapComments(before, gone)).toBe(gone);
    const elsewhere = { ...before, blocks: [before.blocks[0], block("b", "changed")] };
    expect(remapComments(before, elsewhere)).toBe(elsewhere);
    const after = edited("The quick brown fox!");
    const out = remapComments(before, after);
    expect(out).toBe(after);
  });

  it("keeps untouched notes as the same records", () => {
    const two = { ...before, comments: [...before.comments, noteOn("b", 0, 5, "other")] };
    const out = remapComments(two, { ...two, blocks: [block("a", "A " + text), two.blocks[1]] });
    expect(out.comments![0].start).toBe(12);
    expect(out.comments![1]).toBe(two.comments[1]);
  });

  it("holds every range inside its text after random edits (seeded)", () => {
    let seed = 12345;
    const random = () => ((seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648) / 2_147_483_648);
    const int = (n: number) => Math.floor(random() * n);
    const alphabet = "ab 😀c";
    const word = (n: number) => Array.from({ length: n }, () => alphabet[int(alphabet.length)]).join("");
    for (let run = 0; run < 300; run++) {
      const blocks = [block("x", word(int(12))), block("y", word(int(12)))];
      const comments = Array.from({ length: 6 }, (_, i) => {
        const b = blocks[i % 2];
        const start = int(b.text.length + 1);
        const end = start + int(b.text.length - start + 1);
        return { ...noteOn(b.id, start, end, b.text.slice(start, end)), id: `n${i}` };
      });
      let doc: ScriptDocument = { ...script(...blocks), comments };
      for (let step = 0; step < 8; step++) {
        const which = int(2);
        const old = doc.blocks[which];
        const at = int(old.text.length + 1);
        const cut = int(old.text.length - at + 1);
        const next = old.text.slice(0, at) + word(int(4)) + old.text.slice(at + cut);
        const blocksAfter = doc.blocks.slice();
        blocksAfter[which] = block(old.id, next);
        const after = { ...doc, blocks: blocksAfter };
        const out = remapComments(doc, after);
        if (next === old.text) expect(out).toBe(after);
        for (const c of out.comments!) {
          const len = out.blocks.find((b) => b.id === c.blockId)!.text.length;
          expect(0 <= c.start && c.start <= c.end && c.end <= len).toBe(true);
        }
        const untouched = { ...out, blocks: [out.blocks[0], { ...out.blocks[1] }] };
        expect(remapComments(out, untouched)).toBe(untouched);
        doc = out;
      }
    }
  });
});
