import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import { makeBlock, makeDocument, type ScriptDocument } from "../model";
import { sampleDocument, sampleScript } from "../app/sampleScript";
import { createEngine, type SpellEngine } from "./spellEngine";
import { answerRequest, type SpellReply, type SpellRequest } from "./spellProtocol";
import { loadSpeller, resetSpellerForTests, WorkerSpeller, type SpellPort } from "./speller";
import {
  blockMisspellings,
  canLearn,
  findMisspellings,
  forgetWord,
  knownWords,
  learnWord,
  maxDictionaryWords,
  missContext,
  rankSuggestions,
  replaceMisses,
  wordsOf,
  type Speller,
} from "./spelling";

const dictionaryDir = fileURLToPath(new URL("../../node_modules/dictionary-en/", import.meta.url));
let engine: SpellEngine;
let speller: Speller;

beforeAll(() => {
  engine = createEngine(readFileSync(`${dictionaryDir}index.aff`, "utf8"), readFileSync(`${dictionaryDir}index.dic`, "utf8"));
  speller = { correct: (w) => engine.correct(w), suggest: async (w) => engine.suggest(w) };
});

const doc = (...blocks: [Parameters<typeof makeBlock>[0], string][]): ScriptDocument =>
  makeDocument("feature", blocks.map(([type, text], i) => makeBlock(type, text, { id: `b${i}` })));

const missed = (d: ScriptDocument, ignored: string[] = []): string[] =>
  findMisspellings(d, speller, new Set(ignored)).map((m) => m.word);

describe("words and known words", () => {
  it("reads words with straight and typographic apostrophes", () => {
    expect(wordsOf("Don’t go, rock'n'roll—o'clock 42x").map((w) => w.word)).toEqual(["Don’t", "go", "rock'n'roll", "o'clock", "x"]);
  });

  it("knows the script's names, its abbreviations and its own dictionary", () => {
    const d = { ...doc(["character", "ZARKOV"], ["scene_heading", "INT. QUILLBY'S DINER - NIGHT"], ["transition", "SMASH CUT TO:"]), dictionary: ["grommet"] };
    const known = knownWords(d);
    for (const w of ["zarkov", "quillby's", "quillby", "diner", "smash", "vo", "cont'd", "b-roll", "grommet"]) expect(known.has(w)).toBe(true);
    for (const w of ["int", "night"]) expect(known.has(w)).toBe(w === "int"); // int is also an abbreviation
  });
});

describe("misses", () => {
  it("leaves names from cues alone, also with 's", () => {
    const d = doc(["character", "ZARKOV"], ["dialogue", "Hi."], ["action", "Zarkov's hat. ZARKOV runs. Zarkovs falls."]);
    expect(missed(d)).toEqual(["Zarkovs"]);
  });

  it("accepts capitals and capitalised words the dictionary knows in lower case", () => {
    expect(missed(doc(["action", "HELLO there. Gauge the FLASHLIGHT. Teh end. a I x"]))).toEqual(["Teh"]);
  });

  it("checks only the checked blocks, and both columns of a row", () => {
    const d = doc(["action", "Wrng"], ["scene_heading", "INT. WRNGA - DAY"], ["page_break", "wrngb"], ["note", "wrngc"]);
    expect(missed(d)).toEqual(["Wrng", "wrngc"]);
    const row = makeBlock("av_row", "Wrng", { audio: "ANNCR: Speling counts." });
    expect(blockMisspellings(row, speller, knownWords(d), new Set()).map((m) => [m.field, m.start, m.end, m.word])).toEqual([
      ["text", 0, 4, "Wrng"],
      ["audio", 7, 14, "Speling"],
    ]);
  });

  it("skips ignored words by their normal form", () => {
    expect(missed(doc(["dialogue", "Wassup, WASSUP, wassup’s"]), ["wassup"])).toEqual(["wassup’s"]);
  });

  it("leaves the sample script's names and places alone", () => {
    expect(missed(sampleDocument())).toEqual([]);
  });
});

describe("rankSuggestions", () => {
  it("puts swapped neighbours and matching case first, at most six, no repeats", async () => {
    const fake: Speller = { correct: () => false, suggest: async () => ["Ten", "eh", "the", "tea", "the", "tech", "ted", "tee", "tel"] };
    expect(await rankSuggestions("teh", fake)).toEqual(["the", "eh", "tea", "tech", "ted", "tee"]);
  });

  it("gives capitalised and capital suggestions for such words", async () => {
    const first = await rankSuggestions("Recieve", speller);
    expect(first[0]).toBe("Receive");
    expect(first.every((s) => /^[A-Z]/.test(s))).toBe(true);
    const caps = await rankSuggestions("RECIEVE", speller);
    expect(caps[0]).toBe("RECEIVE");
    expect(caps.every((s) => s === s.toUpperCase())).toBe(true);
  });

  it("gives nothing for words over 24 letters", async () => {
    expect(engine.suggest("x".repeat(25))).toEqual([]);
  });
});

describe("the script's dictionary", () => {
  it("learns normal forms, sorted and once; forgets them all", () => {
    let d = doc(["action", "x"]);
    d = learnWord(d, "  Zorp’s ");
    d = learnWord(d, "alpha");
    expect(learnWord(d, "ZORP'S")).toBe(d);
    expect(d.dictionary).toEqual(["alpha", "zorp's"]);
    d = forgetWord(d, "Alpha");
    expect(d.dictionary).toEqual(["zorp's"]);
    d = forgetWord(d, "zorp’s");
    expect("dictionary" in d).toBe(false);
    expect(forgetWord(d, "none")).toBe(d);
    expect(learnWord(d, "  ")).toBe(d);
  });

  it("refuses words longer than loading allows", () => {
    const d = doc(["action", "x"]);
    expect(canLearn("a".repeat(64))).toBe(true);
    expect(canLearn("a".repeat(65))).toBe(false);
    expect(learnWord(d, "a".repeat(65))).toBe(d);
  });

  it("stays at most 5,000 words long", () => {
    const full = { ...doc(["action", "x"]), dictionary: Array.from({ length: maxDictionaryWords }, (_, i) => `w${String(i).padStart(5, "0")}`) };
    const after = learnWord(full, "aaa");
    expect(after.dictionary).toHaveLength(maxDictionaryWords);
    expect(after.dictionary![0]).toBe("aaa");
  });
});

