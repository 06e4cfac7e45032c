import { afterEach, describe, expect, it } from "vitest";
import {
  countVersion,
  drawPrompt,
  freshCounter,
  goalProgress,
  goalText,
  localDateKey,
  monthCells,
  readWritingLog,
  writeWritingLog,
  type CounterState,
  type WritingLog,
} from "./writingLog";

const minute = 60_000;
const t0 = Date.UTC(2026, 2, 2, 10, 0, 0);

/** Versions counted in turn from a fresh counter. */
function run(versions: { words: number; at: number; doc?: string; typed?: boolean }[]): WritingLog {
  let state: CounterState = freshCounter;
  let log: WritingLog = {};
  for (const v of versions) ({ state, log } = countVersion(state, log, { docId: v.doc ?? "d", words: v.words, now: v.at, typed: v.typed ?? true }));
  return log;
}

const zone = process.env.TZ;
afterEach(() => {
  process.env.TZ = zone;
});

describe("counting the writer's words", () => {
  it("adds words and distinct minutes; opening never counts", () => {
    const log = run([
      { words: 100, at: t0 },
      { words: 105, at: t0 + 1_000 },
      { words: 110, at: t0 + 20_000 },
      { words: 112, at: t0 + minute },
      { words: 90, at: t0 + 3 * minute },
    ]);
    expect(log).toEqual({ [localDateKey(t0)]: { words: 12, minutes: 3 } });
  });

  it.each([
    [400, 400, 1],
    [500, 0, 1],
  ])("a paste of %i words adds %i words and %i minute", (pasted, words, minutes) => {
    expect(Object.values(run([{ words: 10, at: t0 }, { words: 10 + pasted, at: t0 + 5_000 }]))).toEqual([{ words, minutes }]);
  });

  it("only moves the baseline for another project, a co-writer's update, undo or an import", () => {
    const log = run([
      { words: 100, at: t0 },
      { words: 5_000, at: t0 + 1_000, doc: "other" },
      { words: 5_010, at: t0 + 2_000, doc: "other", typed: false },
      { words: 5_020, at: t0 + 3_000, doc: "other" },
    ]);
    expect(Object.values(log)).toEqual([{ words: 10, minutes: 1 }]);
  });

  it.each(["UTC", "America/New_York", "Asia/Kolkata", "Pacific/Auckland"])("splits a night's writing at local midnight in %s", (tz) => {
    process.env.TZ = tz;
    const d = new Date(2026, 5, 10, 23, 59, 30).getTime();
    const log = run([{ words: 0, at: d - minute }, { words: 10, at: d }, { words: 25, at: d + minute }]);
    expect(log).toEqual({ "2026-06-10": { words: 10, minutes: 1 }, "2026-06-11": { words: 15, minutes: 1 } });
  });
});

describe("the stored log", () => {
  it("keeps only well-formed days and the latest 120", () => {
    expect(readWritingLog('{"2026-01-01":{"words":3,"minutes":1},"x":{"words":1,"minutes":1},"2026-01-02":{"words":"3","minutes":1}}')).toEqual({
      "2026-01-01": { words: 3, minutes: 1 },
    });
    expect(readWritingLog("nope")).toEqual({});
    expect(readWritingLog("[1]")).toEqual({});
    const log: Record<string, { words: number; minutes: number }> = {};
    for (let i = 0; i < 121; i++) log[localDateKey(Date.UTC(2026, 0, 1, 12) + i * 86_400_000)] = { words: i, minutes: 1 };
    const kept = Object.keys(readWritingLog(writeWritingLog(log)));
    expect(kept).toHaveLength(120);
    expect(kept).not.toContain(localDateKey(Date.UTC(2026, 0, 1, 12)));
  });
});

describe("goals, prompts and the calendar", () => {
  const today = (words: number, minutes = 0) => ({ words, minutes });
  it.each([
    [null, today(90), 0, "90 words today"],
    [{ unit: "pages", amount: 2 } as const, today(360), 1, "about 2.0 of 2 pages"],
    [{ unit: "pages", amount: 2 } as const, today(90), 0.25, "about 0.5 of 2 pages"],
    [{ unit: "words", amount: 500 } as const, today(250), 0.5, "250 of 500 words"],
    [{ unit: "minutes", amount: 30 } as const, today(0, 45), 1, "45 of 30 minutes"],
  ])("goal %j with %j", (goal, day, progress, text) => {
    expect(goalProgress(goal, day)).toBeCloseTo(progress, 6);
    expect(goalText(goal, day)).toBe(text);
  });
  it("draws a different prompt each time and names someone, or your lead", () => {
    const seq = [0, 0, 0, 0.1];
    const random = () => seq.shift() ?? 0.5;
    const first = drawPrompt([], null, random);
    expect(first).toBe("What does your lead want in this scene, right now, in one sentence?");
    expect(drawPrompt(["LENA"], "What does LENA want in this scene, right now, in one sentence?", random)).not.toContain("want in this scene");
  });
  it("starts a month on Monday: a month beginning on Sunday has six empty cells", () => {
    const march = monthCells(2026, 2); // 1 March 2026 is a Sunday.
    expect(march.slice(0, 7)).toEqual([null, null, null, null, null, null, 1]);
    expect(march.length % 7).toBe(0);
    expect(monthCells(2026, 5)[0]).toBe(1); // 1 June 2026 is a Monday.
  });
});
