import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { makeBlock, makeDocument, type Block, type ScriptDocument } from "../model";
import { emptyBudget, type Budget } from "../production/budget";
import { readBudgetDoc, writeBudgetDoc } from "./budgetDoc";
import { readProductionDoc, recordMap, writeProductionDoc } from "./productionDoc";
import { blockMaps, blockOrderMap, blocksArray, readScriptDoc, scriptBlockIds, scriptBlockMap, spliceText, writeScriptDoc, writeScriptMeta } from "./scriptDoc";

function script(texts: string[]): ScriptDocument {
  return makeDocument("feature", texts.map((t) => makeBlock("action", t)), { title: "T" });
}

function countUpdates(doc: Y.Doc, run: () => void): Uint8Array[] {
  const seen: Uint8Array[] = [];
  const listener = (u: Uint8Array) => seen.push(u);
  doc.on("update", listener);
  run();
  doc.off("update", listener);
  return seen;
}

/** Two documents that hear each other's updates at once. */
function pair(): [Y.Doc, Y.Doc] {
  const a = new Y.Doc();
  const b = new Y.Doc();
  a.on("update", (u: Uint8Array, origin: unknown) => origin !== "wire" && Y.applyUpdate(b, u, "wire"));
  b.on("update", (u: Uint8Array, origin: unknown) => origin !== "wire" && Y.applyUpdate(a, u, "wire"));
  return [a, b];
}

const withText = (doc: ScriptDocument, i: number, text: string): ScriptDocument => ({
  ...doc,
  blocks: doc.blocks.map((b, k) => (k === i ? { ...b, text } : b)),
});

