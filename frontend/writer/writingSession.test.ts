import { describe, expect, it } from "vitest";
import { applyEdits, makeBlock, makeDocument } from "../model";
import { blockSnapshot, changedScenes, checkIn, nextSound, readResumePoint, sprintScenesLine, sprintWordsLine, welcomeBackDue } from "./writingSession";

describe("changedScenes", () => {
  const blocks = [
    makeBlock("action", "Before any scene."),
    makeBlock("scene_heading", "INT. KITCHEN - DAY"),
    makeBlock("action", "Tea."),
    makeBlock("scene_heading", "  "),
    makeBlock("action", "Dark."),
    makeBlock("scene_heading", "EXT. GARDEN - NIGHT"),
    makeBlock("av_row", "Wide.", { audio: "Birds." }),
  ];
  const doc = makeDocument("feature", blocks);
  const snap = blockSnapshot(doc);
  it("names each scene with a new or changed block once, in order, ignoring blocks before the first heading", () => {
    expect(changedScenes(snap, doc)).toEqual([]);
    const edited = applyEdits(doc, [
      { kind: "update", blockId: blocks[0].id, changes: { text: "Changed." } },
      { kind: "update", blockId: blocks[6].id, changes: { audio: "Owls." } },
      { kind: "update", blockId: blocks[4].id, changes: { text: "Darker." } },
      { kind: "insert", afterId: blocks[2].id, block: makeBlock("action", "More tea.") },
    ]);
    expect(changedScenes(snap, edited)).toEqual(["INT. KITCHEN - DAY", "Untitled scene", "EXT. GARDEN - NIGHT"]);
  });
});

describe("the sprint's summary", () => {
  it.each([
    [0, 25, "0 words in 25 minutes. Thinking time counts too."],
    [1, 15, "1 word in 15 minutes. Every line counts."],
    [300, 25, "300 words in 25 minutes. That's a good stretch."],
  ])("%i words in %i minutes", (words, minutes, want) => expect(sprintWordsLine(words, minutes)).toBe(want));
  it.each([
    [[], null],
    [["INT. HALL - DAY."], "You worked in INT. HALL - DAY."],
    [["A", "B?"], "You worked in 2 scenes: A, B."],
    [["A", "B", "C", "D", "E", "F!"], "You worked in 6 scenes: A, B, C, D and 2 more."],
  ])("scenes %j", (scenes, want) => expect(sprintScenesLine(scenes)).toBe(want));
  it("cycles the sounds back to off after the fireplace", () => {
    expect(["off", "rain", "brown", "ocean", "fire"].map((s) => nextSound(s as never))).toEqual(["rain", "brown", "ocean", "fire", "off"]);
  });
});

describe("the resume point", () => {
  it.each([
    ['{"docId":1,"blockId":"b","note":"","at":1}', null],
    ['{"docId":"d","blockId":"b","note":"","at":null}', null],
    ["not json", null],
    ['{"docId":"d","blockId":"b","note":"hi","at":5}', { docId: "d", blockId: "b", note: "hi", at: 5 }],
  ])("%s loads as %j", (text, want) => expect(readResumePoint(text)).toEqual(want));
  it("cuts a long note to 2,000 characters", () => {
    expect(readResumePoint(JSON.stringify({ docId: "d", blockId: "b", note: "x".repeat(3_000), at: 1 }))!.note).toHaveLength(2_000);
  });
});

describe("check-ins", () => {
  const on = { enabled: true, sprinting: false };
  /** Minutes of writing seen one a minute from t = 0; returns when the check-in came due. */
  function sit(plan: { minutes: number; at: number }[], opts = on): number[] {
    let tracker: ReturnType<typeof checkIn>["tracker"] | null = null;
    const due: number[] = [];
    for (const { minutes, at } of plan) {
      const r = checkIn(tracker, minutes, at, opts);
      tracker = r.tracker;
      if (r.due) due.push(minutes);
    }
    return due;
  }
  const steady = (from: number, count: number, t0 = 0) => Array.from({ length: count }, (_, i) => ({ minutes: from + i, at: t0 + i * 60_000 }));
  it("comes due once an hour over two hours", () => {
    expect(sit(steady(0, 121))).toEqual([60, 120]);
  });
  it("starts the hour anew after a 20-minute pause, and stays quiet when off or in a sprint", () => {
    expect(sit([...steady(0, 40), ...steady(40, 50, 60 * 60_000)])).toEqual([]);
    expect(sit([...steady(0, 40), ...steady(40, 61, 60 * 60_000)])).toEqual([100]);
    expect(sit(steady(0, 121), { enabled: false, sprinting: false })).toEqual([]);
    expect(sit(steady(0, 121), { enabled: true, sprinting: true })).toEqual([]);
  });
  it("shows welcome-back after 10 minutes, not at 5, nor during the tour", () => {
    const point = { docId: "d", blockId: "b", note: "", at: 0 };
    expect(welcomeBackDue(point, 5 * 60_000, false)).toBe(false);
    expect(welcomeBackDue(point, 11 * 60_000, false)).toBe(true);
    expect(welcomeBackDue(point, 11 * 60_000, true)).toBe(false);
    expect(welcomeBackDue(null, 11 * 60_000, false)).toBe(false);
  });
});
