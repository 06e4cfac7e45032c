import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument, paginate, type Block, type BlockType, type FormatId, type ScriptDocument } from "../model";
import { sampleDocument } from "../app/sampleScript";
import { checkRules } from "./checkRules";
import {
  applyCurrentFix,
  applyFix,
  autoFixIssues,
  autoFixableCount,
  makeIssue,
  runChecks,
  severityOrder,
  type CheckRule,
  type Issue,
} from "./checks";
import { makeAvRow, makeSpotDocument } from "./spotTiming";

type Row = [BlockType, string] | [BlockType, string, Partial<Block>];

function script(rows: Row[], format: FormatId = "feature"): ScriptDocument {
  return makeDocument(
    format,
    rows.map(([type, text, extra], i) => makeBlock(type, text, { id: `b${i}`, ...extra })),
  );
}

const only = (doc: ScriptDocument, ruleId: string): Issue[] => runChecks(doc).filter((i) => i.ruleId === ruleId);

/** The text of block `id` after the finding's fix with `label`. */
function fixedText(doc: ScriptDocument, issue: Issue, label?: string): string | undefined {
  const fix = label === undefined ? issue.fixes[0] : issue.fixes.find((f) => f.label === label)!;
  const after = applyFix(doc, fix);
  return after.blocks.find((b) => b.id === issue.blockId)?.text;
}

describe("checkRules", () => {
  it("holds the 26 rules in order, each with a one-sentence description", () => {
    expect(checkRules.map((r) => r.id)).toEqual([
      "screen/scene-heading-prefix", "screen/scene-heading-time", "screen/empty-scene", "screen/location-consistency",
      "screen/extension-format", "screen/character-without-dialogue", "screen/orphan-dialogue",
      "screen/parenthetical-format", "screen/dual-dialogue", "screen/character-consistency",
      "screen/character-introduction", "screen/transition-format", "screen/transition-overuse", "screen/action-length",
      "style/we-see", "style/camera-directions", "style/repeated-word", "style/whitespace", "style/adverbs",
      "style/wryly-overuse", "tv/act-structure", "format/length", "prose/unbalanced-quotes", "av/runtime",
      "av/empty-column", "av/audio-labels",
    ]);
    for (const r of checkRules) expect(r.description).toMatch(/\.$/);
  });
});

