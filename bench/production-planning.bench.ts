// Planning at full size: suggestions, the budget, every CSV writer and every PDF writer.
import { readFileSync } from "node:fs";
import { bench, describe } from "vitest";
import { paginate } from "../frontend/model";
import { parseFountain } from "../frontend/formats/fountain";
import { emptyBudget, type Budget } from "../frontend/production/budget";
import { budgetCsv, budgetTotals, costReportCsv, draftBudgetLines, weeklyCostReport } from "../frontend/production/budgetMath";
import { chartOfAccounts } from "../frontend/production/chartOfAccounts";
import { breakdownSheetsCsv, dailyTotalsCsv, elementsCsv, oneLinerCsv, safetyReportCsv } from "../frontend/production/csv";
import { auditionsCsv, festivalsCsv, gearCsv } from "../frontend/production/office";
import { takeLogCsv } from "../frontend/production/onSet";
import { adrCsv, cueSheetCsv, draftCredits } from "../frontend/production/post";
import type { Production } from "../frontend/production/production";
import { listScenes } from "../frontend/production/scenes";
import { scheduleDays } from "../frontend/production/stripboard";
import { suggestTags } from "../frontend/production/suggestions";
import {
  breakdownSheetsPdf,
  callSheetPdf,
  creditsPdf,
  cueSheetPdf,
  dailyReportPdf,
  dealMemoPdf,
  elementDetailPdf,
} from "../frontend/production/pdf";
import { benchProduction, benchScenes } from "./production-fixtures";
import { medianAsyncMs, medianMs, report } from "./model-median";

// Suggestions over the 117-page feature with 500 known names.
const feature = parseFountain(readFileSync(new URL("../testdata/feature.fountain", import.meta.url), "utf8"));
const featureScenes = listScenes(feature, paginate(feature));
const words = [...new Set(feature.blocks.filter((b) => b.type === "action").flatMap((b) => b.text.toLowerCase().match(/\p{L}{4,}/gu) ?? []))];
const known: Production = {
  ...benchProduction(),
  tags: [],
  elements: Array.from({ length: 500 }, (_, i) => ({
    id: `el_${i}`,
    category: "props",
    name: i < words.length ? words[i] : `Thing ${i}`,
    ...(i % 5 === 0 ? { aliases: [`${words[(i * 7) % words.length]} ${i}`] } : {}),
  })),
};
report(
  `suggestTags, ${featureScenes.length} scenes, 500 known names (${suggestTags(feature, featureScenes, known).length} suggestions)`,
  medianMs(() => suggestTags(feature, featureScenes, known), 15),
  50,
);

// The budget: a draft from the production, then the totals of 2,000 lines on all 45 accounts.
const production = benchProduction();
const scenes = benchScenes(300);
const schedule = production.schedules[0];
const lines = Array.from({ length: 2000 }, (_, i) => ({
  id: `bl_${i}`,
  account: chartOfAccounts[i % chartOfAccounts.length].code,
  description: `Line ${i}`,
  quantity: 1 + (i % 7) / 4,
  units: "days" as const,
  rate: 12_345 + i,
  ...(i % 3 === 0 ? { multiplier: 1.5, fringePct: 18.5 } : {}),
}));
const budget: Budget = {
  ...emptyBudget(),
  bondPct: 2.5,
  lines,
  credits: [{ id: "c", name: "Rebate", amount: 100_000 }],
  expenses: Array.from({ length: 400 }, (_, i) => ({
    id: `ex_${i}`, kind: "receipt" as const, date: `2025-04-${String(1 + (i % 28)).padStart(2, "0")}`, account: lines[i].account,
    vendor: "V", description: "Spend", amount: 1000 + i, paid: i % 2 === 0,
  })),
};
report(
  `draftBudgetLines of the production, then budgetTotals of ${lines.length} lines on ${chartOfAccounts.length} accounts`,
  medianMs(() => {
    draftBudgetLines(scenes, production, schedule);
    budgetTotals(budget);
  }, 30),
  20,
);

