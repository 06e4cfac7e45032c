import { describe, expect, it } from "vitest";
import { editorRoadKey, UndoHistory } from "./undoHistory";

// Records a run of [state, key, time] and returns the undo results back to the start.
function undoAll(h: UndoHistory<string>, current: string): (string | null)[] {
  const out: (string | null)[] = [];
  for (;;) {
    const s = h.undo(current);
    out.push(s);
    if (s === null) return out;
    current = s;
  }
}

describe("UndoHistory", () => {
  it.each([
    ["pauses under 1 s in one block make one step", [["a", "k", 0], ["b", "k", 999], ["c", "k", 1_998]], ["a", null]],
    ["a pause of 1 s starts a new step", [["a", "k", 0], ["b", "k", 1_000]], ["b", "a", null]],
    ["a second key starts a new step at once", [["a", "k1", 0], ["b", "k2", 10]], ["b", "a", null]],
    ["a null key never merges", [["a", null, 0], ["b", null, 1]], ["b", "a", null]],
  ] as const)("%s", (_name, records, expected) => {
    const h = new UndoHistory<string>();
    for (const [state, key, at] of records) h.record(state, key, at);
    expect(undoAll(h, "now")).toEqual(expected);
  });

  it("does not merge the first change after an undo with the one before it", () => {
    const h = new UndoHistory<string>();
    h.record("a", "k", 0);
    expect(h.undo("b")).toBe("a");
    h.record("a", "k", 100);
    expect(h.past).toEqual(["a"]);
    expect(h.canRedo).toBe(false);
  });

  it("empties the redo list on every record, merged or not", () => {
    const h = new UndoHistory<string>();
    h.record("a", "k", 0);
    h.record("b", "k", 10);
    h.undo("c");
    h.record("x", "k", 20);
    h.record("y", "k", 30);
    expect(h.canRedo).toBe(false);
  });

  it("keeps 300 steps: the 301st drops the oldest, and the next undo returns null", () => {
    const h = new UndoHistory<number>();
    for (let i = 0; i < 301; i++) h.record(i, null, i);
    let current = 301;
    for (let i = 0; i < 300; i++) current = h.undo(current)!;
    expect(current).toBe(1);
    expect(h.undo(current)).toBeNull();
    expect(h.future.length).toBe(300);
  });

  it("takes its limit and window from the options", () => {
    const h = new UndoHistory<string>({ limit: 2, coalesceMs: 50 });
    for (const [s, at] of [["a", 0], ["b", 60], ["c", 120]] as const) h.record(s, "k", at);
    expect(h.past).toEqual(["b", "c"]);
  });

  it("leaves the redo list alone when there is nothing to undo, and redo restores the order", () => {
    const h = new UndoHistory<string>();
    expect(h.undo("a")).toBeNull();
    h.record("a", null, 0);
    expect(h.undo("b")).toBe("a");
    expect(h.undo("a")).toBeNull();
    expect(h.future).toEqual(["b"]);
    expect(h.redo("a")).toBe("b");
    expect(h.past).toEqual(["a"]);
    expect(h.redo("b")).toBeNull();
    h.clear();
    expect([h.canUndo, h.canRedo, h.lastKey]).toEqual([false, false, null]);
  });
});

describe("editorRoadKey", () => {
  const a = { id: "a", type: "action" };
  const b = { id: "b", type: "dialogue" };
  const c = { id: "c", type: "action" };
  it.each([
    ["one block's record replaced, same id and type", [a, b], [{ ...a }, b], "type:a"],
    ["nothing replaced", [a, b], [a, b], null],
    ["two blocks replaced", [a, b], [{ ...a }, { ...b }], null],
    ["the type changed", [a, b], [{ ...a, type: "character" }, b], null],
    ["the id changed", [a, b], [{ ...a, id: "z" }, b], null],
    ["a block inserted", [a, b], [a, c, b], null],
    ["a block deleted", [a, b, c], [a, c], null],
  ])("%s", (_name, before, after, key) => {
    expect(editorRoadKey({ blocks: before }, { blocks: after })).toBe(key);
  });
});