describe("replacing misses", () => {
  it("replaces last to first in each block, keeps styles, changes audio, and skips misses whose text changed", () => {
    const d = makeDocument("commercial", [
      makeBlock("av_row", "Teh cat and teh dog", { id: "r", audio: "ANNCR: teh end", styles: [{ start: 8, end: 11, bold: true }] }),
      makeBlock("action", "Now teh", { id: "a" }),
    ]);
    const misses = findMisspellings(d, speller, new Set()).filter((m) => m.word.toLowerCase() === "teh");
    expect(misses.map((m) => [m.blockId, m.field, m.start])).toEqual([["r", "text", 0], ["r", "text", 12], ["r", "audio", 7], ["a", "text", 4]]);
    const typed = { ...d, blocks: [d.blocks[0], { ...d.blocks[1], text: "Now tea" }] };
    const after = replaceMisses(typed, misses, "the");
    expect(after.blocks[0]).toMatchObject({ text: "the cat and the dog", audio: "ANNCR: the end", styles: [{ start: 8, end: 11, bold: true }] });
    expect(after.blocks[1]).toBe(typed.blocks[1]);
  });

  it("shows up to 60 characters each side, cut at a space", () => {
    const text = `${"word ".repeat(20)}Teh${" more".repeat(20)}`;
    const at = text.indexOf("Teh");
    const { before, word, after } = missContext(text, at, at + 3);
    expect(word).toBe("Teh");
    expect(before.startsWith("…word ")).toBe(true);
    expect(before.length).toBeLessThanOrEqual(61);
    expect(after.endsWith(" more…")).toBe(true);
    expect(missContext("a Teh b", 2, 5)).toEqual({ before: "a ", word: "Teh", after: " b" });
  });
});

describe("the worker speller", () => {
  /** A port answered by the real engine, asynchronously as a worker would. */
  function enginePort(log: SpellRequest[] = []): SpellPort {
    const port: SpellPort = {
      onmessage: null,
      postMessage(request) {
        log.push(request);
        queueMicrotask(() => port.onmessage?.({ data: answerRequest(engine, request) }));
      },
    };
    return port;
  }

  it("accepts unanswered words, asks once per frame in one batch, and tells listeners", async () => {
    const log: SpellRequest[] = [];
    const frames: (() => void)[] = [];
    const s = new WorkerSpeller(enginePort(log), (run) => frames.push(run));
    let heard = 0;
    s.subscribe(() => heard++);
    expect(s.correct("teh")).toBe(true);
    expect(s.correct("the")).toBe(true);
    expect(s.correct("teh")).toBe(true);
    expect(frames).toHaveLength(1);
    frames[0]();
    await new Promise((r) => setTimeout(r, 0));
    expect(log).toEqual([{ id: 1, kind: "correct", words: ["teh", "the"] }]);
    expect([s.correct("teh"), s.correct("the"), heard]).toEqual([false, true, 1]);
  });

  it("prepares words for the dialog and suggests through the worker", async () => {
    const s = new WorkerSpeller(enginePort(), () => undefined);
    await s.prepare(["recieve", "receive"]);
    expect([s.correct("recieve"), s.correct("receive")]).toEqual([false, true]);
    expect(await s.suggest("recieve")).toContain("receive");
    expect(await s.suggest("q".repeat(25))).toEqual([]);
  });

  it("loads once per page and forgets a failed load", async () => {
    resetSpellerForTests();
    let starts = 0;
    const failing = () => {
      starts++;
      const w = { onmessage: null as SpellPort["onmessage"], postMessage() {}, terminate() {} };
      queueMicrotask(() => w.onmessage?.({ data: { kind: "failed", message: "no dictionary" } as SpellReply }));
      return w;
    };
    await expect(loadSpeller(failing)).rejects.toThrow("no dictionary");
    const working = () => {
      starts++;
      const w = { ...enginePort(), terminate() {} };
      queueMicrotask(() => w.onmessage?.({ data: { kind: "ready" } }));
      return w;
    };
    const [a, b] = await Promise.all([loadSpeller(working), loadSpeller(working)]);
    expect(a).toBe(b);
    expect(starts).toBe(2);
    resetSpellerForTests();
  });
});

// Debian's own checker with the same files, as an outside reference for the engine's verdicts.
describe.skipIf(!existsSync("/usr/bin/hunspell"))("against hunspell", () => {
  // Its command line splits words at apostrophes (the affix file's word characters are digits
  // only), so only words without one are compared.
  it("agrees on every word of a script", () => {
    const text = readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8") + sampleScript;
    const words = [...new Set(wordsOf(text).map((w) => w.word))].filter((w) => !/['\u2019]/.test(w));
    expect(words.length).toBeGreaterThan(300);
    const hunspellMisses = new Set(
      execFileSync("hunspell", ["-d", `${dictionaryDir}index`, "-l"], { input: words.join("\n"), encoding: "utf8" })
        .split("\n")
        .filter((w) => w !== ""),
    );
    const differ = words.filter((w) => engine.correct(w) === hunspellMisses.has(w));
    expect(differ).toEqual([]);
  });
});