describe("script document", () => {
  it("round-trips a record and writes nothing the second time", () => {
    const doc = new Y.Doc();
    const record: ScriptDocument = {
      ...script(["One", "Two"]),
      dictionary: ["Zed"],
      comments: [
        { id: "c2", blockId: "x", start: 0, end: 1, quote: "O", author: "A", at: "2026-01-02", text: "later" },
        { id: "c1", blockId: "x", start: 0, end: 1, quote: "O", author: "A", at: "2026-01-01", text: "first" },
      ],
      beats: [{ id: "z", text: "b", x: 0, y: 0 }, { id: "B", text: "a", x: 1, y: 1 }],
    };
    record.blocks[0] = { ...record.blocks[0], dual: true, styles: [{ start: 0, end: 2, bold: true }] };
    writeScriptDoc(doc, record, "me");
    const back = readScriptDoc(doc);
    expect(back).toEqual({ ...record, comments: [record.comments![1], record.comments![0]], beats: [record.beats![1], record.beats![0]] });
    expect(countUpdates(doc, () => writeScriptDoc(doc, record, "me"))).toHaveLength(0);
    expect(countUpdates(doc, () => writeScriptDoc(doc, { ...record, blocks: record.blocks.map((b) => ({ ...b })) }, "me"))).toHaveLength(0);
  });

  it("sends one small update for one typed character and touches no other key", () => {
    const [a, b] = pair();
    const record = script(Array.from({ length: 300 }, (_, i) => `Block ${i} of a fairly long script.`));
    writeScriptDoc(a, record, "me");
    const before = readScriptDoc(b);
    const typed = withText(record, 150, record.blocks[150].text + "x");
    const updates = countUpdates(a, () => writeScriptDoc(a, typed, "me"));
    expect(updates).toHaveLength(1);
    expect(updates[0].length).toBeLessThan(100);
    const after = readScriptDoc(b);
    expect(after.blocks[150].text).toBe(typed.blocks[150].text);
    // Every other block reads back as the very same object.
    expect(after.blocks.filter((blk, i) => blk !== before.blocks[i]).map((blk) => blk.id)).toEqual([record.blocks[150].id]);
  });

  it("deletes a removed optional field and moves a block keeping its map", () => {
    const doc = new Y.Doc();
    const record = script(["0", "1", "2", "3", "4", "5", "6"]);
    record.blocks[1] = { ...record.blocks[1], dual: true };
    writeScriptDoc(doc, record, "me");
    const { dual: _dual, ...plain } = record.blocks[1];
    writeScriptDoc(doc, { ...record, blocks: record.blocks.map((b, i) => (i === 1 ? (plain as Block) : b)) }, "me");
    expect(scriptBlockMap(doc, plain.id)!.has("dual")).toBe(false);
    const moved = [...record.blocks];
    moved.splice(2, 0, moved.splice(5, 1)[0]);
    const oldMap = scriptBlockMap(doc, record.blocks[5].id);
    const updates = countUpdates(doc, () => writeScriptDoc(doc, { ...record, blocks: moved }, "me"));
    expect(scriptBlockMap(doc, record.blocks[5].id)).toBe(oldMap);
    expect(updates).toHaveLength(1);
    expect(updates[0].length).toBeLessThan(40);
    expect(readScriptDoc(doc).blocks.map((b) => b.text)).toEqual(["0", "1", "5", "2", "3", "4", "6"]);
  });

  it("leaves a block two devices moved at once in one place", () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const record = script(["0", "1", "2", "3", "4"]);
    writeScriptDoc(a, record, "me");
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    const movedA = [...record.blocks];
    movedA.unshift(movedA.splice(3, 1)[0]);
    const movedB = [...record.blocks];
    movedB.splice(1, 0, movedB.splice(3, 1)[0]);
    writeScriptDoc(a, { ...record, blocks: movedA }, "me");
    writeScriptDoc(b, { ...record, blocks: movedB }, "me");
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b));
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    const read = readScriptDoc(a);
    expect(readScriptDoc(b)).toEqual(read);
    expect(blockMaps(a).size).toBe(5);
    expect([movedA, movedB].map((list) => list.map((x) => x.text))).toContainEqual(read.blocks.map((x) => x.text));
  });

  it("keeps what another device types in the blocks of a scene while it is moved", () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const record = script(["Scene one.", "Rain.", "Scene two.", "Wind."]);
    writeScriptDoc(a, record, "me");
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    // A moves the first scene after the second while B types into every block.
    const [one, rain, two, wind] = record.blocks;
    writeScriptDoc(a, { ...record, blocks: [two, wind, one, rain] }, "me");
    writeScriptDoc(b, { ...record, blocks: record.blocks.map((x) => ({ ...x, text: x.text.replace(".", ", typed.") })) }, "me");
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b));
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    for (const doc of [a, b]) {
      expect(readScriptDoc(doc).blocks.map((x) => x.text)).toEqual(["Scene two, typed.", "Wind, typed.", "Scene one, typed.", "Rain, typed."]);
    }
  });

  it("puts blocks two devices inserted at one place in one order, and a block between them where it was typed", () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const record = script(["0", "1"]);
    writeScriptDoc(a, record, "me");
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    const [first, last] = record.blocks;
    const x = makeBlock("action", "x", { id: "x" });
    const y = makeBlock("action", "y", { id: "y" });
    writeScriptDoc(a, { ...record, blocks: [first, x, last] }, "me");
    writeScriptDoc(b, { ...record, blocks: [first, y, last] }, "me");
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b));
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    // The two got the same key; the id decides.
    expect(readScriptDoc(a).blocks.map((k) => k.text)).toEqual(["0", "x", "y", "1"]);
    const between = makeBlock("action", "between", { id: "m" });
    writeScriptDoc(a, { ...record, blocks: [first, x, between, y, last] }, "me");
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    for (const doc of [a, b]) expect(readScriptDoc(doc).blocks.map((k) => k.text)).toEqual(["0", "x", "between", "y", "1"]);
  });

  it("reads a document of the earlier form, each block once, and moves it over on the first write", () => {
    const old = new Y.Doc();
    const record = script(["One", "Two", "Three"]);
    const earlier = (block: Block) => {
      const map = new Y.Map<unknown>();
      map.set("id", block.id);
      map.set("text", new Y.Text(block.text));
      map.set("type", block.type);
      return map;
    };
    writeScriptMeta(old, record);
    // A block that stands twice, as two devices moving it at once left it in that form.
    blocksArray(old).push([...record.blocks.map(earlier), earlier(record.blocks[0])]);
    const peer = new Y.Doc();
    Y.applyUpdate(peer, Y.encodeStateAsUpdate(old));
    expect(readScriptDoc(old)).toEqual(record);
    expect(scriptBlockIds(old)).toEqual(record.blocks.map((b) => b.id));

    const typed = withText(record, 1, "Two, typed.");
    writeScriptDoc(old, typed, "me");
    expect(blocksArray(old).length).toBe(0);
    expect(blockMaps(old).size).toBe(3);
    expect(readScriptDoc(old)).toEqual(typed);
    Y.applyUpdate(peer, Y.encodeStateAsUpdate(old, Y.encodeStateVector(peer)));
    expect(readScriptDoc(peer)).toEqual(typed);
    expect(countUpdates(old, () => writeScriptDoc(old, typed, "me"))).toHaveLength(0);
  });

  it("reads past order keys a peer broke, and the next write mends them", () => {
    const [a, b] = pair();
    const record = script(["0", "1", "2", "3"]);
    writeScriptDoc(a, record, "me");
    const ids = record.blocks.map((x) => x.id);
    blockOrderMap(b).set(ids[0], 7);
    blockOrderMap(b).set(ids[1], "not a key!");
    blockOrderMap(b).set("ghost", "V");
    blockMaps(b).set("junk", "x");
    // Blocks without a usable key come last, by id; the junk is not a block.
    expect(readScriptDoc(a).blocks.map((x) => x.id)).toEqual([ids[2], ids[3], ...[ids[0], ids[1]].sort()]);
    writeScriptDoc(a, record, "me");
    expect(readScriptDoc(b)).toEqual(record);
    expect([...blockOrderMap(b).keys()].sort()).toEqual([...ids].sort());
    expect([...blockMaps(b).keys()].sort()).toEqual([...ids].sort());
  });

  it("keeps concurrent typing at two places of one block", () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const record = script(["The cat sat."]);
    writeScriptDoc(a, record, "me");
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    writeScriptDoc(a, withText(record, 0, "The black cat sat."), "me");
    writeScriptDoc(b, withText(record, 0, "The cat sat down."), "me");
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b));
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    expect(readScriptDoc(a).blocks[0].text).toBe("The black cat sat down.");
    expect(readScriptDoc(b).blocks[0].text).toBe("The black cat sat down.");
  });
});

