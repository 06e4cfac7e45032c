// The music cue sheet, landscape.
import { musicUseLabels } from "../enumerations";
import { cueDuration } from "../post";
import type { MusicCue } from "../production";
import { parseTimecode } from "../timecode";
import { gray, Layout, letterLandscape, PdfWriter, titleOf } from "./layout";

export interface CueSheetPdfInput {
  cues: readonly MusicCue[];
  projectTitle?: string;
  company?: string;
  fps?: number;
}

const muted = gray(0.45);
const columns: [string, number, number][] = [
  ["CUE", 40, 40],
  ["TITLE", 84, 160],
  ["COMPOSER", 248, 120],
  ["PUBLISHER", 372, 120],
  ["PRO", 496, 40],
  ["USE", 540, 80],
  ["IN", 624, 54],
  ["DUR", 682, 40],
];

export async function cueSheetPdf({ cues, projectTitle, company, fps = 24 }: CueSheetPdfInput): Promise<Uint8Array> {
  const title = titleOf(projectTitle);
  const w = await PdfWriter.create(`${title} music cue sheet`);
  const header = (l: Layout) => {
    for (const [name, x] of columns) l.draw(name, x, l.y + 7, { size: 7, bold: true, color: muted });
    l.y += 11;
    l.rule(l.margin, l.right, l.y - 2);
    l.y += 4;
  };
  let started = false;
  const l = new Layout(w, letterLandscape, 40, (layout) => {
    if (started) header(layout);
  });
  l.newPage();
  l.y += 16;
  l.draw(w.fit(title, l.textWidth, 16, true), l.margin, l.y, { size: 16, bold: true });
  l.y += 16;
  l.draw(w.fit(`Music cue sheet${company ? ` · ${company}` : ""}`, l.textWidth, 10), l.margin, l.y, { size: 10, color: muted });
  l.y += 18;
  header(l);
  started = true;
  const sorted = cues
    .map((c, i) => ({ c, i, at: parseTimecode(c.timeIn, fps) }))
    .sort((a, b) => (a.at === null || b.at === null ? (a.at === b.at ? a.i - b.i : a.at === null ? 1 : -1) : a.at - b.at || a.i - b.i))
    .map((x) => x.c);
  let total = 0;
  for (const c of sorted) {
    // A new page when fewer than 60 points remain.
    if (l.bottom - l.y < 60) l.newPage();
    const dur = cueDuration(c, fps);
    if (dur !== "") {
      const [mm, ss] = dur.split(":").map(Number);
      total += mm * 60 + ss;
    }
    const cells = [c.number, c.title, c.composer ?? "", c.publisher ?? "", c.pro ?? "", musicUseLabels[c.use] ?? c.use, c.timeIn, dur];
    cells.forEach((cell, k) => {
      const [, x, width] = columns[k];
      l.draw(w.fit(cell, width - 4, 8, k === 0), x, l.y + 8, { size: 8, bold: k === 0 });
    });
    l.y += 14;
  }
  if (l.bottom - l.y < 20) l.newPage();
  l.y += 6;
  const n = sorted.length;
  l.draw(`${n} ${n === 1 ? "cue" : "cues"} · total ${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`, l.margin, l.y + 9, { size: 9, bold: true });
  return w.save();
}
