// The daily production report of one shoot day.
import { formatEighths } from "../../model";
import { reportTimeFields, takeStatusLabels } from "../enumerations";
import { dayReport, daySummary } from "../onSet";
import type { Production, Schedule } from "../production";
import type { SceneSummary } from "../sceneSummary";
import { gray, Layout, letter, PdfWriter, titleOf } from "./layout";

export interface DailyReportPdfInput {
  production: Production;
  scenes: readonly SceneSummary[];
  schedule: Schedule;
  dayId: string;
  projectTitle?: string;
}

const muted = gray(0.45);
const mss = (seconds: number) => `${Math.floor(seconds / 60)}:${String(Math.round(seconds) % 60).padStart(2, "0")}`;

export async function dailyReportPdf(input: DailyReportPdfInput): Promise<Uint8Array> {
  const { production, scenes, schedule, dayId } = input;
  const title = titleOf(input.projectTitle);
  const day = schedule.days.find((d) => d.id === dayId);
  const label = day?.label ?? "Day";
  const w = await PdfWriter.create(`${title} production report, ${label}`);
  const l = new Layout(w, letter, 40);
  const m = l.margin;
  l.newPage();
  const s = daySummary(production, scenes, schedule, dayId);
  const report = dayReport(production, dayId);
  l.y += 16;
  l.draw(w.fit(title, l.textWidth, 16, true), m, l.y, { size: 16, bold: true });
  l.y += 16;
  l.draw(w.fit(`Daily production report · ${label} of ${s.toDate.totalDays}${day?.date ? ` · ${day.date}` : ""}`, l.textWidth, 10), m, l.y, { size: 10, color: muted });
  l.y += 8;

  l.section("The day");
  const colWidth = l.textWidth / 4;
  reportTimeFields.forEach((f, i) => {
    const col = i % 4;
    if (col === 0 && i > 0) l.y += 28;
    l.ensure(28);
    const x = m + col * colWidth;
    l.draw(w.fit(f.label.toUpperCase(), colWidth - 6, 7, true), x, l.y + 7, { size: 7, bold: true, color: muted });
    l.draw(w.fit(report[f.key]?.trim() || "-", colWidth - 6, 11, true), x, l.y + 20, { size: 11, bold: true });
  });
  l.y += 30;
  if (s.hours !== undefined) {
    l.draw(`Shooting hours (less lunch): ${s.hours.toFixed(1)}`, m, l.y + 9, { size: 9 });
    l.y += 14;
  }

  l.section("Scenes");
  const index = new Map<string, number>();
  scenes.forEach((x, i) => index.has(x.id) || index.set(x.id, i));
  const numbers = (ids: readonly string[]) =>
    ids.length === 0
      ? "None"
      : ids
          .map((id) => {
            const i = index.get(id);
            return i === undefined ? "?" : (scenes[i].number ?? String(i + 1));
          })
          .join(", ");
  const lines: [string, readonly string[], boolean][] = [
    ["Scheduled", s.scheduled, true],
    ["Completed", s.completed, true],
    ["Part done", s.partial, true],
    ["Picked up from other days", s.added, s.added.length > 0],
    ["Not shot, to reschedule", s.missed, s.missed.length > 0],
  ];
  for (const [name, ids, shown] of lines) if (shown) l.paragraph(`${name}: ${numbers(ids)}`, m, l.textWidth, { size: 9 }, 12);

  l.section("Totals");
  const t = s.toDate;
  const table: [string, string, string][] = [
    ["", "Today", "To date"],
    ["Pages", `${formatEighths(s.eighthsShot)} of ${formatEighths(s.scheduledEighths)}`, `${formatEighths(t.eighthsDone)} of ${formatEighths(t.totalEighths)}`],
    ["Scenes", `${s.completed.length} of ${s.scheduled.length}`, `${t.scenesDone} of ${t.totalScenes}`],
    ["Setups", String(s.setups), ""],
    ["Takes (circled)", `${s.takes} (${s.circled})`, ""],
    ["Days", `${t.days} of ${t.totalDays}`, ""],
  ];
  table.forEach((row, k) => {
    l.ensure(12);
    const style = { size: 9, bold: k === 0, color: k === 0 ? muted : undefined };
    row.forEach((cell, c) => l.draw(w.fit(cell, 156, 9, style.bold), [40, 200, 360][c], l.y + 9, style));
    l.y += 12;
  });
  const d = t.aheadEighths;
  l.ensure(14);
  l.y += 2;
  l.draw(d === 0 ? "On schedule." : `${formatEighths(Math.abs(d))} pages ${d > 0 ? "ahead of" : "behind"} the stripboard.`, m, l.y + 9, { size: 9, bold: true });
  l.y += 14;

  const notes: [string, string | undefined][] = [
    ["Weather", report.weather],
    ["Delays", report.delays],
    ["Accidents and injuries", report.safety],
    ["Equipment", report.equipment],
    ["Notes", report.notes],
  ];
  if (notes.some(([, v]) => v && v.trim() !== "")) {
    l.section("Notes");
    for (const [name, text] of notes) {
      if (!text || text.trim() === "") continue;
      l.ensure(24);
      l.draw(name.toUpperCase(), m, l.y + 8, { size: 8, bold: true, color: muted });
      l.y += 12;
      l.paragraph(text, m, l.textWidth, { size: 9 }, 12);
      l.y += 4;
    }
  }

  const takes = (production.takes ?? []).filter((x) => x.dayId === dayId);
  if (takes.length > 0) {
    l.section("Takes");
    const header = () => {
      for (const [h, x] of [["SLATE", 40], ["TK", 90], ["CAM", 124], ["TIME", 154], ["LEN", 192], ["MARK", 228], ["NOTE", 276]] as const)
        l.draw(h, x, l.y + 7, { size: 7, bold: true, color: muted });
      l.y += 11;
    };
    header();
    for (const take of takes) {
      const note = take.note ? w.cell(take.note, l.right - 276, 8) : [];
      const rows = Math.max(1, note.length);
      l.ensure(rows * 11);
      const y = l.y + 8;
      // Each cell keeps to its column, a few points short of the next one.
      l.draw(w.fit(take.slate, 90 - 40 - 4, 8, true), 40, y, { size: 8, bold: true });
      l.draw(w.fit(String(take.take), 124 - 90 - 4, 8), 90, y, { size: 8 });
      l.draw(w.fit(take.camera ?? "", 154 - 124 - 4, 8), 124, y, { size: 8 });
      l.draw(w.fit(take.time ?? "", 192 - 154 - 4, 8), 154, y, { size: 8 });
      l.draw(w.fit(take.seconds !== undefined ? mss(take.seconds) : "", 228 - 192 - 4, 8), 192, y, { size: 8 });
      if (take.circled) l.draw("Circled", 228, y, { size: 8, bold: true });
      else if (take.status && take.status !== "good") l.draw(w.fit(takeStatusLabels[take.status], 276 - 228 - 4, 8), 228, y, { size: 8 });
      note.forEach((line, k) => l.draw(line, 276, y + k * 11, { size: 8, color: muted }));
      l.y += rows * 11;
    }
  }
  return w.save();
}
