import { describe, expect, it } from "vitest";
import { applyEdits, makeBlock, type Block, type ScriptDocument } from "./document";
import { generateScript } from "./generated-scripts";
import { paginate } from "./pagination";
import {
  clearRevisionMarks,
  currentRevision,
  lockPages,
  markRevisedBlocks,
  nextRevisionColor,
  nextSceneSuffix,
  numberScenes,
  omitScene,
  startRevision,
  unlockPages,
} from "./revisions";
import { fillers, scriptOf } from "./script-notation";

describe("revision colours", () => {
  it.each<[string | null, string]>([
    [null, "white"],
    ["white", "blue"],
    ["blue", "pink"],
    ["cherry", "blue-2"],
    ["green-2", "green-2"],
    ["mauve", "white"],
  ])("after %s comes %s", (id, next) => expect(nextRevisionColor(id)).toBe(next));

  it("starts Blue, then follows the table, then repeats Second Green", () => {
    let doc = scriptOf("feature", "A:x");
    expect(currentRevision(doc)).toBeUndefined();
    doc = startRevision(doc, "2025-03-14");
    expect(doc.revisions).toEqual([{ color: "blue", date: "2025-03-14" }]);
    for (let i = 0; i < 12; i++) doc = startRevision(doc, "2025-03-15");
    expect(currentRevision(doc)?.color).toBe("green-2");
    expect(currentRevision(startRevision(doc, "2025-04-01"))?.color).toBe("green-2");
  });

  it("refuses a 65th revision and an over-long date, changing nothing", () => {
    let doc = scriptOf("feature", "A:x");
    for (let i = 0; i < 64; i++) doc = startRevision(doc, "2025-01-01");
    const before = JSON.stringify(doc);
    expect(() => startRevision(doc, "2025-01-02")).toThrow("A script can hold at most 64 revisions.");
    expect(() => startRevision(scriptOf("feature"), "x".repeat(33))).toThrow("A revision date can be at most 32 characters.");
    expect(JSON.stringify(doc)).toBe(before);
  });
});

describe("markRevisedBlocks", () => {
  const revised = (doc: ScriptDocument): ScriptDocument => ({ ...doc, revisions: [{ color: "pink", date: "2025-01-01" }] });
  const base = revised(scriptOf("feature", "H:INT. A - DAY", "A:One.", "C:BOB", "D:Hi.", "A:Two."));
  const texts = (doc: ScriptDocument) => doc.blocks.map((b) => `${b.text}:${b.revision ?? ""}`);

  it("returns after itself when nothing changed or there is no revision", () => {
    expect(markRevisedBlocks(base, base)).toBe(base);
    const copy = { ...base, blocks: base.blocks.map((b) => ({ ...b })) };
    expect(markRevisedBlocks(base, copy)).toBe(copy);
    const plain = scriptOf("feature", "A:x");
    const edited = applyEdits(plain, [{ kind: "update", blockId: "b1", changes: { text: "y" } }]);
    expect(markRevisedBlocks(plain, edited)).toBe(edited);
    const onlyMark = applyEdits(base, [{ kind: "update", blockId: "b2", changes: { revision: "blue" } }]);
    expect(markRevisedBlocks(base, onlyMark)).toBe(onlyMark);
  });

  it.each<[string, (d: ScriptDocument) => ScriptDocument, string[]]>([
    ["a text edit", (d) => applyEdits(d, [{ kind: "update", blockId: "b2", changes: { text: "One!" } }]), ["b2"]],
    ["a styles change alone", (d) => applyEdits(d, [{ kind: "update", blockId: "b4", changes: { styles: [{ start: 0, end: 2, bold: true }] } }]), ["b4"]],
    ["an added field", (d) => applyEdits(d, [{ kind: "update", blockId: "b3", changes: { extension: "V.O." } }]), ["b3"]],
    ["an insert", (d) => applyEdits(d, [{ kind: "insert", afterId: "b2", block: { id: "new", type: "action", text: "New." } }]), ["new"]],
    ["deleting the first block", (d) => applyEdits(d, [{ kind: "delete", blockId: "b1" }]), ["b2"]],
    ["deleting a middle block", (d) => applyEdits(d, [{ kind: "delete", blockId: "b3" }]), ["b2"]],
    ["deleting everything but the last", (d) => applyEdits(d, ["b1", "b2", "b3", "b4"].map((id) => ({ kind: "delete" as const, blockId: id }))), ["b5"]],
  ])("marks %s", (_name, edit, marked) => {
    const after = edit(base);
    const out = markRevisedBlocks(base, after);
    for (const [i, block] of out.blocks.entries()) {
      if (marked.includes(block.id)) expect(block.revision).toBe("pink");
      else expect(block).toBe(after.blocks[i]);
    }
    expect(after.blocks.every((b) => b.revision === undefined)).toBe(true);
  });

  it("leaves blocks already in the current colour as they are", () => {
    const after = applyEdits(base, [{ kind: "update", blockId: "b2", changes: { text: "x", revision: "pink" } }]);
    expect(markRevisedBlocks(base, after)).toBe(after);
    expect(texts(after)[1]).toBe("x:pink");
  });

  it("puts the revision field in its place among the block's fields", () => {
    const cue = makeBlock("character", "ANN", { styles: [{ start: 0, end: 3, bold: true }] });
    const before = revised(scriptOf("feature"));
    const out = markRevisedBlocks(before, { ...before, blocks: [cue] });
    expect(Object.keys(out.blocks[0])).toEqual(["id", "type", "text", "revision", "styles"]);
  });
});