describe("scene headings", () => {
  const cases: [string, string | null, string, string[]][] = [
    // text, message (null: no finding), fixed text by the first fix, fix labels
    ["int kitchen - day", 'Use the standard prefix "INT.".', "INT. kitchen - day", ['Change to "INT. KITCHEN - DAY"']],
    ["Ext. yard - night", null, "", []],
    ["INT/EXT CAR - DAY", 'Use the standard prefix "INT./EXT.".', "INT./EXT. CAR - DAY", ['Change to "INT./EXT. CAR - DAY"']],
    ["int./ext. car - day", null, "", []],
    ["EXT/INT. CAR - DAY", 'Use the standard prefix "EXT./INT.".', "EXT./INT. CAR - DAY", ['Change to "EXT./INT. CAR - DAY"']],
    ["i/e van - day", 'Use the standard prefix "I/E.".', "I/E. van - day", ['Change to "I/E. VAN - DAY"']],
    ["INTERIOR HOUSE - DAY", 'Use the standard prefix "INT.".', "INT. HOUSE - DAY", ['Change to "INT. HOUSE - DAY"']],
    ["INT.HOUSE - DAY", 'Use the standard prefix "INT.".', "INT. HOUSE - DAY", ['Change to "INT. HOUSE - DAY"']],
    ["establishing tower - dawn", 'Use the standard prefix "EST.".', "EST. tower - dawn", ['Change to "EST. TOWER - DAWN"']],
    // the variant's word must end: INTERVIEW is not INT
    ["INTERVIEW ROOM - DAY", "Scene heading needs INT. or EXT. so production knows where it shoots.", "INT. INTERVIEW ROOM - DAY", ["Add INT.", "Add EXT."]],
    ["EXTRA'S TENT - DAY", "Scene heading needs INT. or EXT. so production knows where it shoots.", "INT. EXTRA'S TENT - DAY", ["Add INT.", "Add EXT."]],
  ];
  it.each(cases)("prefix of %j", (text, message, fixed, labels) => {
    const doc = script([["scene_heading", text], ["action", "Go."]]);
    const found = only(doc, "screen/scene-heading-prefix");
    if (message === null) return expect(found).toEqual([]);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatchObject({ severity: "error", message, blockId: "b0" });
    expect(found[0].fixes.map((f) => f.label)).toEqual(labels);
    expect(fixedText(doc, found[0])).toBe(fixed);
  });

  const times: [string, string | null, string[]][] = [
    ["INT. HOUSE - DAY", null, []],
    ["INT. HOUSE - MOMENTS LATER", null, []],
    ["INT. HOUSE - DAY (1985)", null, []],
    ["INT. HOUSE - DAYBREAK", "Add a time of day (DAY, NIGHT, CONTINUOUS...). The schedule groups scenes by it.", ["INT. HOUSE - DAYBREAK - DAY", "INT. HOUSE - DAYBREAK - NIGHT"]],
    ["INT. HOUSE", "Add a time of day (DAY, NIGHT, CONTINUOUS...). The schedule groups scenes by it.", ["INT. HOUSE - DAY", "INT. HOUSE - NIGHT"]],
    ["INT. HOUSE--DAY", 'Separate the time of day with " - ".', ["INT. HOUSE - DAY"]],
    ["int. house \u2014 night", 'Separate the time of day with " - ".', ["int. house - night"]],
    ["INT. HOUSE \u2013 DAY", 'Separate the time of day with " - ".', ["INT. HOUSE - DAY"]],
    ["INT. HOUSE -DAY", 'Separate the time of day with " - ".', ["INT. HOUSE - DAY"]],
    ["INT. HOUSE- DAY", 'Separate the time of day with " - ".', ["INT. HOUSE - DAY"]],
  ];
  it.each(times)("time of %j", (text, message, fixedTexts) => {
    const doc = script([["scene_heading", text], ["action", "Go."]]);
    const found = only(doc, "screen/scene-heading-time");
    if (message === null) return expect(found).toEqual([]);
    // the separator finding stands alone: no missing-time finding with it
    expect(found.map((f) => f.message)).toEqual([message]);
    expect(found[0].fixes.map((f) => fixedText(doc, found[0], f.label))).toEqual(fixedTexts);
  });

  it("finds empty scenes across notes, but not an omitted one", () => {
    const doc = script([
      ["scene_heading", "INT. A - DAY"],
      ["note", "fill in"],
      ["scene_heading", "INT. B - DAY", { omitted: true }],
      ["scene_heading", "INT. C - DAY"],
      ["transition", "CUT TO:"],
      ["scene_heading", "INT. D - DAY"],
      ["action", "Go."],
      ["scene_heading", "INT. E - DAY"],
      ["synopsis", "the end"],
    ]);
    expect(only(doc, "screen/empty-scene").map((i) => i.blockId)).toEqual(["b0", "b3", "b7"]);
  });

  it("groups locations and points at the rarer spellings", () => {
    const doc = script([
      ["scene_heading", "INT. JOE'S BAR - DAY"],
      ["scene_heading", "EXT. JOES BAR - NIGHT"],
      ["scene_heading", "INT. JOE'S BAR - NIGHT"],
      ["scene_heading", "int. joe's  bar - day"],
    ]);
    const found = only(doc, "screen/location-consistency");
    expect(found.map((i) => [i.blockId, i.message])).toEqual([
      ["b1", '"JOES BAR" looks like "JOE\'S BAR" spelled differently.'],
      ["b3", '"JOE\'S  BAR" looks like "JOE\'S BAR" spelled differently.'],
    ]);
    expect(found[0].fixes[0].label).toBe('Use "JOE\'S BAR"');
    expect(fixedText(doc, found[0])).toBe("EXT. JOE'S BAR - NIGHT");
    expect(fixedText(doc, found[1])).toBe("INT. JOE'S BAR - DAY");
  });

  it("on a tie takes the spelling met first", () => {
    const doc = script([
      ["scene_heading", "INT. DINER - DAY"],
      ["scene_heading", "INT. D.I.N.E.R. - DAY"],
    ]);
    expect(only(doc, "screen/location-consistency").map((i) => i.blockId)).toEqual(["b1"]);
  });
});

