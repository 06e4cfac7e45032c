// Running times of a two-column commercial: each row is timed by the words
// spoken in its audio column unless the writer set its seconds.
import { makeBlock, makeDocument, type Block, type ScriptDocument, type SpotInfo } from "../model";

export const wordsPerSecond = 2.5;
export const minRowSeconds = 2;
export const spotLengths: readonly number[] = [6, 10, 15, 30, 60, 90, 120];

export interface SpotTimelineRow {
  block: Block;
  start: number;
  seconds: number;
}

export interface SpotTimeline {
  rows: SpotTimelineRow[];
  total: number;
}

const unspokenLine = /^(?:SFX|MUSIC OUT|MUSIC|SOUND|AMBIENCE|NAT SOUND|SUPER|GFX|TITLE|LOGO|BEAT|PAUSE)\s*:/i;
const speakerLabel = /^[A-Z][A-Z0-9 .'’-]*(?:\([^)]*\))?:\s*/;
const direction = /\([^)]*\)/g;
const word = /[\p{L}\p{N}'’]+/gu;

/** The number of words that will be spoken in an audio text. */
export function spokenWords(audio: string): number {
  let count = 0;
  for (const raw of audio.split("\n")) {
    const line = raw.trim();
    if (line === "" || unspokenLine.test(line)) continue;
    const spoken = line.replace(speakerLabel, "").replace(direction, " ");
    count += spoken.match(word)?.length ?? 0;
  }
  return count;
}

/** A row's running time: its own seconds when set, else estimated from its spoken words. */
export function rowSeconds(row: Block): number {
  if (row.seconds !== undefined) return row.seconds;
  return Math.max(minRowSeconds, Math.ceil(spokenWords(row.audio ?? "") / wordsPerSecond));
}

/** The rows of a spot with their start times, and the total. */
export function spotTimeline(doc: ScriptDocument): SpotTimeline {
  const rows: SpotTimelineRow[] = [];
  let total = 0;
  for (const block of doc.blocks) {
    if (block.type !== "av_row") continue;
    const seconds = rowSeconds(block);
    rows.push({ block, start: total, seconds });
    total += seconds;
  }
  return { rows, total };
}

/** Seconds as "m:ss", the minutes left out when they are 0 (":30"). */
export function formatSeconds(seconds: number): string {
  const whole = Math.round(seconds);
  const sign = whole < 0 ? "-" : "";
  const abs = Math.abs(whole);
  const minutes = Math.floor(abs / 60);
  const rest = String(abs % 60).padStart(2, "0");
  return `${sign}${minutes === 0 ? "" : minutes}:${rest}`;
}

/** A new row of a two-column script. */
export function makeAvRow(video: string, audio = "", seconds?: number): Block {
  return makeBlock("av_row", video, seconds === undefined ? { audio } : { audio, seconds });
}

/** A new commercial document with its spot information. */
export function makeSpotDocument(spot: SpotInfo, rows: Block[] = [makeAvRow("")], title = "Untitled spot"): ScriptDocument {
  return { ...makeDocument("commercial", rows, { title }), spot };
}