describe("clearRevisionMarks", () => {
  it("removes every mark, returning the document itself when there is none", () => {
    const doc = scriptOf("feature", "A:a", "A:b");
    expect(clearRevisionMarks(doc)).toBe(doc);
    const marked = { ...doc, blocks: [{ ...doc.blocks[0], revision: "blue" }, doc.blocks[1]] };
    const out = clearRevisionMarks(marked);
    expect(out.blocks[0]).toEqual(doc.blocks[0]);
    expect("revision" in out.blocks[0]).toBe(false);
    expect(out.blocks[1]).toBe(doc.blocks[1]);
  });
});

describe("scene numbers", () => {
  const headings = (...numbers: (string | undefined)[]): ScriptDocument => {
    const doc = scriptOf("feature", ...numbers.flatMap((_, i) => [`H:INT. ${i} - DAY`, "A:x"]));
    numbers.forEach((n, i) => {
      if (n !== undefined) doc.blocks[i * 2].sceneNumber = n;
    });
    return doc;
  };
  const numbersOf = (doc: ScriptDocument) => doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.sceneNumber);

  it.each<[(string | undefined)[], boolean, (string | undefined)[]]>([
    [["7", undefined, "9"], false, ["1", "2", "3"]],
    [["1", undefined, "2", undefined, undefined], true, ["1", "1A", "2", "2A", "2B"]],
    [[undefined, undefined, "1"], true, ["A1", "B1", "1"]],
    [["12", "12A", undefined], true, ["12", "12A", "12B"]],
    [["12", undefined, "12A"], true, ["12", "12B", "12A"]],
    [["007", undefined], true, ["007", "7A"]],
    [["A1", undefined], true, ["A1", "B1"]],
  ])("%j (keep %s) gives %j", (numbers, keep, expected) => {
    expect(numbersOf(numberScenes(headings(...numbers), keep))).toEqual(expected);
  });

  it("numbers omitted scenes too and returns the document itself when nothing changes", () => {
    const doc = headings("1", "2");
    doc.blocks[2].omitted = true;
    expect(numberScenes(doc, false)).toBe(doc);
    expect(numberScenes(doc, true)).toBe(doc);
    const renumbered = numberScenes(headings("1", "5"), false);
    expect(numbersOf(renumbered)).toEqual(["1", "2"]);
  });

  it("tries A to Z, then AA to YZ, then gives up", () => {
    const taken = new Set(["1"]);
    const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (const a of letters) taken.add(`1${a}`);
    expect(nextSceneSuffix("1", taken)).toBe("1AA");
    for (const a of letters.slice(0, 25)) for (const b of letters) taken.add(`1${a}${b}`);
    expect(() => nextSceneSuffix("1", taken)).toThrow("Ran out of scene suffixes");
    expect(nextSceneSuffix("", ["A1"])).toBe("B1");
    const doc = headings("1", undefined);
    expect(() => numberScenes({ ...doc }, true)).not.toThrow();
  });

  it("refuses a lettered number longer than 16 characters", () => {
    expect(() => numberScenes(headings("1234567890123456", undefined), true)).toThrow("A scene number can be at most 16 characters.");
  });
});

describe("omitScene", () => {
  const doc = scriptOf("feature", "A:Before.", "H:INT. A - DAY", "A:x", "C:BOB", "D:Hi.", "H:INT. B - DAY", "A:y");
  it("keeps the heading flagged and removes its scene's blocks", () => {
    const out = omitScene(doc, "b2");
    expect(out.blocks.map((b) => b.id)).toEqual(["b1", "b2", "b6", "b7"]);
    expect(out.blocks[1]).toEqual({ id: "b2", type: "scene_heading", text: "INT. A - DAY", omitted: true });
    expect(out.blocks[0]).toBe(doc.blocks[0]);
    expect(paginate(out).sceneEighths.get("b2")).toBe(1);
    const last = omitScene(doc, "b6");
    expect(last.blocks.map((b) => b.id)).toEqual(["b1", "b2", "b3", "b4", "b5", "b6"]);
    expect(omitScene(last, "b6")).toBe(last);
  });

  it.each(["b1", "nope"])("refuses %s", (id) => {
    expect(() => omitScene(doc, id)).toThrow("Not a scene heading");
  });
});