describe("spliceText", () => {
  it.each([
    ["a😀", "a😃"],
    ["😀", "😃"],
    ["😀b", "😃b"],
    ["x😀😀y", "x😀😃y"],
    ["😀😀", "😀"],
    ["", "😀"],
    ["😀", ""],
    ["ab", "a😀b"],
    ["a😀b", "ab"],
    ["\ud83d\ude00\ud83d\ude01", "\ud83d\ude01\ud83d\ude01"],
  ])("%s → %s keeps whole characters", (from, to) => {
    const doc = new Y.Doc();
    const text = doc.getText("t");
    text.insert(0, from);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, Y.encodeStateAsUpdate(doc));
    const updates = countUpdates(doc, () => spliceText(text, to));
    for (const u of updates) Y.applyUpdate(copy, u);
    expect(text.toString()).toBe(to);
    expect(copy.getText("t").toString()).toBe(to);
    expect(copy.getText("t").toString()).not.toContain("\ufffd");
  });
});

describe("production document", () => {
  const tag = (id: string) => ({ id, sceneId: "s", category: "props", name: id }) as never;

  it("leaves a missing list alone, empties an empty one, skips items without an id", () => {
    const doc = new Y.Doc();
    writeProductionDoc(doc, { shots: [{ id: "s1" } as never], tags: [tag("t1"), { name: "no id" } as never] }, "me");
    writeProductionDoc(doc, { tags: [tag("t1")] }, "me");
    expect([...recordMap(doc, "shots").keys()]).toEqual(["s1"]);
    expect([...recordMap(doc, "tags").keys()]).toEqual(["t1"]);
    writeProductionDoc(doc, { shots: [] }, "me");
    expect(recordMap(doc, "shots").size).toBe(0);
  });

  it("reads frames by their order and every list in the writer's order on another device", () => {
    const [a, b] = pair();
    writeProductionDoc(a, { frames: [{ id: "f2", order: 2 }, { id: "f1", order: 1 }, { id: "f0" }], schedules: [{ id: "z" }, { id: "a" }] as never }, "me");
    expect(readProductionDoc(b).frames.map((f) => f.id)).toEqual(["f0", "f1", "f2"]);
    expect(readProductionDoc(b).schedules.map((s) => s.id)).toEqual(["z", "a"]);
    writeProductionDoc(b, { schedules: [{ id: "a" }, { id: "z" }] as never }, "me");
    expect(readProductionDoc(a).schedules.map((s) => s.id)).toEqual(["a", "z"]);
    // An item the order map does not know comes last, by id.
    recordMap(a, "schedules").set("m", new Y.Map());
    recordMap(a, "schedules").set("b", new Y.Map());
    expect(readProductionDoc(b).schedules.map((s) => s.id)).toEqual(["a", "z", "b", "m"]);
  });

  it("hands back the written record's items and writes nothing twice", () => {
    const doc = new Y.Doc();
    const record = { tags: [tag("t1"), tag("t2")] };
    writeProductionDoc(doc, record, "me");
    expect(readProductionDoc(doc).tags[0]).toBe(record.tags[0]);
    expect(countUpdates(doc, () => writeProductionDoc(doc, record, "me"))).toHaveLength(0);
  });
});

