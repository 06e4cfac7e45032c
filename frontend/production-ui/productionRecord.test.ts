import { describe, expect, it } from "vitest";
import type { Paperwork } from "../production/production";
import { editListItem, tidyRecord } from "./productionRecord";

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
