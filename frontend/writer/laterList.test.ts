import { describe, expect, it } from "vitest";
import type { LaterItem } from "../app/projectFile";
import { clearFinished, openIdeas, parkIdea, randomUuid, removeIdea, toggleIdea } from "./laterList";

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("parked ideas", () => {
  it("puts the newest trimmed idea first, cut to 500, and adds nothing for blank text", () => {
    const ids = ["a", "b"];
    let list: readonly LaterItem[] = [];
    list = parkIdea(list, "  first  ", 10, () => ids.shift()!);
    list = parkIdea(list, "x".repeat(600), 20, () => ids.shift()!);
    expect(list.map((i) => [i.id, i.text.length, i.at, i.done])).toEqual([["b", 500, 20, false], ["a", 5, 10, false]]);
    expect(parkIdea(list, "   ", 30)).toBe(list);
  });

  it("ticks, removes and clears the finished ones, keeping the list when nothing changes", () => {
    const list: LaterItem[] = [
      { id: "1", text: "a", done: false, at: 1 },
      { id: "2", text: "b", done: false, at: 2 },
    ];
    const ticked = toggleIdea(list, "2");
    expect(openIdeas(ticked)).toBe(1);
    expect(ticked[0]).toBe(list[0]);
    expect(clearFinished(ticked).map((i) => i.id)).toEqual(["1"]);
    expect(clearFinished(list)).toBe(list);
    expect(removeIdea(list, "none")).toBe(list);
    expect(removeIdea(list, "1").map((i) => i.id)).toEqual(["2"]);
  });

  it("makes a version-4 UUID without crypto.randomUUID", () => {
    const bare = { getRandomValues: <T extends ArrayBufferView | null>(a: T) => crypto.getRandomValues(a as Uint8Array) as unknown as T };
    expect(randomUuid(bare)).toMatch(uuid);
    expect(randomUuid(bare)).not.toBe(randomUuid(bare));
    expect(randomUuid()).toMatch(uuid);
  });
});
