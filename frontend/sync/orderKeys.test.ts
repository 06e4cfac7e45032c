import { describe, expect, it } from "vitest";
import { compareOrder, isOrderKey, keyBetween, keysBetween, reorderKeys } from "./orderKeys";
import { compareText } from "./jsonText";

// A small seeded generator, so every run sees the same lists.
const random = (seed: number) => () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);

const readOrder = (keys: Map<string, string>, ids: readonly string[]) =>
  ids
    .map((id) => ({ id, key: keys.get(id) }))
    .sort(compareOrder)
    .map((e) => e.id);

describe("order keys", () => {
  it.each([
    [null, null],
    [null, "1"],
    ["", "01"],
    ["1", "2"],
    ["1V", "2"],
    ["zz", null],
    ["V", "V1"],
    ["0001", "0002"],
  ])("finds a key between %s and %s", (a, b) => {
    const key = keyBetween(a || null, b);
    expect(isOrderKey(key)).toBe(true);
    if (a) expect(compareText(a, key)).toBeLessThan(0);
    if (b) expect(compareText(key, b)).toBeLessThan(0);
  });

  it("refuses bounds out of order and keys it never makes", () => {
    expect(() => keyBetween("b", "a")).toThrow();
    expect(() => keyBetween("a", "a")).toThrow();
    for (const bad of ["", "a0", "a-b", 3, null, "x".repeat(9000)]) expect(isOrderKey(bad)).toBe(false);
  });

  it("makes many keys in order whose length grows slowly", () => {
    const keys = keysBetween(null, null, 10_000);
    for (let i = 1; i < keys.length; i++) expect(compareText(keys[i - 1], keys[i])).toBeLessThan(0);
    expect(Math.max(...keys.map((k) => k.length))).toBeLessThanOrEqual(4);
    // a thousand inserts at one place stay usable
    let lo = "V";
    const hi = "W";
    for (let i = 0; i < 1000; i++) lo = keyBetween(lo, hi);
    expect(isOrderKey(lo)).toBe(true);
  });

  it("keeps keys usable as a list is written one item at a time, at its end or in its middle", () => {
    // what reorderKeys asks for when one item is typed after the last one
    let last = keyBetween(null, null);
    for (let i = 0; i < 2000; i++) {
      const next = reorderKeys(["a", "b"], (id) => (id === "a" ? last : undefined)).get("b")!;
      expect(compareText(last, next)).toBeLessThan(0);
      last = next;
    }
    expect(last.length).toBeLessThanOrEqual(40);
    // a scene written in the middle, one block after another, before the key that follows
    let lo = "V";
    const hi = "W";
    for (let i = 0; i < 5000; i++) {
      const next = keyBetween(lo, hi);
      expect(compareText(lo, next) < 0 && compareText(next, hi) < 0 && isOrderKey(next)).toBe(true);
      lo = next;
    }
  });

  it("sets keys only for what moved, and every order reads back", () => {
    const next = random(7);
    const ids = Array.from({ length: 60 }, (_, i) => `b${i}`);
    const keys = reorderKeys(ids, () => undefined);
    expect(keys.size).toBe(60);
    expect(readOrder(keys, ids)).toEqual(ids);
    // one item moved: one key set
    const moved = [...ids.slice(1, 40), ids[0], ...ids.slice(40)];
    const change = reorderKeys(moved, (id) => keys.get(id));
    expect([...change.keys()]).toEqual(["b0"]);
    // a run of ten moved to the end: ten keys
    const scene = [...ids.slice(10), ...ids.slice(0, 10)];
    expect(reorderKeys(scene, (id) => keys.get(id)).size).toBe(10);
    // random shuffles, inserts and keys a peer spoiled
    for (let round = 0; round < 200; round++) {
      const list = [...keys.keys()].filter(() => next() > 0.1);
      for (let i = list.length - 1; i > 0; i--) {
        if (next() < 0.2) {
          const j = Math.floor(next() * (i + 1));
          [list[i], list[j]] = [list[j], list[i]];
        }
      }
      list.splice(Math.floor(next() * list.length), 0, `n${round}`);
      if (next() < 0.2) keys.set(list[0], "bad-key");
      for (const [id, key] of reorderKeys(list, (id) => keys.get(id))) keys.set(id, key);
      expect(readOrder(keys, list)).toEqual(list);
    }
  });

  it("keeps equal keys apart by id and re-keys one of them to insert between", () => {
    const keys = new Map([
      ["a", "V"],
      ["b", "V"],
      ["c", "W"],
    ]);
    expect(readOrder(keys, ["c", "b", "a"])).toEqual(["a", "b", "c"]);
    const list = ["a", "x", "b", "c"];
    for (const [id, key] of reorderKeys(list, (id) => keys.get(id))) keys.set(id, key);
    expect(readOrder(keys, list)).toEqual(list);
  });

  it("leaves two items with one key alone when nothing goes between them", () => {
    const keys = new Map([
      ["a", "V"],
      ["b", "V"],
      ["c", "W"],
    ]);
    expect([...reorderKeys(["c", "a", "b"], (id) => keys.get(id)).keys()]).toEqual(["c"]);
    expect(reorderKeys(["a", "b", "c"], (id) => keys.get(id)).size).toBe(0);
  });
});
