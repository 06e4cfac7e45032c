// The scene summary record and the reading of scene headings.

export type SceneSetting = "INT" | "EXT" | "INT/EXT" | "UNKNOWN";

export interface SceneSummary {
  id: string;
  number?: string;
  heading: string;
  setting: SceneSetting;
  location: string | null;
  time: string | null;
  page: number;
  eighths: number;
  speaking: string[];
  omitted: boolean;
  seconds?: number;
}

const intExtPrefix = /^(?:INT\/EXT|INT\.\/EXT|EXT\/INT|EXT\.\/INT|I\/E)/;

/** The setting a heading's start names. */
export function headingSetting(heading: string): SceneSetting {
  const upper = heading.toUpperCase();
  if (intExtPrefix.test(upper)) return "INT/EXT";
  if (upper.startsWith("INT")) return "INT";
  if (upper.startsWith("EXT")) return "EXT";
  return "UNKNOWN";
}

// every prefix the setting reader knows, then the plain ones
const locationPrefix = /^(?:INT\.?\/EXT\.?|EXT\.?\/INT\.?|I\/E\.?|INT\.?|EXT\.?|EST\.?)\s+([\s\S]*)$/;
const timeSeparator = /\s+-{1,2}\s+/;
const timeSeparators = /\s+-{1,2}\s+/g;

/** The location part of a heading in upper case, or null. */
export function headingLocation(heading: string): string | null {
  const m = locationPrefix.exec(heading.toUpperCase());
  if (!m) return null;
  let rest = m[1];
  let cut = -1;
  for (const sep of rest.matchAll(timeSeparators)) cut = sep.index;
  if (cut >= 0) rest = rest.slice(0, cut);
  const location = rest.trim();
  return location === "" ? null : location;
}

export function headingTime(upper: string): string | null {
  const parts = upper.split(timeSeparator);
  return parts.length >= 2 ? parts[parts.length - 1].trim() : null;
}
