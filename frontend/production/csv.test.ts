import { describe, expect, it } from "vitest";
import { addTag, updateSceneBreakdown, updateTag, upsertElement } from "./breakdown";
import {
  breakdownSheetsCsv,
  csvText,
  dailyTotalsCsv,
  elementsCsv,
  guardCsvCell,
  oneLinerCsv,
  quoteCsvCell,
  readCsv,
  safetyReportCsv,
} from "./csv";
import { expectGolden, pythonCsv } from "./csvGolden";
import { emptyProduction, type Production, type Schedule } from "./production";
import { setSceneFlag } from "./suggestions";
import { scene } from "./testFixtures";

const hostile = ["=SUM(A1)", "+1", "-5.00", "@cmd", "\tTAB", "a\rb", "x\r=HYPERLINK(1)", "two\nlines", 'say "hi", ok', "plain", "", "Zoë 😀"];

describe("quoting rules", () => {
  it.each<[string, string, string]>([
    ["=SUM(A1)", `"'=SUM(A1)"`, "'=SUM(A1)"],
    ["@x", `"'@x"`, "'@x"],
    ["-5.00", `"'-5.00"`, "'-5.00"],
    ["\tx", `"'\tx"`, "'\tx"],
    ['a,"b"', `"a,""b"""`, `"a,""b"""`],
    ["a\rb", `"a\rb"`, `"a\rb"`],
    ["plain", "plain", "plain"],
  ])("%j", (cell, a, b) => {
    expect(quoteCsvCell(cell)).toBe(a);
    expect(guardCsvCell(cell)).toBe(b);
  });

  it.each(["A", "B"] as const)("rule %s reads back cell for cell in Python and in readCsv", async (rule) => {
    const rows = [hostile, hostile.slice().reverse(), [3.5, -2, null, undefined].map((v) => v as never)];
    const text = csvText(rows, rule);
    const want = rows.map((r) =>
      r.map((v) => {
        const s = v === null || v === undefined ? "" : String(v);
        return /^[=+\-@\t\r]/.test(s) ? `'${s}` : s;
      }),
    );
    expect(await pythonCsv(text)).toEqual(want);
    expect(readCsv(text)).toEqual(want);
    expect(text.endsWith("\r\n")).toBe(true);
  });

  it.each([
    ["\uFEFFa,b\nc", [["a", "b"], ["c"]]],
    ["a\rb\r\nc\n", [["a"], ["b"], ["c"]]],
    ['ab"c,d\n', [['ab"c', "d"]]],
    ['"a""b""c",x', [['a"b"c', "x"]]],
    [",\n,", [["", ""], ["", ""]]],
  ])("readCsv agrees with Python on %j", async (text, want) => {
    expect(readCsv(text)).toEqual(want);
    expect(await pythonCsv(text)).toEqual(want);
  });
});

function fixture(): { production: Production; scenes: ReturnType<typeof scene>[]; schedule: Schedule } {
  const scenes = [
    scene("s1", { number: "1", eighths: 12, speaking: ["ANNA", "BOB"] }),
    scene("s2", { heading: "EXT. DOCK - NIGHT", setting: "EXT", location: "DOCK", time: "NIGHT", eighths: 3, speaking: ["ANNA"] }),
    scene("s3", { heading: "SOMEWHERE", setting: "UNKNOWN", location: null, time: null, eighths: 8 }),
    scene("s4", { eighths: 5, speaking: ["BOB"] }),
  ];
  let p = emptyProduction();
  p = addTag(p, "s1", "props", "Knife, \"big\"");
  p = addTag(p, "s1", "background", "Dock worker");
  p = addTag(p, "s2", "background", "dock worker");
  p = addTag(p, "s3", "background", "Dock worker");
  p = addTag(p, "s2", "weapons", "=HYPERLINK(\"x\")");
  p = addTag(p, "s2", "cast", "CARL");
  p = { ...p, tags: p.tags.map((t) => (t.sceneId === "s1" && t.category === "background" ? { ...t, quantity: 10 } : t.sceneId === "s2" && t.category === "background" ? { ...t, quantity: 20 } : t)) };
  p = updateTag(p, p.tags[3].id, { quantity: 4 });
  p = upsertElement(p, "props", "Knife, \"big\"", { status: "ready", cost: 12.5, aliases: ["Blade", "Dagger"], notes: "line\none" });
  p = upsertElement(p, "cast", "ANNA", { number: "1" });
  p = updateSceneBreakdown(p, "s1", { synopsis: "-They meet", scriptDay: "D1", timeOfDay: "MORNING" });
  p = updateSceneBreakdown(p, "s4", { notes: "Rigging." });
  p = setSceneFlag(p, "s4", "heights", true);
  const schedule: Schedule = {
    id: "sched_1",
    name: "Board",
    days: [
      { id: "d1", label: "Day 1", date: "2025-05-01" },
      { id: "d2", label: "Day 2", date: "2025-05-02" },
    ],
    strips: [
      { kind: "scene", sceneId: "s1" },
      { kind: "scene", sceneId: "s3" },
      { kind: "day_break", dayId: "d1" },
      { kind: "banner", text: "Company move" },
      { kind: "scene", sceneId: "s2" },
      { kind: "scene", sceneId: "gone" },
      { kind: "day_break", dayId: "d2" },
      { kind: "scene", sceneId: "s4" },
    ],
  };
  return { production: p, scenes, schedule };
}

describe("reports", () => {
  const { production, scenes, schedule } = fixture();

  it("an empty production gives the elements header alone", () => {
    expect(elementsCsv(emptyProduction(), [])).toBe(
      "Category,ID,Element,Scenes,Scene count,Pages,Max quantity,Status,Cost,Vendor,Aliases,Description,Notes\r\n",
    );
  });

  it.each<[string, () => string]>([
    ["elements.csv", () => elementsCsv(production, scenes)],
    ["breakdown-sheets.csv", () => breakdownSheetsCsv(production, scenes)],
    ["breakdown-sheets-props.csv", () => breakdownSheetsCsv(production, scenes, ["props"])],
    ["one-liner.csv", () => oneLinerCsv(production, scenes, schedule)],
    ["one-liner-unscheduled.csv", () => oneLinerCsv(production, scenes)],
    ["daily-totals.csv", () => dailyTotalsCsv(production, scenes, schedule)],
    ["safety.csv", () => safetyReportCsv(production, scenes)],
  ])("%s matches its golden file and reads back in Python", async (name, write) => {
    const text = write();
    expectGolden(name, text);
    expect(await pythonCsv(text)).toEqual(readCsv(text));
  });

  it("keeps the cases that matter", () => {
    const props = readCsv(breakdownSheetsCsv(production, scenes, ["props"]));
    expect(props.slice(1).map((r) => r[0])).toEqual(["1"]);
    const one = readCsv(oneLinerCsv(production, scenes, schedule));
    expect(one).toContainEqual(["End of Day 2 (2025-05-02)", "", "", "", "", "3/8"]);
    expect(one).toContainEqual(["— Company move —"]);
    expect(one.at(-1)![0]).toBe("Not scheduled");
    const totals = readCsv(dailyTotalsCsv(production, scenes, schedule));
    const bg = totals[0].indexOf("Background");
    expect(totals.map((r) => r[bg])).toEqual(["Background", "10", "20", "30"]);
    const safety = readCsv(safetyReportCsv(production, scenes));
    expect(safety.map((r) => r[0])).toEqual(["Scene", "2", "4"]);
  });
});