// Every CSV writer with takes, ADR, cues, gear, festivals, auditions and the 2,000-line budget.
const full: Production = {
  ...production,
  adr: Array.from({ length: 300 }, (_, i) => ({ id: `adr_${i}`, number: `PAR ${101 + i}`, character: `PART ${i % 60}`, line: "Say it again.", reason: "noise" as const, status: "to_record" as const })),
  gear: Array.from({ length: 200 }, (_, i) => ({ id: `gr_${i}`, department: "grip" as const, name: `Item ${i}`, qty: 2, status: "needed" as const, dayRate: 5000, days: 3 })),
  festivals: Array.from({ length: 100 }, (_, i) => ({ id: `fs_${i}`, festival: `Festival ${i}`, status: "planned" as const, fee: 4500, deadline: "2025-09-01" })),
  candidates: Array.from({ length: 300 }, (_, i) => ({ id: `cand_${i}`, role: `PART ${i % 60}`, name: `Actor ${i}`, status: "audition" as const, audition: `2025-03-${String(1 + (i % 28)).padStart(2, "0")}T10:00` })),
  musicCues: Array.from({ length: 200 }, (_, i) => ({ id: `mc_${i}`, number: `${1 + (i % 9)}M${i}`, title: `Cue ${i}`, timeIn: `01:${String(i % 60).padStart(2, "0")}:00:00`, timeOut: `01:${String(i % 60).padStart(2, "0")}:30:00`, use: "BI" as const })),
};
const csvWriters = (): number =>
  [
    elementsCsv(full, scenes),
    breakdownSheetsCsv(full, scenes),
    oneLinerCsv(full, scenes, schedule),
    dailyTotalsCsv(full, scenes, schedule),
    safetyReportCsv(full, scenes),
    auditionsCsv(full.candidates!),
    takeLogCsv(full, scenes, schedule),
    budgetCsv(budget),
    costReportCsv(weeklyCostReport(budget, "2025-04-16")),
    gearCsv(full.gear!),
    festivalsCsv(full.festivals!),
    adrCsv(full.adr!),
    cueSheetCsv(full.musicCues),
  ].reduce((n, t) => n + t.length, 0);
report(`all 13 CSV writers (${(csvWriters() / 1024).toFixed(0)} KiB)`, medianMs(csvWriters, 15), 100);

// Every PDF writer for the production.
const busiest = scheduleDays(schedule, scenes).days.reduce((a, b) => (b.sceneIds.length > a.sceneIds.length ? b : a));
const sheet = { ...full.callSheets.find((c) => c.dayId === busiest.day.id)!, sceneIds: busiest.sceneIds };
const credits = draftCredits(full, [...new Set(scenes.flatMap((s) => s.speaking))]);
const manyCredits = [...credits, { id: "cs_x", heading: "Thanks", entries: Array.from({ length: 200 - credits.reduce((n, b) => n + b.entries.length, 0), }, (_, i) => ({ role: "", names: [`Friend ${i}`] })) }];
const pdfs: [string, () => Promise<Uint8Array>][] = [
  ["callSheetPdf, the busiest day", () => callSheetPdf({ sheet, day: busiest.day, totalDays: schedule.days.length, scenes, data: full, projectTitle: "Bench" })],
  ["breakdownSheetsPdf, every scene", () => breakdownSheetsPdf({ scenes, production: full, projectTitle: "Bench" })],
  ["elementDetailPdf, every element", () => elementDetailPdf({ scenes, production: full, projectTitle: "Bench" })],
  ["dealMemoPdf", () => dealMemoPdf({ contact: full.contacts[0], deal: { contactId: full.contacts[0].id, rate: 100_000, unit: "week", kitFee: 5000, notes: "Terms. ".repeat(300) }, projectTitle: "Bench", shootDates: schedule.days.map((d) => d.date!) })],
  ["dailyReportPdf, the busiest day", () => dailyReportPdf({ production: full, scenes, schedule, dayId: busiest.day.id, projectTitle: "Bench" })],
  ["cueSheetPdf, 200 cues", () => cueSheetPdf({ cues: full.musicCues, projectTitle: "Bench" })],
  ["creditsPdf, 200 credits", () => creditsPdf({ sections: manyCredits, projectTitle: "Bench" })],
];
for (const [label, write] of pdfs) report(label, await medianAsyncMs(write, 5), 500);

describe("planning at full size", () => {
  bench("suggestTags over the feature with 500 known names", () => {
    suggestTags(feature, featureScenes, known);
  });
  bench("budgetTotals of 2,000 lines", () => {
    budgetTotals(budget);
  });
  bench("all 13 CSV writers", () => {
    csvWriters();
  });
});