describe("speech", () => {
  const extensions: [string, string | null][] = [
    ["V.O.", null],
    ["vo", "V.O."],
    ["voice  over", "V.O."],
    ["os", "O.S."],
    ["O.C", "O.C."],
    ["cont.", "CONT'D"],
    ["V.O.)(cont'd", "V.O.) (CONT'D"],
    ["o.s. )  ( contd", "O.S.) (CONT'D"],
    ["on phone", "ON PHONE"],
    ["whispering", "WHISPERING"],
  ];
  it.each(extensions)("extension %j", (extension, standard) => {
    const doc = script([["character", "ANA", { extension }], ["dialogue", "Hi."]]);
    const found = only(doc, "screen/extension-format");
    if (standard === null) return expect(found).toEqual([]);
    expect(found[0].message).toBe(`Write the extension as (${standard}).`);
    expect(found[0].fixes[0]).toEqual({
      label: `Change to (${standard})`,
      edits: [{ kind: "update", blockId: "b0", changes: { extension: standard } }],
    });
  });

  it("finds cues without dialogue and dialogue without cues, reading across notes", () => {
    const doc = script([
      ["character", "ANA"],
      ["note", "check this line"],
      ["parenthetical", "(beat)"],
      ["dialogue", "Hi."],
      ["character", "BO"],
      ["action", "He leaves."],
      ["dialogue", "Bye."],
      ["parenthetical", "(softly)"],
      ["character", "CY"],
      ["parenthetical", "(late)"],
    ]);
    expect(only(doc, "screen/character-without-dialogue").map((i) => i.blockId)).toEqual(["b4", "b8"]);
    const orphans = only(doc, "screen/orphan-dialogue");
    expect(orphans.map((i) => [i.blockId, i.message])).toEqual([["b6", "This dialogue has no character cue above it."]]);
    expect(orphans[0].fixes[0]).toEqual({ label: "Make it action", edits: [{ kind: "update", blockId: "b6", changes: { type: "action" } }] });
  });

  const parens: [string, string[]][] = [
    ["(softly)", []],
    ["softly", ["Write it as (softly)."]],
    ["( softly. )", ["Write it as (softly)."]],
    ["(to Ana, a.m.)", []],
    ["(wait..)", []],
    ["(Softly)", ["Parentheticals usually start lowercase: (softly)."]],
    ["(Ana's idea)", []],
    ["(Ana, quietly)", []],
    ["(Turning. Slowly.)", ["Write it as (Turning. Slowly).", "Parentheticals usually start lowercase: (turning. Slowly)."]],
    ["(she picks up the phone and dials again)", ["Long parentheticals read as action. Consider moving this into an action line."]],
  ];
  it.each(parens)("parenthetical %j", (text, messages) => {
    const doc = script([["character", "ANA"], ["parenthetical", text], ["dialogue", "Hi."]]);
    const found = only(doc, "screen/parenthetical-format");
    expect(found.map((i) => i.message)).toEqual(messages);
    for (const i of found) {
      const [severity, review] = i.message.startsWith("Write") ? ["warning", false] : ["suggestion", i.message.startsWith("Paren")];
      expect([i.severity, i.fixes[0].review === true]).toEqual([severity, review]);
    }
  });

  it("finds dual dialogue without a speech before it", () => {
    const doc = script([
      ["character", "ANA", { dual: true }],
      ["dialogue", "Hi."],
      ["note", "overlap"],
      ["character", "BO", { dual: true }],
      ["dialogue", "Hi."],
    ]);
    const found = only(doc, "screen/dual-dialogue");
    expect(found.map((i) => i.blockId)).toEqual(["b0"]);
    expect(found[0].fixes[0].edits).toEqual([{ kind: "update", blockId: "b0", changes: { dual: false } }]);
  });

  it("absorbs cue names by frequency, first use breaking ties", () => {
    const cue = (name: string): Row[] => [["character", name], ["dialogue", "Hi."]];
    const doc = script([
      ...cue("MARKUS"), ...cue("MARCUS"), ...cue("MARCUS"), ...cue("Mar-cus"), ...cue("BOB"), ...cue("BOBS"), ...cue("ANNA"), ...cue("ANA"),
    ]);
    const found = only(doc, "screen/character-consistency");
    expect(found.map((i) => [i.blockId, i.severity, i.message])).toEqual([
      ["b0", "suggestion", '"MARKUS" may be a misspelling of "MARCUS".'],
      ["b6", "warning", '"MAR-CUS" may be a misspelling of "MARCUS".'],
    ]);
    expect(found[0].fixes[0]).toMatchObject({ label: "Rename to MARCUS", review: true });
  });

  it("asks for the first introduction in capitals, and offers to capitalise it", () => {
    const doc = script([
      ["action", "Marcus waits. marcus again. Lena too, LENA."],
      ["character", "MARCUS"],
      ["dialogue", "Hi."],
      ["character", "LENA"],
      ["dialogue", "Hi."],
      ["character", "RADIO", { extension: "V.O." }],
      ["dialogue", "News."],
      ["character", "JO"],
      ["dialogue", "Hi."],
      ["action", "JO sits."],
    ]);
    const found = only(doc, "screen/character-introduction");
    expect(found.map((i) => [i.blockId, i.message])).toEqual([
      ["b1", "MARCUS speaks before being introduced in CAPS in the action."],
      ["b7", "JO speaks before being introduced in CAPS in the action."],
    ]);
    expect(found[0].fixes[0].label).toBe("Capitalize MARCUS in the intro");
    expect(applyFix(doc, found[0].fixes[0]).blocks[0].text).toBe("MARCUS waits. marcus again. Lena too, LENA.");
    expect(found[1].fixes).toEqual([]);
  });
});

