// The production screens' downloads, one row each: the file name made from the project title and the
// row's detail, how it is cleaned, and the media type.

export const fallbackFileName = "Framewick Studio";

// Runs of path and control characters, each one space.
const unsafeRun = /[\\/:*?"<>|\u0000-\u001f]+/g;

/**
 * A name with no character a file system refuses: every run of them becomes one space, the result is
 * trimmed and cut to `maxLength`, and an empty result becomes "Framewick Studio" when `fallback` is set.
 * With `extension`, the name is cleaned with it but cut before it, so a long name keeps its extension.
 */
export function safeFileName(text: string, maxLength: number, fallback: boolean, extension = ""): string {
  const whole = (text + extension).replace(unsafeRun, " ").trim();
  const cleanExtension = extension.replace(unsafeRun, " ");
  if (extension && whole.endsWith(cleanExtension) && whole.length > maxLength) {
    const stem = whole.slice(0, whole.length - cleanExtension.length).slice(0, maxLength - cleanExtension.length).trimEnd();
    return stem ? stem + cleanExtension : fallback ? fallbackFileName + cleanExtension : cleanExtension.trim();
  }
  const cut = whole.slice(0, maxLength);
  return cut || (fallback ? fallbackFileName : "");
}

export type DownloadKind =
  | "callSheet"
  | "sides"
  | "breakdownSheet"
  | "breakdownSheets"
  | "elementDetail"
  | "elementReport"
  | "breakdownSummary"
  | "safetyReport"
  | "oneLiner"
  | "dailyTotals"
  | "gear"
  | "festivals"
  | "productionReport"
  | "takeLog"
  | "auditions"
  | "adrList"
  | "captions"
  | "creditsText"
  | "creditsPdf"
  | "markers"
  | "locators"
  | "cueSheetCsv"
  | "cueSheetPdf"
  | "dealMemo"
  | "costReport"
  | "budget";

interface DownloadRow {
  readonly type: string;
  /** The name before its extension, from the (perhaps already cleaned) title and the detail. */
  readonly name: (title: string, detail: string) => string;
  readonly extension: string;
  /** The title cleaned alone first, cut at this length, with the fallback. */
  readonly titleAlone?: number;
  /**
   * Then the whole name cleaned, cut and given the fallback; `withExtension` cleans the extension with it
   * (and keeps it whole when the name is cut). Without it the name stays as built.
   */
  readonly whole?: { readonly cut: number; readonly fallback: boolean; readonly withExtension: boolean };
}

const pdf = "application/pdf";
const csv = "text/csv";
const text = "text/plain";
const apart = (cut: number, fallback: boolean) => ({ cut, fallback, withExtension: false });
const together = (cut: number, fallback: boolean) => ({ cut, fallback, withExtension: true });
/** " <department>" in lower case, or nothing when none is chosen. */
const department = (detail: string) => (detail ? ` ${detail.toLowerCase()}` : "");

export const downloadRows: Readonly<Record<DownloadKind, DownloadRow>> = {
  callSheet: { type: pdf, name: (t, day) => `${t} - ${day}`, extension: ".pdf", whole: apart(120, true) },
  sides: { type: pdf, name: (t, day) => `${t} - Sides - ${day}`, extension: ".pdf", whole: apart(120, true) },
  breakdownSheet: { type: pdf, name: (t, scene) => `${t} breakdown sc ${scene}`, extension: ".pdf", whole: apart(120, true) },
  breakdownSheets: { type: pdf, name: (t) => `${t} breakdown sheets`, extension: ".pdf", whole: apart(120, true) },
  elementDetail: { type: pdf, name: (t, d) => `${t}${department(d)} element detail`, extension: ".pdf", whole: apart(120, true) },
  elementReport: { type: csv, name: (t, d) => `${t} ${d ? d.toLowerCase() : "elements"}`, extension: ".csv", whole: together(120, false) },
  breakdownSummary: { type: csv, name: (t, d) => `${t}${department(d)} breakdown summary`, extension: ".csv", whole: together(120, false) },
  safetyReport: { type: csv, name: (t) => `${t} safety report`, extension: ".csv", whole: together(120, false) },
  oneLiner: { type: csv, name: (t) => `${t} one-liner`, extension: ".csv", whole: together(120, false) },
  dailyTotals: { type: csv, name: (t) => `${t} daily totals`, extension: ".csv", whole: together(120, false) },
  gear: { type: csv, name: (t) => `${t} - Gear`, extension: ".csv", whole: together(100, true) },
  festivals: { type: csv, name: (t) => `${t} - Festivals`, extension: ".csv", whole: together(100, true) },
  productionReport: { type: pdf, name: (t, day) => `${t} - Production report - ${day}`, extension: ".pdf", whole: apart(120, true) },
  takeLog: { type: csv, name: (t) => `${t} - Take log`, extension: ".csv", whole: apart(120, false) },
  auditions: { type: csv, name: (t) => `${t} - Auditions`, extension: ".csv", whole: apart(120, false) },
  adrList: { type: csv, name: (t) => `${t} - ADR list`, extension: ".csv", whole: together(120, true) },
  captions: { type: "application/x-subrip", name: (t) => `${t} - captions`, extension: ".srt", whole: together(120, true) },
  creditsText: { type: text, name: (t) => `${t} - Credits`, extension: ".txt", whole: together(120, true) },
  creditsPdf: { type: pdf, name: (t) => `${t} - Credits`, extension: ".pdf", whole: apart(120, true) },
  markers: { type: text, name: (t) => `${t} - markers`, extension: ".edl", titleAlone: 80 },
  locators: { type: text, name: (t) => `${t} - locators`, extension: ".txt", titleAlone: 80 },
  cueSheetCsv: { type: csv, name: (t) => `${t} - Music cue sheet`, extension: ".csv", titleAlone: 80 },
  cueSheetPdf: { type: pdf, name: (t) => `${t} - Music cue sheet`, extension: ".pdf", titleAlone: 80, whole: apart(120, true) },
  dealMemo: { type: pdf, name: (t, who) => `${t} - Deal memo - ${who}`, extension: ".pdf", whole: apart(120, true) },
  costReport: { type: csv, name: (t, week) => `${t} - Cost report ${week}`, extension: ".csv", titleAlone: 80 },
  budget: { type: csv, name: (t) => `${t} - Budget`, extension: ".csv", titleAlone: 80 },
};

/**
 * The file name of a download: `detail` is the row's variable part (the day label, the scene number, the
 * chosen department's label, the contact, the report's week), empty where the row has none.
 */
export function downloadName(kind: DownloadKind, title: string, detail = ""): string {
  const row = downloadRows[kind];
  const name = row.name(row.titleAlone === undefined ? title : safeFileName(title, row.titleAlone, true), detail);
  const whole = row.whole;
  if (whole === undefined) return name + row.extension;
  return whole.withExtension
    ? safeFileName(name, whole.cut, whole.fallback, row.extension)
    : safeFileName(name, whole.cut, whole.fallback) + row.extension;
}
