import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument, type Block, type BlockType } from "../model";
import {
  buildUtterances,
  castList,
  chooseVoice,
  lineSeconds,
  readTableReadSettings,
  readVoices,
  speakerName,
  spokenForm,
  type VoiceLike,
} from "./tableRead";

const b = (type: BlockType, text: string, extra: Partial<Block> = {}): Block => makeBlock(type, text, extra);

describe("spokenForm", () => {
  it.each([
    ["INT. KITCHEN - NIGHT", "heading", "Interior. Kitchen. Night"],
    ["INT.KITCHEN - NIGHT", "heading", "Interior. Kitchen. Night"],
    ["ext.garden - day", "heading", "Exterior. garden. day"],
    ["INT./EXT.CAR - DAY", "heading", "Interior, exterior. CAR. DAY"],
    ["INT.ÉCOLE - JOUR", "heading", "Interior. École. Jour"],
    ["EXT./INT. CAR -- DAY", "heading", "Exterior, interior. CAR. DAY"],
    ["I/E TRAIN - CONTINUOUS", "heading", "Interior, exterior. Train. Continuous"],
    ["EST. CITY", "heading", "Establishing. City"],
    ["INTERVIEW ROOM", "heading", "Interview Room"],
    ["(quietly)", "parenthetical", "quietly"],
    ["LENA (V.O.) talks", "action", "Lena (voice over) talks"],
    ["a v.o. here", "action", "a v.o. here"],
    ["(cont'd) and (CONTD)", "action", "(continued) and (continued)"],
    ["POV: the SFX, MOS", "action", "point of view: the sound, without sound"],
    ["Wait -- no—stop...", "action", "Wait, no, stop…"],
    ["She *really* _means_ it   now", "action", "She really means it now"],
    ["LENA'S BAG. OK?", "action", "Lena's BAG. OK?"],
    ["  ", "action", ""],
  ] as const)("%j as %s is %j", (text, kind, want) => expect(spokenForm(text, kind)).toBe(want));
});

describe("speakerName", () => {
  it.each([
    ["Lena (V.O.)", "LENA"],
    ["LENA ^", "LENA"],
    ["DR. OKAFOR (O.S.) (CONT'D)", "DR. OKAFOR"],
  ])("%j speaks as %s", (cue, want) => expect(speakerName(cue)).toBe(want));
});

describe("buildUtterances", () => {
  const cue = b("character", "LENA (V.O.)");
  const paren = b("parenthetical", "(softly)");
  const line = b("dialogue", "Hello there.");
  const line2 = b("dialogue", "Still me.");
  const doc = makeDocument("feature", [
    b("scene_heading", "INT. KITCHEN - NIGHT"),
    b("action", "Rain."),
    cue,
    paren,
    line,
    line2,
    b("lyric", "La la."),
    b("action", ""),
    b("lyric", "Hum."),
    b("dialogue", "Nobody's cue."),
    b("action", "Gone.", { omitted: true }),
    b("transition", "CUT TO:"),
  ]);
  it("reads headings, action and dialogue by default, parentheticals and transitions silent", () => {
    expect(buildUtterances(doc).map((u) => [u.speaker, u.kind, u.text])).toEqual([
      ["NARRATOR", "heading", "Interior. Kitchen. Night"],
      ["NARRATOR", "action", "Rain."],
      ["LENA", "dialogue", "Hello there."],
      ["LENA", "dialogue", "Still me."],
      ["LENA", "dialogue", "La la."],
      ["NARRATOR", "action", "Hum."],
      ["NARRATOR", "dialogue", "Nobody's cue."],
    ]);
  });
  it("says parentheticals and transitions when asked, and leaves out headings and action", () => {
    const out = buildUtterances(doc, { headings: false, action: false, parentheticals: true, transitions: true });
    expect(out.map((u) => u.kind)).toEqual(["parenthetical", "dialogue", "dialogue", "dialogue", "dialogue", "transition"]);
  });
  it("starting inside a speech keeps its speaker", () => {
    expect(buildUtterances(doc, {}, line2.id).slice(0, 1).map((u) => [u.speaker, u.text])).toEqual([["LENA", "Still me."]]);
    expect(buildUtterances(doc, {}, "missing")).toEqual([]);
  });
  it("reads a commercial's audio by its label", () => {
    const spot = makeDocument("commercial", [
      b("av_row", "WIDE: a shop.", { audio: "ANNCR (V.O.): Buy now" }),
      b("av_row", "", { audio: "SFX: Door slams" }),
      b("av_row", "", { audio: "sfx: quiet" }),
      b("av_row", "CU: bag.", { audio: " " }),
    ]);
    expect(buildUtterances(spot).map((u) => [u.speaker, u.kind, u.text])).toEqual([
      ["NARRATOR", "action", "Wide: a shop."],
      ["ANNCR", "audio", "Buy now"],
      ["NARRATOR", "audio", "Door slams"],
      ["NARRATOR", "audio", "quiet"],
      ["NARRATOR", "action", "CU: bag."],
    ]);
  });
  it("lists the cast with the narrator first, then by words, then name", () => {
    const u = (speaker: string, text: string) => ({ blockId: "x", speaker, kind: "dialogue" as const, text });
    expect(castList([u("ZED", "a b"), u("NARRATOR", "x"), u("AMY", "a b"), u("BO", "a b c")])).toEqual([
      { name: "NARRATOR", lines: 1, words: 1 },
      { name: "BO", lines: 1, words: 3 },
      { name: "AMY", lines: 1, words: 2 },
      { name: "ZED", lines: 1, words: 2 },
    ]);
  });
});