describe("transitions and action", () => {
  const transitions: [string, FormatId, string | null, string | null][] = [
    ["CUT TO:", "feature", null, null],
    ["fade out.", "feature", null, null],
    ["THE END", "feature", null, null],
    ["cut to", "feature", "Transitions end with a colon.", "Change to CUT TO:"],
    ["FADE OUT", "feature", "This transition ends with a period.", "Change to FADE OUT."],
    ["fade to black", "feature", "This transition ends with a period.", "Change to FADE TO BLACK."],
    ["SLOWLY", "feature", '"SLOWLY" is not a standard transition.', "Make it action"],
    ["MUSIC: STING", "feature", '"MUSIC: STING" is not a standard transition.', "Make it action"],
    ["MUSIC: STING", "audio-drama", null, null],
    ["STING", "audio-drama", '"STING" is not a standard transition.', "Make it action"],
  ];
  it.each(transitions)("transition %j in %s", (text, format, message, label) => {
    const doc = script([["transition", text]], format);
    const found = only(doc, "screen/transition-format");
    if (message === null) return expect(found).toEqual([]);
    expect(found.map((i) => [i.message, i.fixes[0].label])).toEqual([[message, label]]);
  });

  it("counts CUT TO: against headings", () => {
    const rows: Row[] = [];
    for (let i = 0; i < 5; i++) rows.push(["scene_heading", `INT. ROOM ${i} - DAY`], ["action", "Go."], ["transition", i < 3 ? "cut to:" : "DISSOLVE TO:"]);
    const doc = script(rows);
    const found = only(doc, "screen/transition-overuse");
    expect(found.map((i) => [i.blockId, i.message])).toEqual([
      [undefined, "CUT TO: appears before 3 of 5 scenes. Modern scripts save transitions for emphasis."],
    ]);
    const after = applyFix(doc, found[0].fixes[0]);
    expect(after.blocks.filter((b) => b.type === "transition").map((b) => b.text)).toEqual(["DISSOLVE TO:", "DISSOLVE TO:"]);
    expect(only(script(rows.slice(0, 12)), "screen/transition-overuse")).toEqual([]);
  });

  it("splits a long action block at half its sentences, keeping styles", () => {
    const sentence = "The rain keeps falling on the roof of the old barn. ";
    const text = sentence.repeat(5).trimEnd();
    const doc = script([["action", text, { styles: [{ start: 4, end: 8, bold: true }, { start: 160, end: 164, italic: true }] }]]);
    const [issue] = only(doc, "screen/action-length");
    expect(issue.message).toBe("This action block runs 5 lines. Break it up so it reads fast.");
    const after = applyFix(doc, issue.fixes[0]);
    expect(after.blocks.map((b) => b.text)).toEqual([sentence.repeat(3).trim(), sentence.repeat(2).trim()]);
    expect(after.blocks[0].styles).toEqual([{ start: 4, end: 8, bold: true }]);
    expect(after.blocks[1]).toMatchObject({ type: "action", styles: [{ start: 4, end: 8, italic: true }] });
    expect(only(script([["action", "Short."]]), "screen/action-length")).toEqual([]);
    expect(only(script([["action", "word ".repeat(70)]]), "screen/action-length")[0].fixes).toEqual([]);
  });

  it("cuts 'we see' and capitalises what follows", () => {
    const doc = script([["action", "Night. we  see the house. WE HEAR nothing."], ["action", "Wessee."]]);
    const found = only(doc, "style/we-see");
    expect(found.map((i) => [i.message, i.fixes[0].label])).toEqual([['Cut "we  see" and show it directly.', 'Remove "we  see"']]);
    expect(fixedText(doc, found[0])).toBe("Night. The house. WE HEAR nothing.");
  });

  it("finds camera directions, but not in multi-camera scripts", () => {
    const rows: Row[] = [["action", "Close on her hands."], ["action", "A dolly grip. POVERTY."], ["action", "Her POV."]];
    expect(only(script(rows), "style/camera-directions").map((i) => i.message)).toEqual([
      '"Close on" is a camera direction. Fine in a shooting script; trim it in a spec.',
      '"dolly" is a camera direction. Fine in a shooting script; trim it in a spec.',
      '"POV" is a camera direction. Fine in a shooting script; trim it in a spec.',
    ]);
    expect(only(script(rows, "tv-multi-cam"), "style/camera-directions")).toEqual([]);
  });
});

