import { describe, expect, it } from "vitest";
import { downloadName, downloadRows, safeFileName, type DownloadKind } from "./downloadNames";

const long = "T".repeat(130);

describe("safeFileName", () => {
  it.each([
    // [text, max, fallback, extension, expected]
    ["/:*?" + " - Day 1", 120, true, "", "- Day 1"],
    ["/:*?" + " one-liner.csv", 120, false, "", "one-liner.csv"],
    ["/:*?", 80, true, "", "Framewick Studio"],
    ["/:*?", 80, false, "", ""],
    ["A\u0000\u0001B", 120, true, "", "A B"],
    ['a\\b/c:d*e?f"g<h>i|j', 120, true, "", "a b c d e f g h i j"],
    ["  Night  Shoot  ", 120, true, "", "Night  Shoot"],
    [long + " - Day 1", 120, true, "", long.slice(0, 120)],
    [long, 80, true, "", long.slice(0, 80)],
  ])("%j cut at %i", (text, max, fallback, extension, expected) => {
    expect(safeFileName(text, max, fallback, extension)).toBe(expected);
  });

  it("cuts a name cleaned whole before its extension", () => {
    const name = safeFileName(long + " one-liner", 120, false, ".csv");
    expect(name).toBe("T".repeat(116) + ".csv");
    expect(name).toHaveLength(120);
    expect(safeFileName("Short one-liner", 120, false, ".csv")).toBe("Short one-liner.csv");
    expect(safeFileName("/:*? one-liner", 120, false, ".csv")).toBe("one-liner.csv");
  });
});

// Every download, with the detail its screen passes: [kind, detail, type, for "Low Tide", for "/:*?"].
const table: [DownloadKind, string, string, string, string][] = [
  ["callSheet", "Day 1", "application/pdf", "Low Tide - Day 1.pdf", "- Day 1.pdf"],
  ["sides", "Day 1", "application/pdf", "Low Tide - Sides - Day 1.pdf", "- Sides - Day 1.pdf"],
  ["breakdownSheet", "12", "application/pdf", "Low Tide breakdown sc 12.pdf", "breakdown sc 12.pdf"],
  ["breakdownSheets", "", "application/pdf", "Low Tide breakdown sheets.pdf", "breakdown sheets.pdf"],
  ["elementDetail", "", "application/pdf", "Low Tide element detail.pdf", "element detail.pdf"],
  ["elementDetail", "Props", "application/pdf", "Low Tide props element detail.pdf", "props element detail.pdf"],
  ["elementReport", "", "text/csv", "Low Tide elements.csv", "elements.csv"],
  ["elementReport", "Set Dressing", "text/csv", "Low Tide set dressing.csv", "set dressing.csv"],
  ["breakdownSummary", "", "text/csv", "Low Tide breakdown summary.csv", "breakdown summary.csv"],
  ["breakdownSummary", "Props", "text/csv", "Low Tide props breakdown summary.csv", "props breakdown summary.csv"],
  ["safetyReport", "", "text/csv", "Low Tide safety report.csv", "safety report.csv"],
  ["oneLiner", "", "text/csv", "Low Tide one-liner.csv", "one-liner.csv"],
  ["dailyTotals", "", "text/csv", "Low Tide daily totals.csv", "daily totals.csv"],
  ["gear", "", "text/csv", "Low Tide - Gear.csv", "- Gear.csv"],
  ["festivals", "", "text/csv", "Low Tide - Festivals.csv", "- Festivals.csv"],
  ["productionReport", "Day 1", "application/pdf", "Low Tide - Production report - Day 1.pdf", "- Production report - Day 1.pdf"],
  ["takeLog", "", "text/csv", "Low Tide - Take log.csv", "- Take log.csv"],
  ["auditions", "", "text/csv", "Low Tide - Auditions.csv", "- Auditions.csv"],
  ["adrList", "", "text/csv", "Low Tide - ADR list.csv", "- ADR list.csv"],
  ["captions", "", "application/x-subrip", "Low Tide - captions.srt", "- captions.srt"],
  ["creditsText", "", "text/plain", "Low Tide - Credits.txt", "- Credits.txt"],
  ["creditsPdf", "", "application/pdf", "Low Tide - Credits.pdf", "- Credits.pdf"],
  ["markers", "", "text/plain", "Low Tide - markers.edl", "Framewick Studio - markers.edl"],
  ["locators", "", "text/plain", "Low Tide - locators.txt", "Framewick Studio - locators.txt"],
  ["cueSheetCsv", "", "text/csv", "Low Tide - Music cue sheet.csv", "Framewick Studio - Music cue sheet.csv"],
  ["cueSheetPdf", "", "application/pdf", "Low Tide - Music cue sheet.pdf", "Framewick Studio - Music cue sheet.pdf"],
  ["dealMemo", "Ann Lee", "application/pdf", "Low Tide - Deal memo - Ann Lee.pdf", "- Deal memo - Ann Lee.pdf"],
  ["costReport", "2026-03-02", "text/csv", "Low Tide - Cost report 2026-03-02.csv", "Framewick Studio - Cost report 2026-03-02.csv"],
  ["budget", "", "text/csv", "Low Tide - Budget.csv", "Framewick Studio - Budget.csv"],
];

describe("downloadName", () => {
  it.each(table)("%s (%j) is %s, %j, and %j for a title of only refused characters", (kind, detail, type, plain, refused) => {
    expect(downloadRows[kind].type).toBe(type);
    expect(downloadName(kind, "Low Tide", detail)).toBe(plain);
    expect(downloadName(kind, "/:*?", detail)).toBe(refused);
  });

  it("cuts a long title where each row says", () => {
    const t = (n: number) => "T".repeat(n);
    expect(downloadName("callSheet", long, "Day 1")).toBe(t(120) + ".pdf");
    expect(downloadName("budget", long)).toBe(t(80) + " - Budget.csv");
    expect(downloadName("costReport", long, "2026-03-02")).toBe(t(80) + " - Cost report 2026-03-02.csv");
    expect(downloadName("markers", long)).toBe(t(80) + " - markers.edl");
    expect(downloadName("cueSheetPdf", long)).toBe(t(80) + " - Music cue sheet.pdf");
    expect(downloadName("cueSheetPdf", "/:*?".repeat(40))).toBe("Framewick Studio - Music cue sheet.pdf");
    expect(downloadName("gear", long)).toBe(t(96) + ".csv");
    expect(downloadName("oneLiner", long)).toBe(t(116) + ".csv");
    expect(downloadName("takeLog", long)).toBe(t(120) + ".csv");
    expect(downloadName("dealMemo", long, "Ann Lee")).toBe(t(120) + ".pdf");
  });

  it("cleans a detail's refused characters with the name", () => {
    expect(downloadName("callSheet", "Low Tide", "Day 1/2")).toBe("Low Tide - Day 1 2.pdf");
    expect(downloadName("dealMemo", "Low Tide", "A:B")).toBe("Low Tide - Deal memo - A B.pdf");
  });
});
