// Two-column commercials laid out in a PDF: VIDEO on the left, AUDIO on the right.
import type { ScriptDocument } from "../model";
import { dropRunningLines, type LayoutLine } from "./layoutLines";
import { isAudioHeader, isTimeHeader, isVideoHeader, spotFromRows, timeRangeSeconds, type AvRowDraft } from "./spot";

type Cell = { x: number; text: string };

const cellsOf = (line: LayoutLine): Cell[] => line.cells ?? [{ x: line.indent, text: line.text }];

const timeCell = /^(?:(?:\d+:)?\d*:)?\d+(?:\s*[-\u2013]\s*(?:(?:\d+:)?\d*:)?\d+)?\s*(?:s|sec)?$/i;
// The white space before and after the unit is matched once, so a long run of it stays linear.
const leadingTime = /^((?:(?:\d+:)?\d*:)?\d+\s*[-\u2013]\s*(?:(?:\d+:)?\d*:)?\d+)(?:\s*(?:s|sec)\s+|\s+)(\S.*)$/i;
const notTitle = /^(?:client|product|title|length|date|agency|job)\b/i;

function headerOf(cells: readonly Cell[]): { video: Cell; audio: Cell } | undefined {
  const video = cells.find((c) => isVideoHeader(c.text));
  const audio = cells.find((c) => isAudioHeader(c.text));
  return video && audio ? { video, audio } : undefined;
}

/** A commercial from the lines of a two-column AV script, or nothing when the lines are not one. */
export function readAvPdf(input: readonly LayoutLine[], fileName: string): ScriptDocument | undefined {
  const lines = dropRunningLines(input).lines;
  const at = lines.findIndex((line) => headerOf(cellsOf(line)) !== undefined);
  if (at < 0) return undefined;
  const headerCells = cellsOf(lines[at]);
  const { video, audio } = headerOf(headerCells) as { video: Cell; audio: Cell };
  if (audio.x <= video.x) return undefined;
  const boundary = audio.x - 0.15;
  const timing = headerCells.some((c) => c.x < video.x && (isTimeHeader(c.text) || /^:\d{2}$/.test(c.text.trim())));

  const rows: AvRowDraft[] = [];
  for (const line of lines.slice(at + 1)) {
    const cells = cellsOf(line);
    if (headerOf(cells)) continue;
    let videoCells = cells.filter((c) => c.x < boundary);
    const audioCells = cells.filter((c) => c.x >= boundary);
    let time = false;
    let seconds: number | undefined;
    const timed = videoCells.find((c) => timeCell.test(c.text.trim()) && (!timing || c.x < video.x - 0.1));
    if (timed && (timing || videoCells.length > 1 || audioCells.length === 0 || /[-\u2013]/.test(timed.text))) {
      time = true;
      seconds = timeRangeSeconds(timed.text.trim());
      videoCells = videoCells.filter((c) => c !== timed);
    } else if (videoCells.length > 0) {
      const m = leadingTime.exec(videoCells[0].text.trim());
      if (m) {
        time = true;
        seconds = timeRangeSeconds(m[1]);
        videoCells = [{ ...videoCells[0], text: m[2] }, ...videoCells.slice(1)];
      }
    }
    const videoText = videoCells.map((c) => c.text.trim()).join(" ").trim();
    const audioText = audioCells.map((c) => c.text.trim()).join(" ").trim();
    // Audio above the first picture still starts a row, so no words are lost.
    const begins =
      rows.length === 0 ? videoText !== "" || audioText !== "" || time : (line.gapBefore === true || time) && (videoCells.length > 0 || time);
    if (begins) rows.push({ video: "", audio: "" });
    if (rows.length === 0) continue;
    const row = rows[rows.length - 1];
    const add = (sofar: string, more: string): string => {
      if (more === "") return sofar;
      if (sofar === "") return more;
      if (line.gapBefore && !begins) return `${sofar}\n${more}`;
      return sofar.endsWith("-") ? sofar + more : `${sofar} ${more}`;
    };
    const next: AvRowDraft = { ...row, video: add(row.video, videoText), audio: add(row.audio, audioText) };
    if (time && seconds !== undefined) next.seconds = seconds;
    rows[rows.length - 1] = next;
  }

  const above = lines.slice(0, at).filter((line) => !notTitle.test(line.text.trim()));
  const title = (above.find((line) => line.centered) ?? above[0])?.text.trim() ?? "";
  return spotFromRows(rows, title, fileName);
}