describe("style", () => {
  const repeats: [BlockType, string, string | null, string][] = [
    ["action", "She opens the the door.", "the", "She opens the door."],
    ["action", "The\nthe end.", "The", "The end."],
    ["action", "It had had enough. No no.", null, ""],
    ["action", "Knock knock. Go go go.", "Go", "Knock knock. Go go."],
    ["dialogue", "No, the the", null, ""],
    ["action", "the, the", null, ""],
  ];
  it.each(repeats)("repeated word in %s %j", (type, text, word, fixed) => {
    const doc = script([[type, text]]);
    const found = only(doc, "style/repeated-word");
    if (word === null) return expect(found).toEqual([]);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatchObject({ severity: "warning", message: `"${word}" is repeated.` });
    expect(found[0].fixes[0]).toMatchObject({ label: `Remove the extra "${word}"`, review: true });
    expect(fixedText(doc, found[0])).toBe(fixed);
  });

  it("cleans up spacing line by line", () => {
    const doc = script([["action", " Two  spaces\t\there. \nNext\t"], ["page_break", " "], ["action", "Fine."]]);
    const found = only(doc, "style/whitespace");
    expect(found.map((i) => i.blockId)).toEqual(["b0"]);
    expect(fixedText(doc, found[0])).toBe("Two spaces here.\nNext");
  });

  it("counts -ly adverbs but not the common look-alikes", () => {
    const doc = script([
      ["action", "He slowly, quietly and carefully opens it."],
      ["action", "Only Emily, really early, reads daily. Sadly."],
    ]);
    expect(only(doc, "style/adverbs").map((i) => i.message)).toEqual(["3 adverbs (slowly, quietly, carefully). Stronger verbs read faster."]);
  });

  it("counts parentheticals against speeches", () => {
    const rows: Row[] = [];
    for (let i = 0; i < 10; i++) rows.push(["character", "ANA"], ...(i < 4 ? [["parenthetical", "(beat)"] as Row] : []), ["dialogue", "Hi."]);
    expect(only(script(rows), "style/wryly-overuse").map((i) => i.message)).toEqual([
      "4 parentheticals across 10 speeches. Let the dialogue carry the tone where you can.",
    ]);
    const fewer = rows.filter((r, i) => !(r[0] === "parenthetical" && i < 3));
    expect(only(script(fewer), "style/wryly-overuse")).toEqual([]);
  });

  it("asks television scripts for act breaks, on their first block", () => {
    const rows: Row[] = [["scene_heading", "INT. ROOM - DAY"], ["action", "Go."]];
    expect(runChecks(script(rows)).some((i) => i.ruleId === "tv/act-structure")).toBe(false);
    const tv = script(rows, "tv-single-cam");
    const [issue] = only(tv, "tv/act-structure");
    expect(issue.blockId).toBe("b0");
    const after = applyFix(tv, issue.fixes[0]);
    expect(after.blocks[0]).toMatchObject({ type: "act_break", text: "ACT ONE" });
    expect(only(after, "tv/act-structure")).toEqual([]);
  });
});

