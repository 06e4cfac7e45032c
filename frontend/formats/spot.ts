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

const isClockChar = (c: number): boolean => (c >= 48 && c <= 57) || c === 58; /* digits and ":" */
const isDigitChar = (c: number): boolean => c >= 48 && c <= 57;
const isDash = (c: number): boolean => c === 45 || c === 0x2013;
const isSpaceAt = (text: string, i: number): boolean => i < text.length && /\s/.test(text[i]);

/**
 * The first time range in a text, two runs of digits and colons (each with a digit) with a hyphen
 * or en dash between, white space allowed around it; found in one scan, run by run.
 */
function findRange(text: string, atStart: boolean): [string, string] | undefined {
  let i = 0;
  while (i < text.length) {
    if (!isClockChar(text.charCodeAt(i))) {
      if (atStart) return undefined;
      i++;
      continue;
    }
    const from = i;
    let digit = false;
    while (i < text.length && isClockChar(text.charCodeAt(i))) digit = isDigitChar(text.charCodeAt(i++)) || digit;
    const first = text.slice(from, i);
    let j = i;
    while (isSpaceAt(text, j)) j++;
    if (digit && isDash(text.charCodeAt(j))) {
      j++;
      while (isSpaceAt(text, j)) j++;
      const to = j;
      let second = false;
      while (j < text.length && isClockChar(text.charCodeAt(j))) second = isDigitChar(text.charCodeAt(j++)) || second;
      if (second) return [first, text.slice(to, j)];
    }
    if (atStart) return undefined;
  }
  return undefined;
}

function rangeSeconds(found: [string, string] | undefined): number | undefined {
  if (!found) return undefined;
  const seconds = clock(found[1]) - clock(found[0]);
  return seconds > 0 && seconds < 600 ? seconds : undefined;
}

/** The seconds of a time range such as "0:05-0:10" at the start of a text. */
export function timeRangeSeconds(text: string): number | undefined {
  return rangeSeconds(findRange(text.trimStart(), true));
}

/** The seconds of a time range anywhere in a text. */
export function timeRangeSecondsIn(text: string): number | undefined {
  return rangeSeconds(findRange(text, false));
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