describe("budget document", () => {
  const line = (id: string) => ({ id, account: "1100", description: id, quantity: 1, units: "flat" as const, rate: 100 });

  it("round-trips lines in order and writes nothing twice", () => {
    const doc = new Y.Doc();
    const budget: Budget = { ...emptyBudget(), bondPct: 2, lines: [line("b"), line("a")], paperwork: [{ id: "p", kind: "release", title: "R" } as never] };
    writeBudgetDoc(doc, budget, "me");
    const back = readBudgetDoc(doc);
    expect(back).toEqual(budget);
    expect(Object.keys(back)).toEqual(["paperwork", "currency", "contingencyPct", "chart", "bondPct", "lines"]);
    expect(back.lines[0]).toBe(readBudgetDoc(doc).lines[0]);
    expect(countUpdates(doc, () => writeBudgetDoc(doc, budget, "me"))).toHaveLength(0);
    const { bondPct: _b, ...noBond } = budget;
    writeBudgetDoc(doc, noBond as Budget, "me");
    expect(doc.getMap("settings").has("bondPct")).toBe(false);
  });

  it("reads a missing chart as 2 without lines and as no chart with lines", () => {
    const doc = new Y.Doc();
    doc.getMap("settings").set("currency", "EUR");
    expect(readBudgetDoc(doc).chart).toBe(2);
    doc.getMap("lines").set("l", { ...line("l"), order: 0 });
    const read = readBudgetDoc(doc);
    expect("chart" in read).toBe(false);
    expect(read.currency).toBe("EUR");
  });
});

describe("comments", () => {
  it("skips a comment that is not JSON and sorts the rest by time, then id", () => {
    const doc = new Y.Doc();
    writeScriptDoc(doc, script(["x"]), "me");
    const comments = doc.getMap<string>("comments");
    const note = (id: string, at: string) => JSON.stringify({ id, blockId: "x", start: 0, end: 1, quote: "x", author: "A", at, text: "t" });
    comments.set("b", note("b", "2026-01-01"));
    comments.set("a", note("a", "2026-01-01"));
    comments.set("Z", note("Z", "2025-12-31"));
    comments.set("bad", "{not json");
    expect(readScriptDoc(doc).comments!.map((c) => c.id)).toEqual(["Z", "a", "b"]);
  });
});