describe("length", () => {
  function pages(n: number): ScriptDocument {
    const rows: Row[] = [];
    for (let i = 0; i < n; i++) rows.push(["scene_heading", `INT. ROOM ${i} - DAY`], ["action", "Go."], ["page_break", ""]);
    return script(rows.slice(0, -1));
  }
  it("flags a long feature with its count and range, never a short one", () => {
    expect(only(pages(60), "format/length")).toEqual([]);
    const long = pages(130);
    expect(paginate(long).pages).toHaveLength(130);
    expect(only(long, "format/length").map((i) => i.message)).toEqual([
      "130 pages. A feature screenplay usually runs 85 to 125.",
    ]);
  });

  it("counts a novel's words with thousands separators", () => {
    const novel = makeDocument("novel", [
      ...Array.from({ length: 1_300 }, () => makeBlock("paragraph", "A  word\n".repeat(50))),
      makeBlock("note", "not counted"),
    ]);
    expect(only(novel, "format/length").map((i) => i.message)).toEqual([
      "130,000 words. A novel manuscript usually runs 50,000 to 120,000.",
    ]);
  });

  it("paginates only when a rule asks", () => {
    const given = paginate(pages(2));
    const spy = { calls: 0 };
    const probe: CheckRule = {
      id: "probe/pages",
      appliesTo: "all",
      severity: "suggestion",
      description: "Probe.",
      check(ctx) {
        spy.calls++;
        return ctx.pagination() === ctx.pagination() && ctx.pagination() === given ? [] : [makeIssue(this, null, "other")];
      },
    };
    expect(runChecks(pages(2), { rules: [probe], pagination: given })).toEqual([]);
    expect(spy.calls).toBe(1);
  });

  it("finds unbalanced quotes in prose", () => {
    const doc = makeDocument("novel", [
      makeBlock("paragraph", 'She said "go."', { id: "p0" }),
      makeBlock("paragraph", 'She said "go.', { id: "p1" }),
      makeBlock("paragraph", "\u201CGo,\u201D she said, \u201Cnow.", { id: "p2" }),
    ]);
    expect(only(doc, "prose/unbalanced-quotes").map((i) => i.blockId)).toEqual(["p1", "p2"]);
  });
});

describe("commercials", () => {
  it("times the spot against its length", () => {
    const words = (n: number) => "word ".repeat(n).trim();
    const long = makeSpotDocument({ length: 30 }, [makeAvRow("Shot", `ANNCR: ${words(70)}`, 30), makeAvRow("Logo", "", 4)]);
    // 70 spoken words in the first row; its set seconds hold: 34 s in all
    const over = only(long, "av/runtime");
    expect(over.map((i) => [i.severity, i.message])).toEqual([
      ["warning", "Runs about :34 for a :30 spot (70 spoken words). Cut roughly 10 words or shorten shots."],
    ]);
    const short = makeSpotDocument({ length: 30 }, [makeAvRow("Shot", "", 20)]);
    expect(only(short, "av/runtime").map((i) => [i.severity, i.message])).toEqual([
      ["suggestion", "Runs about :20, leaving 10 seconds open in a :30 spot."],
    ]);
    expect(only(makeSpotDocument({ length: 30 }, [makeAvRow("Shot", "", 26)]), "av/runtime")).toEqual([]);
  });

  it("finds empty columns", () => {
    const doc = makeSpotDocument({ length: 30 }, [makeAvRow("", "SFX: rain", 28), makeAvRow("Wide", ""), makeAvRow("Close", "", 2)]);
    const found = only(doc, "av/empty-column");
    expect(found.map((i) => [i.severity, i.message])).toEqual([
      ["warning", "This audio has no picture. Describe what we see in the VIDEO column."],
      ["suggestion", "Silent shot: set how long it holds so the timing is right."],
    ]);
    expect(applyFix(doc, found[1].fixes[0]).blocks[1].seconds).toBe(2);
  });

  it("fixes audio labels and moves on-screen text, leaving look-alikes alone", () => {
    const row = makeAvRow("Beach.", ["sfx : waves", "Music:STING", "Announcer: Buy now.", "SFX: gulls", "  super: 50% OFF", "Superb value, says the ANNCR (V.O.).", "Title music swells.", "Voices: crowd"].join("\n"), 10);
    const doc = makeSpotDocument({ length: 10 }, [row]);
    const found = only(doc, "av/audio-labels");
    expect(found.map((i) => [i.severity, i.fixes[0].label])).toEqual([
      ["warning", "Move to VIDEO"],
      ["suggestion", "Fix labels"],
    ]);
    const labelled = applyFix(doc, found[1].fixes[0]).blocks[0];
    expect(labelled.audio!.split("\n").slice(0, 4)).toEqual(["SFX: waves", "MUSIC: STING", "ANNCR (V.O.): Buy now.", "SFX: gulls"]);
    const moved = applyFix(doc, found[0].fixes[0]).blocks[0];
    expect(moved.text).toBe("Beach.\nsuper: 50% OFF");
    expect(moved.audio).not.toContain("super:");
    expect(moved.audio).toContain("Superb value");
  });
});

