import { describe, expect, it } from "vitest";
import type { Block } from "../model";
import { editorDocFromBlocks } from "./conversion";
import { closedFind, countLabel, findHits, replaceNotice, stepMatch, type FindBarState } from "./findState";

const doc = editorDocFromBlocks([
  { id: "a", type: "character", text: "ANNA" },
  { id: "b", type: "dialogue", text: "Anna? Annabel? anna." },
] as Block[]);
const open = (patch: Partial<FindBarState>): FindBarState => ({ ...closedFind, open: true, ...patch });

describe("find bar matches", () => {
  it.each<[Partial<FindBarState>, [number, number][], string]>([
    [{ query: "anna" }, [[2, 6], [8, 12], [14, 18], [23, 27]], "4 matches"],
    [{ query: "anna", wholeWord: true }, [[2, 6], [8, 12], [23, 27]], "3 matches"],
    [{ query: "anna", matchCase: true }, [[23, 27]], "1 match"],
    [{ query: "zoe" }, [], "No matches"],
    [{ query: "" }, [], ""],
  ])("%j", (patch, ranges, label) => {
    const state = open(patch);
    const found = findHits(doc, state);
    expect(found.hits.map((h) => [h.from, h.to])).toEqual(ranges);
    expect(countLabel(state, found)).toBe(label);
  });

  it("finds nothing while closed, and caps the matches at 2,000", () => {
    expect(findHits(doc, { ...closedFind, query: "anna" }).hits).toEqual([]);
    const big = editorDocFromBlocks([{ id: "x", type: "action", text: "a".repeat(2500) }]);
    const state = open({ query: "a" });
    const found = findHits(big, state);
    expect(found.hits).toHaveLength(2000);
    expect(countLabel(state, found)).toBe("2000+");
  });

  it("steps to the next and previous match, wrapping round", () => {
    const hits = [{ from: 1, to: 5 }, { from: 7, to: 11 }, { from: 22, to: 26 }];
    const cases: [{ from: number; to: number }, boolean, number][] = [
      [{ from: 1, to: 5 }, false, 7],
      [{ from: 22, to: 26 }, false, 1],
      [{ from: 6, to: 6 }, false, 7],
      [{ from: 1, to: 5 }, true, 22],
      [{ from: 22, to: 26 }, true, 7],
      [{ from: 12, to: 12 }, true, 7],
    ];
    for (const [selection, back, from] of cases) expect(stepMatch(hits, selection, back)?.from).toBe(from);
    expect(stepMatch([], { from: 1, to: 1 }, false)).toBeNull();
  });

  it("words the replace-all notice", () => {
    expect([0, 1, 5].map(replaceNotice)).toEqual(["Nothing to replace.", "Replaced 1 match.", "Replaced 5 matches."]);
  });
});
