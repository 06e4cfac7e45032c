import { describe, expect, it } from "vitest";
import { keptKeyCounts, keptResult, keptSort } from "./keptResult";

describe("keptResult", () => {
  it("works a value out again only when an input it reads is another value", () => {
    let runs = 0;
    const total = keptResult(
      (list: readonly number[], _label: string) => (runs++, list.reduce((a, b) => a + b, 0)),
      (list) => [list],
    );
    const a = [1, 2, 3];
    expect([total(a, "x"), total(a, "y"), runs]).toEqual([6, 6, 1]);
    // An equal list that is another array is another input.
    expect([total([1, 2, 3], "x"), runs]).toEqual([6, 2]);
    expect([total(a, "x"), total(a, "x"), runs]).toEqual([6, 6, 3]);
  });
});

describe("keptKeyCounts", () => {
  const counts = (list: readonly { k: string }[]) => Object.fromEntries(list.reduce((m, x) => m.set(x.k, (m.get(x.k) ?? 0) + 1), new Map<string, number>()));
  it("counts the keys of each list as afresh, keying again only the items that are new at their place", () => {
    let keyed = 0;
    const count = keptKeyCounts((x: { k: string }) => (keyed++, x.k));
    const a = [{ k: "x" }, { k: "y" }, { k: "x" }];
    const lists = [
      a,
      // one item another, one key gone, one more of another
      [a[0], { k: "z" }, a[2]],
      [{ k: "z" }, { k: "z" }, a[2]],
      // another length: counted afresh
      [{ k: "x" }],
      [],
      [{ k: "y" }, { k: "y" }],
    ];
    const seen = lists.map((l) => Object.fromEntries(count(l)));
    expect(seen).toEqual(lists.map(counts));
    // 3 afresh, 2 for the one changed item, 4 for two, 1, 0 and 2 afresh
    expect(keyed).toBe(3 + 2 + 4 + 1 + 0 + 2);
  });
});

describe("keptSort", () => {
  type Row = { id: string; date: string; note?: string };
  const newestFirst = (a: Row, b: Row) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0);
  it("sorts as a stable sort does, sorting again only when a changed item moves or the length changes", () => {
    let compared = 0;
    const sort = keptSort((a: Row, b: Row) => (compared++, newestFirst(a, b)), (r) => r.date);
    const a: Row[] = [
      { id: "a", date: "2025-04-02" },
      { id: "b", date: "2025-04-09" },
      { id: "c", date: "2025-04-02" },
      { id: "d", date: "2025-04-05" },
    ];
    const lists: Row[][] = [
      a,
      // a note typed: the same order, with the new item in it
      [a[0], a[1], { ...a[2], note: "x" }, a[3]],
      // a date changed: sorted again
      [a[0], a[1], { ...a[2], date: "2025-04-10" }, a[3]],
      [a[0], a[1], a[3]],
      [],
    ];
    for (const list of lists) {
      const before = compared;
      const sorted = sort(list);
      expect(sorted).toEqual([...list].sort(newestFirst));
      list.forEach((r) => expect(sorted).toContain(r));
      expect(compared > before).toBe(list !== lists[1] && list.length > 1);
    }
    expect(sort(lists[4])).toBe(sort(lists[4]));
  });
});
