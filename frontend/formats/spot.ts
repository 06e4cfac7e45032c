// Two-column commercials read from other programs' files: header words, times and the spot itself.
import { makeBlock, makeDocument, type ScriptDocument } from "../model";

/** One row of a commercial while it is read. */
export interface AvRowDraft {
  video: string;
  audio: string;
  seconds?: number;
}

const videoHeader = /^(?:VIDEO|VISUALS?|PICTURE|IMAGE|SHOT)S?:?$/i;
const audioHeader = /^(?:AUDIO|SOUND|VO\/SFX):?$/i;
const timeHeader = /^(?:TIME|TC|TIMING)$/i;

export const isVideoHeader = (text: string): boolean => videoHeader.test(text.trim());
export const isAudioHeader = (text: string): boolean => audioHeader.test(text.trim());
export const isTimeHeader = (text: string): boolean => timeHeader.test(text.trim());

const clock = (text: string): number =>
  text
    .split(":")
    .filter((part) => part !== "")
    .reduce((sum, part) => sum * 60 + Number(part), 0);

const range = /([\d:]*\d[\d:]*)\s*[-\u2013]\s*([\d:]*\d[\d:]*)/;
const leadingRange = new RegExp(`^${range.source}`);

function rangeSeconds(m: RegExpExecArray | null): number | undefined {
  if (!m) return undefined;
  const seconds = clock(m[2]) - clock(m[1]);
  return seconds > 0 && seconds < 600 ? seconds : undefined;
}

/** The seconds of a time range such as "0:05-0:10" at the start of a text. */
export function timeRangeSeconds(text: string): number | undefined {
  return rangeSeconds(leadingRange.exec(text.trimStart()));
}

/** The seconds of a time range anywhere in a text. */
export function timeRangeSecondsIn(text: string): number | undefined {
  return rangeSeconds(range.exec(text));
}

// A number of one to three digits before "s" as a word, "sec", "second" or "-second"; or two digits after a colon.
const lengthMention = /(?<!\d)(\d{1,3})\s*(?:s(?![a-z])|sec|-second)|:(\d{2})/gi;

/** The spot length in seconds that the texts mention, from 5 to 180; 30 when none does. */
export function guessSpotLength(...texts: string[]): number {
  for (const text of texts) {
    for (const m of text.matchAll(lengthMention)) {
      const n = Number(m[1] ?? m[2]);
      if (n >= 5 && n <= 180) return n;
    }
  }
  return 30;
}

/** A commercial document from its row drafts; blank rows are dropped, an empty spot keeps one row. */
export function spotFromRows(rows: readonly AvRowDraft[], title: string, fileName: string): ScriptDocument {
  const blocks = rows
    .filter((row) => row.video.trim() !== "" || row.audio.trim() !== "")
    .map((row) =>
      makeBlock("av_row", row.video.trim(), row.seconds === undefined ? { audio: row.audio.trim() } : { audio: row.audio.trim(), seconds: row.seconds }),
    );
  if (blocks.length === 0) blocks.push(makeBlock("av_row", "", { audio: "" }));
  return { ...makeDocument("commercial", blocks, { title: title || "Untitled spot" }), spot: { length: guessSpotLength(title, fileName) } };
}