describe("voices and timing", () => {
  it.each([
    ["Hi there", 1, 1.2],
    ["one two three four five six seven eight nine ten", 1, 10 / 2.6 + 0.4],
    ["one two three four five six seven eight nine ten", 2, 10 / 5.2 + 0.4],
  ])("lineSeconds(%j, %d)", (text, rate, want) => expect(lineSeconds(text, rate)).toBeCloseTo(want, 6));

  const voice = (name: string, lang = "en-US", extra: Partial<VoiceLike> = {}): VoiceLike => ({
    name, lang, voiceURI: "", localService: false, default: false, ...extra,
  });
  const flite = [voice("slt"), voice("kal", "en-US", { default: true }), voice("rms"), voice("awb")];
  it("keeps the web view's voices as on the machine, default first, then by name", () => {
    expect(readVoices(flite, "en-GB", true).map((v) => v.name)).toEqual(["kal", "awb", "rms", "slt"]);
    expect(readVoices(flite, "en-GB")).toEqual([]);
    expect(readVoices([voice("a", "de-DE", { localService: true })], "fr").map((v) => v.name)).toEqual(["a"]);
  });
  it("gives the narrator the first voice and the characters the rest round-robin", () => {
    const voices = readVoices(flite, "en", true);
    const order = castList([
      { blockId: "1", speaker: "NARRATOR", kind: "action", text: "a" },
      { blockId: "2", speaker: "LENA", kind: "dialogue", text: "a b c d" },
      { blockId: "3", speaker: "MARCUS", kind: "dialogue", text: "a b c" },
      { blockId: "4", speaker: "ANN", kind: "dialogue", text: "a b" },
      { blockId: "5", speaker: "BO", kind: "dialogue", text: "a" },
    ]);
    const pick = (s: string, cast = new Map<string, string>(), list = voices) => {
      const c = chooseVoice(s, cast, list, order);
      return c.me ? "me" : (c.voice?.name ?? null);
    };
    expect(["NARRATOR", "LENA", "MARCUS", "ANN", "BO"].map((s) => pick(s))).toEqual(["kal", "awb", "rms", "slt", "awb"]);
    expect(pick("LENA", new Map([["LENA", "me"]]))).toBe("me");
    expect(pick("LENA", new Map([["LENA", "slt"]]))).toBe("slt");
    expect(pick("LENA", new Map(), [])).toBeNull();
    expect(pick("LENA", new Map(), voices.slice(0, 2))).toBe("awb");
  });
  it.each([
    [null, 1],
    ["not json", 1],
    ['{"rate":3}', 1],
    ['{"rate":0.4}', 1],
    ['{"rate":1.5}', 1.5],
    ['{"rate":"1.5"}', 1],
    ["[1]", 1],
  ])("settings %j load with rate %d", (text, rate) => expect(readTableReadSettings(text).rate).toBe(rate));
  it("loads the cast into a map and options over the defaults", () => {
    const s = readTableReadSettings('{"cast":{"LENA":"me","__proto__":"x","BO":3},"options":{"action":false,"parentheticals":"yes"}}');
    expect(s.cast.get("LENA")).toBe("me");
    expect(s.cast.has("BO")).toBe(false);
    expect(s.options).toEqual({ headings: true, action: false, parentheticals: false, transitions: false });
  });
});
