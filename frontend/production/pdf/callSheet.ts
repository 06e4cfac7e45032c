// The call sheet of one shoot day.
import { formatEighths } from "../../model";
import { contactDisplayName, locationDisplayName } from "../displayNames";
import type { CallSheet, Production, ShootDay } from "../production";
import type { SceneSummary } from "../sceneSummary";
import { gray, Layout, letter, PdfWriter, titleOf } from "./layout";
import { rgb } from "pdf-lib";

export interface CallSheetPdfInput {
  sheet: CallSheet;
  day: ShootDay;
  totalDays: number;
  scenes: readonly SceneSummary[];
  data: Production;
  projectTitle?: string;
}

const muted = gray(0.45);
const hospitalRed = rgb(0.6, 0.15, 0.15);

export async function callSheetPdf({ sheet, day, totalDays, scenes, data, projectTitle }: CallSheetPdfInput): Promise<Uint8Array> {
  const title = titleOf(projectTitle);
  const w = await PdfWriter.create(`${title} call sheet, ${day.label}`);
  const l = new Layout(w, letter, 40);
  l.newPage();
  const m = l.margin;

  // Head: the title and the day line give way to the general call at the right.
  const gap = 12;
  l.y += 16;
  const callLabel = "GENERAL CALL";
  l.draw(w.fit(title, l.textWidth - w.width(callLabel, 8, true) - gap, 16, true), m, l.y, { size: 16, bold: true });
  l.draw(callLabel, l.right, l.y - 8, { size: 8, bold: true, color: muted }, "right");
  l.y += 18;
  const dayLine = w.fit(`Call sheet · ${day.label} of ${totalDays}${day.date ? ` · ${day.date}` : ""}`, l.textWidth / 2, 10);
  l.draw(dayLine, m, l.y, { size: 10, color: muted });
  l.draw(w.fit(sheet.generalCall, l.textWidth - w.width(dayLine, 10) - gap, 20, true), l.right, l.y + 2, { size: 20, bold: true }, "right");
  l.y += 14;
  const sky = [
    sheet.weather ? `Weather: ${sheet.weather}` : "",
    sheet.sunrise ? `Sunrise ${sheet.sunrise}` : "",
    sheet.sunset ? `Sunset ${sheet.sunset}` : "",
  ].filter((x) => x !== "");
  if (sky.length > 0) {
    for (const line of w.cell(sky.join("   "), l.textWidth, 9)) {
      l.draw(line, m, l.y, { size: 9, color: muted });
      l.y += 12;
    }
  }

  // Locations and the hospital.
  l.section("Locations");
  const places = sheet.locationIds.map((id) => data.locations.find((x) => x.id === id)).filter((x) => x !== undefined);
  if (places.length === 0) {
    l.ensure(13);
    l.draw("No location set yet.", m, l.y + 10, { size: 10, color: muted });
    l.y += 14;
  }
  for (const place of places) {
    l.ensure(14);
    l.draw(w.fit(locationDisplayName(place), l.textWidth, 10, true), m, l.y + 10, { size: 10, bold: true });
    l.y += 14;
    const details = [place.address ?? "", place.parking ? `Parking: ${place.parking}` : ""].filter((x) => x !== "").join("\n");
    if (details !== "") l.paragraph(details, m, l.textWidth, { size: 9 }, 12);
  }
  const hospital = sheet.nearestHospital ?? places.find((p) => p.nearestHospital)?.nearestHospital;
  if (hospital) {
    l.ensure(14);
    l.y += 2;
    l.paragraph(`Nearest hospital: ${hospital}`, m, l.textWidth, { size: 9, bold: true, color: hospitalRed }, 12);
  }

  // Scenes.
  l.section("Scenes");
  const headers = (cols: [string, number][]) => {
    l.ensure(12);
    for (const [label, x] of cols) l.draw(label, x, l.y + 7, { size: 7, bold: true, color: muted });
    l.y += 12;
  };
  // Each column keeps to its own box, a few points short of the next one.
  const box = (x: number, next: number) => next - x - 4;
  headers([["SC", 40], ["SET", 76], ["D/N", 380], ["PGS", 440], ["CAST", 480]]);
  const index = new Map<string, number>();
  scenes.forEach((s, i) => index.has(s.id) || index.set(s.id, i));
  let eighths = 0;
  for (const id of sheet.sceneIds) {
    const i = index.get(id);
    if (i === undefined) continue;
    const s = scenes[i];
    eighths += s.eighths;
    const set = `${s.setting === "UNKNOWN" ? "" : `${s.setting}. `}${s.location ?? s.heading}`;
    const setLines = w.cell(set, 296, 9);
    const timeLines = w.cell(s.time ?? "", box(380, 440), 9);
    const castLines = w.cell(s.speaking.join(", "), l.right - 480, 9);
    const rows = Math.max(1, setLines.length, timeLines.length, castLines.length);
    l.ensure(rows * 12);
    const top = l.y + 9;
    l.draw(w.fit(s.number ?? String(i + 1), box(40, 76), 9, true), 40, top, { size: 9, bold: true });
    setLines.forEach((line, k) => l.draw(line, 76, top + k * 12, { size: 9 }));
    timeLines.forEach((line, k) => l.draw(line, 380, top + k * 12, { size: 9 }));
    l.draw(w.fit(formatEighths(s.eighths), box(440, 480), 9), 440, top, { size: 9 });
    castLines.forEach((line, k) => l.draw(line, 480, top + k * 12, { size: 9 }));
    l.y += rows * 12;
  }
  l.ensure(12);
  l.draw(`Total ${formatEighths(eighths)} pages`, 440, l.y + 8, { size: 8, color: muted });
  l.y += 14;

  // People.
  l.section("Called");
  const people = sheet.people
    .map((p) => ({ p, c: data.contacts.find((c) => c.id === p.contactId) }))
    .filter((x) => x.c !== undefined);
  if (people.length === 0) {
    l.ensure(13);
    l.draw("Nobody called yet.", m, l.y + 10, { size: 10, color: muted });
    l.y += 14;
  } else headers([["NAME", 40], ["ROLE", 210], ["CALL", 370], ["NOTE", 430]]);
  for (const { p, c } of people) {
    const contact = c!;
    const noteLines = p.note ? w.cell(p.note, l.right - 430, 9) : [];
    const callLines = w.cell(p.callTime, box(370, 430), 9);
    const rows = Math.max(1, noteLines.length, callLines.length);
    l.ensure(rows * 12);
    const top = l.y + 9;
    l.draw(w.fit(contactDisplayName(contact), box(40, 210), 9, true), 40, top, { size: 9, bold: true });
    const role = contact.character ? `${contact.role} (${contact.character})` : contact.role;
    l.draw(w.fit(role, box(210, 370), 9), 210, top, { size: 9 });
    callLines.forEach((line, k) => l.draw(line, 370, top + k * 12, { size: 9 }));
    noteLines.forEach((line, k) => l.draw(line, 430, top + k * 12, { size: 9 }));
    l.y += rows * 12;
  }

  if (sheet.notes) {
    l.section("Notes");
    l.paragraph(sheet.notes, m, l.textWidth, { size: 9 }, 12);
  }
  return w.save();
}