describe("page locks", () => {
  /** Pages 1..n, each opened by its own action after a page break. */
  const pagesDoc = (n: number): ScriptDocument =>
    scriptOf("feature", ...Array.from({ length: n }, (_, i) => (i === 0 ? [`A:Page ${i + 1}.`] : ["PB", `A:Page ${i + 1}.`])).flat());
  const labels = (doc: ScriptDocument) => paginate(doc).pages.map((p) => p.label);
  const blockOf = (doc: ScriptDocument, text: string) => (doc.blocks.find((b) => b.text === text) as Block).id;
  const insertAfter = (doc: ScriptDocument, afterId: string, specs: string[]) =>
    applyEdits(
      doc,
      scriptOf("feature", ...specs)
        .blocks.map((b, i) => ({ ...b, id: `x${i}_${afterId}` }))
        .map((block, i, all) => ({ kind: "insert" as const, afterId: i === 0 ? afterId : all[i - 1].id, block })),
    );

  it("records the block that opened each page and whether it continued", () => {
    const speech = "D:" + Array.from({ length: 20 }, (_, i) => `Sentence ${i} fills this line up.`).join(" ");
    const doc = scriptOf("feature", ...fillers(20), "C:BOB", speech, ...fillers(30, "More"));
    const locked = lockPages(doc, "2025-01-01T00:00:00.000Z");
    expect(locked.pageLock).toEqual({
      lockedAt: "2025-01-01T00:00:00.000Z",
      pages: [
        { label: "1", firstBlockId: "b1" },
        { label: "2", firstBlockId: "b22", continued: true },
        expect.objectContaining({ label: "3" }),
      ],
    });
    expect(labels(locked)).toEqual(labels(doc));
    expect(labels(doc)).toEqual(["", "2.", "3."]);
    expect(unlockPages(locked)).toEqual(doc);
    expect(unlockPages(doc)).toBe(doc);
    expect(typeof lockPages(doc).pageLock?.lockedAt).toBe("string");
  });

  it("makes A-pages for added text instead of moving later page numbers", () => {
    const locked = lockPages(pagesDoc(15));
    const grown = insertAfter(locked, blockOf(locked, "Page 12."), ["PB", "A:Added.", "PB", "A:Added too."]);
    expect(labels(grown).slice(10)).toEqual(["11.", "12.", "12A.", "12B.", "13.", "14.", "15."]);
  });

  it("counts A-pages past Z to AA", () => {
    const locked = lockPages(pagesDoc(13));
    const added = Array.from({ length: 27 }, (_, i) => ["PB", `A:Added ${i}.`]).flat();
    const grown = insertAfter(locked, blockOf(locked, "Page 12."), added);
    const l = labels(grown);
    expect(l.slice(11, 13)).toEqual(["12.", "12A."]);
    expect(l.slice(36, 40)).toEqual(["12Y.", "12Z.", "12AA.", "13."]);
  });

  it("lets a page that overflows run onto an A-page of its own", () => {
    const locked = lockPages(pagesDoc(14));
    const grown = insertAfter(locked, blockOf(locked, "Page 12."), fillers(40));
    expect(labels(grown).slice(11)).toEqual(["12.", "12A.", "13.", "14."]);
    const a = paginate(grown).pages[12];
    expect(a.lines[0].text.startsWith("Filler")).toBe(true);
  });

  it("prints two pages as one when the block that opened one of them is gone", () => {
    const locked = lockPages(pagesDoc(15));
    const cut = applyEdits(locked, [{ kind: "delete", blockId: blockOf(locked, "Page 13.") }]);
    expect(labels(cut).slice(11)).toEqual(["12.", "13-14.", "15."]);
    const first = applyEdits(locked, [{ kind: "delete", blockId: blockOf(locked, "Page 1.") }]);
    expect(labels(first).slice(0, 2)).toEqual(["1-2.", "3."]);
  });

  it("follows a continued page to wherever its speech now breaks", () => {
    const speech = "D:" + Array.from({ length: 20 }, (_, i) => `Sentence ${i} fills this line up.`).join(" ");
    const doc = scriptOf("feature", ...fillers(20), "C:BOB", speech, ...fillers(30, "More"));
    const locked = lockPages(doc);
    // more text before the speech pushes it further down page 1 and onto the next page
    const grown = insertAfter(locked, "b1", fillers(5, "Extra"));
    const p = paginate(grown);
    expect(p.pages.map((pg) => pg.label)).toEqual(["", "2.", "2A.", "3."]);
    expect(p.pages[1].lines[0].kind).toBe("contd");
    // lots more text gives A-pages before the continued page
    const big = insertAfter(locked, "b1", fillers(40, "Extra"));
    const bp = paginate(big);
    expect(bp.pages.map((pg) => pg.label)).toEqual(["", "1A.", "2.", "2A.", "3."]);
    expect(bp.pages[2].lines.some((l) => l.blockId === "b21")).toBe(true);
  });

  it.each([1, 2, 4])("keeps every page as it was when nothing changed since locking (seed %i)", (seed) => {
    const doc = generateScript({ format: seed === 4 ? "tv-multi-cam" : "feature", blocks: 1200, seed });
    const before = paginate(doc);
    const after = paginate(lockPages(doc));
    expect(after.pages.map((p) => p.label)).toEqual(before.pages.map((p) => p.label));
    expect(after.pages.map((p) => p.lines)).toEqual(before.pages.map((p) => p.lines));
  });

  it("labels pages without a lock by their number", () => {
    expect(labels(pagesDoc(3))).toEqual(["", "2.", "3."]);
  });
});
