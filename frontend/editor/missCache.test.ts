import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { MissCache, maxCachedTexts } from "./missCache";
import type { Speller } from "./spelling";

describe("MissCache", () => {
  const doc = makeDocument("feature", [makeBlock("character", "ZORP"), makeBlock("action", "Zorp sees a blorp.")]);

  function counting(bad: Set<string>) {
    const asked: string[] = [];
    const speller: Speller & { defaultAnswers: number } = {
      defaultAnswers: 0,
      correct: (w) => (asked.push(w), !bad.has(w.toLowerCase())),
      suggest: async () => [],
    };
    return { speller, asked };
  }

  it("keeps misses per type and text, and empties when the speller, known words or ignored words change", () => {
    const { speller, asked } = counting(new Set(["blorp", "zorp"]));
    const cache = new MissCache();
    expect(cache.misses("action", "a blorp")).toEqual([]);
    const none = new Set<string>();
    expect(cache.update(speller, doc, none)).toBe(true);
    expect(cache.misses("action", "a blorp").map((m) => m.word)).toEqual(["blorp"]);
    // the cue's name is known: never a miss
    expect(cache.misses("action", "Zorp").map((m) => m.word)).toEqual([]);
    const n = asked.length;
    cache.misses("action", "a blorp");
    expect(asked.length).toBe(n);
    cache.misses("dialogue", "a blorp");
    expect(asked.length).toBeGreaterThan(n);
    expect(cache.update(speller, { ...doc, blocks: [...doc.blocks] }, none)).toBe(false);
    expect(cache.update(speller, { ...doc, dictionary: ["blorp"] }, none)).toBe(true);
    expect(cache.misses("action", "a blorp")).toEqual([]);
    const ignored = new Set(["blorp"]);
    expect(cache.update(speller, doc, ignored)).toBe(true);
    expect(cache.misses("action", "a blorp")).toEqual([]);
    expect(cache.update(null, doc, ignored)).toBe(true);
    expect(cache.misses("action", "a blorp")).toEqual([]);
  });

  it("drops only the texts checked before the engine answered", () => {
    const { speller } = counting(new Set(["blorp"]));
    const cache = new MissCache();
    cache.update(speller, doc, new Set());
    cache.misses("action", "known text");
    // a speller that answers "blorp" by default, before its engine has
    const waiting: Speller & { defaultAnswers: number } = {
      defaultAnswers: 0,
      correct(w) {
        if (w === "blorp") this.defaultAnswers++;
        return true;
      },
      suggest: async () => [],
    };
    cache.update(waiting, doc, new Set());
    cache.misses("action", "known text");
    cache.misses("action", "a blorp");
    expect([...cache.answersArrived()]).toEqual(["action\u0000a blorp"]);
    expect([...cache.answersArrived()]).toEqual([]);
  });

  it("empties itself above its limit", () => {
    const { speller, asked } = counting(new Set());
    const cache = new MissCache();
    cache.update(speller, doc, new Set());
    for (let i = 0; i <= maxCachedTexts; i++) cache.misses("action", `word ${i}`);
    const n = asked.length;
    cache.misses("action", "word 1");
    expect(asked.length).toBe(n + 1);
  });
});
