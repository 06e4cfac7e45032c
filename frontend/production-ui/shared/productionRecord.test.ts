import { describe, expect, it } from "vitest";
import { emptyProduction, type Paperwork, type Shot } from "../../production/production";
import { editListItem, editShot, tidyRecord, withListChange } from "./productionRecord";

describe("list edits with the second cleaning rule", () => {
  const list: Paperwork[] = [
    { id: "pw_1", kind: "permit", title: "City permit", status: "needed", notes: "Call Tuesday" },
    { id: "pw_2", kind: "other", title: "", status: "sent" },
  ];

  it("drops emptied fields but keeps the ones the record needs", () => {
    const next = editListItem(list, "pw_1", { title: "", notes: "", due: undefined }, ["title"]);
    expect(next[0]).toEqual({ id: "pw_1", kind: "permit", title: "", status: "needed" });
    expect(next[1]).toBe(list[1]);
    expect(tidyRecord({ a: "", b: 0, c: undefined, d: false })).toEqual({ b: 0, d: false });
  });

  it("gives the same list back for an edit that changes nothing, and removes for null", () => {
    expect(editListItem(list, "pw_1", { title: "City permit" }, ["title"])).toBe(list);
    expect(editListItem(list, "nope", { title: "x" })).toBe(list);
    expect(editListItem(list, "pw_2", null)).toEqual([list[0]]);
  });
});

describe("an optional list changed on its record", () => {
  type Holder = { name: string; items?: string[] };
  const held: Holder = { name: "Short", items: ["a"] };

  it("keeps the record for an unchanged list, sets a filled one and drops an emptied one", () => {
    expect(withListChange(held, "items", (l) => l)).toBe(held);
    expect(withListChange(held, "items", (l) => [...l, "b"])).toEqual({ name: "Short", items: ["a", "b"] });
    expect(withListChange(held, "items", () => [])).toEqual({ name: "Short" });
    expect(withListChange({ name: "Bare" } as Holder, "items", (l) => [...l, "x"])).toEqual({ name: "Bare", items: ["x"] });
  });
});

describe("a shot edit with the first cleaning rule", () => {
  const shots = [
    { id: "shot_1", sceneId: "s1", number: "1A", size: "WS", description: "Wide", lens: "35mm" },
    { id: "shot_2", sceneId: "s1", number: "1B", size: "MS", description: "Close", lens: "" },
    { id: "shot_3", sceneId: "s1", number: "1C", size: "CU", description: "Hands" },
  ] as Shot[];
  const production = { ...emptyProduction(), shots };

  it("keeps an emptied description, drops an emptied lens, cleans every shot and keeps the clean ones as they are", () => {
    const next = editShot(production, "shot_1", { description: "", lens: "" }).shots;
    expect(next[0]).toEqual({ id: "shot_1", sceneId: "s1", number: "1A", size: "WS", description: "" });
    expect(next[1]).toEqual({ id: "shot_2", sceneId: "s1", number: "1B", size: "MS", description: "Close" });
    expect(next[2]).toBe(shots[2]);
    expect(editShot(production, "shot_3", null).shots.map((x) => x.id)).toEqual(["shot_1", "shot_2"]);
  });
});