describe("runChecks", () => {
  it("sorts by block, whole-script findings first, then severity, ties in rule order", () => {
    const rule = (id: string, found: (r: CheckRule) => Issue[]): CheckRule => ({
      id, appliesTo: "all", severity: "warning", description: "Test.", check() { return found(this); },
    });
    const doc = script([["action", "a"], ["action", "b"]]);
    const [a, b] = doc.blocks;
    const rules = [
      rule("t/one", (r) => [makeIssue(r, b, "1b"), makeIssue(r, a, "1a", [], "suggestion")]),
      rule("t/two", (r) => [makeIssue(r, a, "2a"), makeIssue(r, null, "2-"), makeIssue(r, { ...a, id: "gone" }, "2gone", [], "error")]),
      rule("t/three", (r) => [makeIssue(r, a, "3a", [], "error"), makeIssue(r, a, "3a-w")]),
    ];
    expect(runChecks(doc, { rules }).map((i) => i.message)).toEqual(["2-", "2gone", "3a", "2a", "3a-w", "1a", "1b"]);
    expect(runChecks(doc, { rules, skip: ["t/two"] }).map((i) => i.message)).toEqual(["3a", "3a-w", "1a", "1b"]);
    expect(severityOrder).toEqual({ error: 0, warning: 1, suggestion: 2 });
  });

  it("skips the format's disabled rules and rules of other kinds", () => {
    const stage = script([["scene_heading", "THE KITCHEN"], ["action", "Go."]], "stage-play");
    expect(runChecks(stage).map((i) => i.ruleId)).not.toContain("screen/scene-heading-prefix");
    const novel = makeDocument("novel", [makeBlock("paragraph", "the the end")]);
    expect(runChecks(novel).map((i) => i.ruleId)).toEqual(["style/repeated-word"]);
  });
});

describe("the sample script", () => {
  it("shows each of the slips it was written with", () => {
    const doc = sampleDocument();
    const found = runChecks(doc);
    const summary = found.map((i) => `${i.ruleId} ${i.severity}: ${i.message}`);
    expect(summary).toEqual([
      'screen/scene-heading-prefix error: Use the standard prefix "INT.".',
      'screen/scene-heading-time warning: Separate the time of day with " - ".',
      'style/we-see suggestion: Cut "We see" and show it directly.',
      "screen/character-introduction suggestion: MARCUS speaks before being introduced in CAPS in the action.",
      "screen/parenthetical-format warning: Write it as (Not looking up).",
      "screen/parenthetical-format suggestion: Parentheticals usually start lowercase: (not looking up).",
      'screen/character-consistency suggestion: "MARKUS" may be a misspelling of "MARCUS".',
      "screen/character-introduction suggestion: MARKUS speaks before being introduced in CAPS in the action.",
      "screen/extension-format warning: Write the extension as (O.S.).",
    ]);
    expect(autoFixableCount(found)).toBe(4);
  });

  it("auto-fixes the safe slips only", () => {
    const doc = sampleDocument();
    const { doc: after, fixed } = autoFixIssues(doc);
    expect(fixed.map((i) => i.ruleId)).toEqual([
      "screen/scene-heading-prefix",
      "screen/scene-heading-time",
      "screen/parenthetical-format",
      "screen/extension-format",
    ]);
    const heading = after.blocks.find((b) => b.id === fixed[0].blockId)!;
    expect(heading.text).toBe("INT. pickup truck - continuous");
    expect(after.blocks.map((b) => b.text)).toContain("MARKUS");
    expect(after.blocks.map((b) => b.text)).toContain("(Not looking up)");
    expect(runChecks(after).filter((i) => i.severity !== "suggestion")).toEqual([]);
    expect(doc.blocks.find((b) => b.id === heading.id)!.text).toBe("int pickup truck -- continuous");
  });
});

describe("autoFixIssues", () => {
  it("makes cues without dialogue action but leaves a one-letter variant alone", () => {
    const rows: Row[] = [];
    for (let i = 0; i < 10; i++) rows.push(["character", "MARCUS"], ["dialogue", "Hi."]);
    rows.push(["character", "MARKUS"], ["dialogue", "Hi."], ["character", "LENA"], ["action", "She goes."]);
    const { doc, fixed } = autoFixIssues(script(rows));
    expect(fixed.map((i) => i.ruleId)).toEqual(["screen/character-without-dialogue"]);
    expect(doc.blocks.find((b) => b.text === "LENA")!.type).toBe("action");
    expect(doc.blocks.find((b) => b.text === "MARKUS")!.type).toBe("character");
  });

  it("stops at its maximum", () => {
    const rows: Row[] = [];
    for (let i = 0; i < 600; i++) rows.push(["character", "ANA", { extension: "vo" }], ["dialogue", "Hi."]);
    const doc = script(rows);
    const { doc: after, fixed } = autoFixIssues(doc);
    expect(fixed).toHaveLength(500);
    expect(after.blocks.filter((b) => b.extension === "V.O.")).toHaveLength(500);
    expect(autoFixIssues(doc, 3).fixed).toHaveLength(3);
  });

  it("does not apply a fix twice to the same rule and block", () => {
    const loop: CheckRule = {
      id: "t/loop", appliesTo: "all", severity: "error", description: "Never resolves.",
      check(ctx) {
        const b = ctx.doc.blocks[0];
        return [makeIssue(this, b, "again", [{ label: "Append", edits: [{ kind: "update", blockId: b.id, changes: { text: b.text + "!" } }] }])];
      },
    };
    const { doc, fixed } = autoFixIssues(script([["action", "Go."]]), 500, [loop]);
    expect(fixed).toHaveLength(1);
    expect(doc.blocks[0].text).toBe("Go.!");
  });

  it("turns nothing the audio drama template writes into action", () => {
    const doc = script([["scene_heading", "THE KITCHEN"], ["transition", "MUSIC: STING"], ["action", "Rain."]], "audio-drama");
    expect(autoFixIssues(doc).doc).toBe(doc);
  });
});

describe("fixes on the newest document", () => {
  it("finds the same fix again, and applies nothing when the finding is gone", () => {
    const old = script([["scene_heading", "int kitchen - day"], ["action", "Go."]]);
    const [issue] = only(old, "screen/scene-heading-prefix");
    const typed = applyFix(old, { label: "", edits: [{ kind: "update", blockId: "b0", changes: { text: "int kitchen - night" } }] });
    // the label names the old text: that fix is gone on the newest copy
    expect(applyCurrentFix(typed, issue, issue.fixes[0])).toBe(typed);
    const deleted = applyFix(old, { label: "", edits: [{ kind: "delete", blockId: "b0" }] });
    expect(applyCurrentFix(deleted, issue, issue.fixes[0])).toBe(deleted);
    const elsewhere = applyFix(old, { label: "", edits: [{ kind: "update", blockId: "b1", changes: { text: "Go now." } }] });
    const fixed = applyCurrentFix(elsewhere, issue, issue.fixes[0]);
    expect(fixed.blocks.map((b) => b.text)).toEqual(["INT. kitchen - day", "Go now."]);
  });

  it("keeps bold and italic on their letters through set-text fixes", () => {
    const doc = script([["scene_heading", "kitchen - day", { styles: [{ start: 10, end: 13, italic: true }] }], ["action", "Go."]]);
    const [issue] = only(doc, "screen/scene-heading-prefix");
    const after = applyFix(doc, issue.fixes[0]).blocks[0];
    expect(after.text).toBe("INT. kitchen - day");
    expect(after.styles).toEqual([{ start: 15, end: 18, italic: true }]);
  });
});
