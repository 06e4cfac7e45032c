// Post-production lists: markers for the edit, captions from the dialogue, ADR,
// end credits, the music cue sheet and the usual deliverables.
import { newId, titleCase, type ScriptDocument } from "../model";
import { csvText, type CsvValue } from "./csv";
import { adrReasonLabels, adrStatusLabels } from "./enumerations";
import { productionLimits, type AdrCue, type CreditBlock, type CreditEntry, type EditNote, type MusicCue, type Production } from "./production";
import { formatTimecode, parseTimecode } from "./timecode";

export interface Caption {
  index: number;
  start: number;
  end: number;
  lines: string[];
}

export const standardDeliverables: readonly { name: string; spec: string }[] = [
  { name: "Picture master", spec: "ProRes 4444 XQ or 422 HQ, UHD or HD, textless at tail" },
  { name: "DCP", spec: "SMPTE DCP, 2K or 4K, with KDMs as needed" },
  { name: "Final mix", spec: "5.1 and stereo, 48 kHz / 24-bit" },
  { name: "M&E", spec: "Music and effects stems, fully filled" },
  { name: "Dialogue stems", spec: "Separate dialogue, music and effects stems" },
  { name: "Closed captions and subtitles", spec: "SCC and SRT, timed to picture" },
  { name: "Dialogue and continuity list", spec: "As-broadcast, with timecode" },
  { name: "Music cue sheet", spec: "Every cue with use, timing, writers, publishers and PROs" },
  { name: "Chain of title", spec: "Rights, option and writer agreements, copyright registrations" },
  { name: "E&O insurance certificate", spec: "Distributor named as additional insured" },
  { name: "Key art and stills", spec: "Layered key art, 50+ high-resolution production stills" },
  { name: "Trailer", spec: "Picture and audio masters, with textless version" },
];

export const creditDepartments = [
  "Directing", "Producing", "Writing", "Camera", "Grip", "Electric", "Art", "Wardrobe", "Costume", "Hair", "Makeup",
  "Sound", "Locations", "Production", "Editorial", "Post", "Music", "VFX", "Transportation", "Catering",
] as const;

const pad2 = (n: number) => String(n).padStart(2, "0");

// ---- timecode lists ----

export function cueDuration(cue: Pick<MusicCue, "timeIn" | "timeOut">, rate = 24): string {
  const a = parseTimecode(cue.timeIn, rate);
  const b = parseTimecode(cue.timeOut, rate);
  if (a === null || b === null || b < a) return "";
  const s = Math.round((b - a) / rate);
  return `${Math.floor(s / 60)}:${pad2(s % 60)}`;
}

/** Items by timecode, unreadable ones last, equals in their given order. */
function byTimecode<T>(items: readonly T[], timecode: (item: T) => string, rate: number): T[] {
  return items
    .map((item, i) => ({ item, i, at: parseTimecode(timecode(item), rate) }))
    .sort((x, y) => {
      if (x.at === null || y.at === null) return x.at === y.at ? x.i - y.i : x.at === null ? 1 : -1;
      return x.at - y.at || x.i - y.i;
    })
    .map((e) => e.item);
}

export function sortByTimecode(notes: readonly EditNote[], rate = 24): EditNote[] {
  return byTimecode(notes, (n) => n.timecode, rate);
}

/** The note as one line of marker text: author and text, bars and line breaks as spaces, at most 240 characters. */
export function markerText(note: EditNote): string {
  const text = note.by ? `${note.by}: ${note.text}` : note.text;
  return text.replace(/[|\s]+/g, " ").trim().slice(0, 240);
}

export function markersEdl(notes: readonly EditNote[], title: string, rate = 24): string {
  const name = title.replace(/[\r\n]+/g, " ").slice(0, 70);
  const lines = [`TITLE: ${name.trim() === "" ? "Framewick Studio notes" : name}`, "FCM: NON-DROP FRAME", ""];
  let n = 0;
  for (const note of sortByTimecode(notes, rate)) {
    const at = parseTimecode(note.timecode, rate);
    if (at === null) continue;
    n += 1;
    const tc = formatTimecode(at, rate);
    const next = formatTimecode(at + 1, rate);
    lines.push(`${String(n).padStart(3, "0")}  001      V     C        ${tc} ${next} ${tc} ${next}  `);
    lines.push(` |C:ResolveColor${note.done ? "Green" : "Yellow"} |M:${markerText(note)} |D:1`);
    lines.push("");
  }
  return lines.join("\r\n");
}

export function locatorList(notes: readonly EditNote[], rate = 24): string {
  let out = "";
  for (const note of sortByTimecode(notes, rate)) {
    if (parseTimecode(note.timecode, rate) === null) continue;
    // Tabs and line breaks in the author would split the fields or the lines.
    const author = (note.by && note.by.trim() !== "" ? note.by : "Framewick Studio").replace(/[\t\r\n]/g, " ").slice(0, 40);
    const timecode = note.timecode.trim().replace(";", ":");
    out += [author, timecode, "V1", note.done ? "green" : "yellow", markerText(note), "1"].join("\t") + "\r\n";
  }
  return out;
}

// ---- captions ----

/** Greedy lines of at most `lineLength` characters (a longer word alone), paired into captions. */
export function wrapCaptionLines(text: string, lineLength = 42): string[][] {
  const lines: string[] = [];
  let line = "";
  for (const word of text.split(/\s+/).filter((w) => w !== "")) {
    if (line !== "" && line.length + 1 + word.length > lineLength) {
      lines.push(line);
      line = word;
    } else line = line === "" ? word : `${line} ${word}`;
  }
  if (line !== "") lines.push(line);
  const pairs: string[][] = [];
  for (let i = 0; i < lines.length; i += 2) pairs.push(lines.slice(i, i + 2));
  return pairs;
}

export interface CaptionOptions {
  start?: number;
  lineLength?: number;
  cps?: number;
  gap?: number;
  speakers?: boolean;
}

const avSpeakerLine = /^([A-Z][A-Z0-9 .'-]{1,30}?)\s*(?:\([^)]*\))?\s*:\s*(.*)$/;
const notAvSpeakers = new Set(["SFX", "MUSIC", "SOUND", "FX", "SUPER", "GFX", "TITLE"]);

export function buildCaptions(doc: ScriptDocument, options: CaptionOptions = {}): Caption[] {
  const { start = 0, lineLength = 42, cps = 17, gap = 0.25, speakers = true } = options;
  const out: Caption[] = [];
  let clock = start;
  let speaker: string | null = null;
  let lastSpeaker: string | null = null;
  const caption = (raw: string, who: string | null, duration?: number) => {
    const collapsed = raw.replace(/\s+/g, " ").trim();
    if (collapsed === "") return;
    const text = speakers && who !== null && who !== lastSpeaker ? `${who}: ${collapsed}` : collapsed;
    lastSpeaker = who;
    const pairs = wrapCaptionLines(text, lineLength);
    for (const lines of pairs) {
      const d = duration !== undefined ? duration / pairs.length : Math.min(7, Math.max(1.2, lines.join(" ").length / cps));
      out.push({ index: out.length + 1, start: clock, end: clock + Math.max(0.5, d - gap), lines });
      clock += d;
    }
  };
  for (const block of doc.blocks) {
    switch (block.type) {
      case "character":
        speaker = block.text.replace(/\([^)]*\)|\[[^\]]*\]/g, "").trim().toUpperCase() || null;
        break;
      case "parenthetical":
        break;
      case "lyric":
        if (speaker !== null) caption(block.text, speaker);
        break;
      case "dialogue":
        caption(block.text, speaker);
        break;
      case "av_row": {
        const spoken: { who: string; text: string }[] = [];
        for (const line of (block.audio ?? "").split("\n")) {
          const m = avSpeakerLine.exec(line.trim());
          if (!m) continue;
          const who = m[1].trim();
          if (!notAvSpeakers.has(who)) spoken.push({ who, text: m[2] });
        }
        const rowStart = clock;
        const share = block.seconds !== undefined && spoken.length > 0 ? block.seconds / spoken.length : undefined;
        for (const s of spoken) caption(s.text, s.who, share);
        if (block.seconds !== undefined) clock = rowStart + block.seconds;
        break;
      }
      default:
        speaker = null;
    }
  }
  return out;
}

function srtTime(seconds: number): string {
  const ms = Math.max(0, Math.round(seconds * 1000));
  const h = Math.floor(ms / 3_600_000);
  const m = Math.floor(ms / 60_000) % 60;
  const s = Math.floor(ms / 1000) % 60;
  return `${pad2(h)}:${pad2(m)}:${pad2(s)},${String(ms % 1000).padStart(3, "0")}`;
}

export function writeSrt(captions: readonly Caption[]): string {
  return captions
    .map((c) => `${c.index}\r\n${srtTime(c.start)} --> ${srtTime(c.end)}\r\n${c.lines.join("\r\n")}\r\n`)
    .join("\r\n");
}

// ---- ADR ----

function naturalCompare(a: string, b: string): number {
  const split = (s: string) => s.match(/\d+|\D+/g) ?? [];
  const x = split(a);
  const y = split(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const p = x[i];
    const q = y[i];
    if (/^\d/.test(p) && /^\d/.test(q)) {
      const d = Number(p) - Number(q);
      if (d !== 0) return d;
    } else if (p !== q) return p < q ? -1 : 1;
  }
  return x.length - y.length;
}

export function addAdrCue(production: Production, cue: Omit<AdrCue, "id" | "number" | "status"> & Partial<Pick<AdrCue, "number" | "status">>): Production {
  const cues = production.adr ?? [];
  if (cues.length >= productionLimits.maxRecords) return production;
  const character = cue.character.trim().toUpperCase().slice(0, 80);
  let number = cue.number;
  if (number === undefined) {
    // The first three letters as found, fewer when the name has fewer.
    const letters = (character.match(/[A-Z]/gi) ?? []).slice(0, 3).join("").toUpperCase();
    const prefix = letters === "" ? "ADR" : letters;
    let highest = 100;
    for (const c of cues) {
      const m = /^(.*) (\d+)$/.exec(c.number);
      if (m && m[1] === prefix) highest = Math.max(highest, Number(m[2]));
    }
    number = `${prefix} ${highest + 1}`;
  }
  const ids = new Set(cues.map((c) => c.id));
  let id = newId("adr");
  while (ids.has(id)) id = newId("adr");
  const made: AdrCue = { id, number, character, line: cue.line, reason: cue.reason, status: cue.status ?? "to_record" };
  for (const key of ["sceneId", "blockId", "timeIn", "timeOut", "newLine", "notes"] as const) if (cue[key] !== undefined) made[key] = cue[key];
  return { ...production, adr: [...cues, made] };
}

/** The cues by character, then by cue number compared numerically ("MAY 2" before "MAY 10"). */
export function sortAdrCues(cues: readonly AdrCue[]): AdrCue[] {
  return cues
    .map((c, i) => ({ c, i }))
    .sort((x, y) => (x.c.character < y.c.character ? -1 : x.c.character > y.c.character ? 1 : naturalCompare(x.c.number, y.c.number) || x.i - y.i))
    .map((e) => e.c);
}

export function adrCsv(cues: readonly AdrCue[]): string {
  const rows: CsvValue[][] = [["Cue", "Character", "In", "Out", "Line as shot", "Line to record", "Reason", "Status", "Notes"]];
  for (const c of sortAdrCues(cues))
    rows.push([c.number, c.character, c.timeIn, c.timeOut, c.line, c.newLine, adrReasonLabels[c.reason], adrStatusLabels[c.status], c.notes]);
  return csvText(rows, "B");
}

// ---- credits ----

const creditText = 120;
const namesPerRole = 50;
const entriesPerBlock = 500;

function block(heading: string, entries: CreditEntry[], ids: Set<string>): CreditBlock {
  let id = newId("cs");
  while (ids.has(id)) id = newId("cs");
  ids.add(id);
  return { id, heading: heading.slice(0, creditText), entries: entries.slice(0, entriesPerBlock) };
}

function departmentRank(department: string): number {
  const lower = department.toLowerCase();
  const i = creditDepartments.findIndex((d) => lower.startsWith(d.toLowerCase()));
  return i < 0 ? creditDepartments.length : i;
}

export function draftCredits(production: Production, parts: readonly string[]): CreditBlock[] {
  const ids = new Set((production.credits ?? []).map((c) => c.id));
  const position = new Map<string, number>();
  parts.forEach((p, i) => {
    const key = p.trim().toUpperCase();
    if (key !== "" && !position.has(key)) position.set(key, i);
  });
  const rank = (part: string) => position.get(part.trim().toUpperCase()) ?? Infinity;
  const castEntries: { at: number; entry: CreditEntry }[] = [];
  const played = new Set<string>();
  for (const c of production.contacts) {
    const name = c.name.trim();
    if (c.character === undefined || c.character.trim() === "" || name === "") continue;
    played.add(c.character.trim().toUpperCase());
    castEntries.push({ at: rank(c.character), entry: { role: titleCase(c.character.trim()).slice(0, creditText), names: [name.slice(0, creditText)] } });
  }
  const unplayed = new Set<string>();
  for (const p of parts) {
    const key = p.trim().toUpperCase();
    if (key === "" || played.has(key) || unplayed.has(key)) continue;
    unplayed.add(key);
    castEntries.push({ at: rank(p), entry: { role: titleCase(p.trim()).slice(0, creditText), names: [] } });
  }
  const blocks: CreditBlock[] = [];
  const orderedCast = castEntries.map((e, i) => ({ ...e, i })).sort((a, b) => (a.at === b.at ? a.i - b.i : a.at < b.at ? -1 : 1));
  if (orderedCast.length > 0) blocks.push(block("Cast", orderedCast.map((e) => e.entry), ids));
  const departments = new Map<string, Map<string, string[]>>();
  for (const c of production.contacts) {
    const name = c.name.trim();
    const role = c.role.trim();
    if (c.character !== undefined || name === "" || role === "") continue;
    const dept = c.department?.trim() || "Crew";
    let roles = departments.get(dept);
    if (roles === undefined) departments.set(dept, (roles = new Map()));
    const names = roles.get(role);
    if (names === undefined) roles.set(role, [name]);
    else names.push(name);
  }
  const order = [...departments.keys()].sort((a, b) => departmentRank(a) - departmentRank(b) || (a < b ? -1 : a > b ? 1 : 0));
  for (const dept of order) {
    const entries = [...departments.get(dept)!].map(([role, names]) => ({
      role: role.slice(0, creditText),
      names: names.slice(0, namesPerRole).map((n) => n.slice(0, creditText)),
    }));
    blocks.push(block(dept, entries, ids));
  }
  return blocks;
}

export function creditsText(blocks: readonly CreditBlock[]): string {
  const clean = (s: string) => s.replace(/\s+/g, " ").trim();
  return blocks
    .map((b) =>
      [
        b.heading.toUpperCase(),
        "",
        ...b.entries.map((e) => {
          const names = e.names.map(clean).join(", ");
          return e.role === "" ? names : `${clean(e.role)}\t${names}`;
        }),
      ].join("\n"),
    )
    .join("\n\n\n");
}

// ---- music ----

export function cueSheetCsv(cues: readonly MusicCue[], rate = 24): string {
  const rows: CsvValue[][] = [["Cue", "Title", "Composer", "Publisher", "PRO", "Use", "In", "Out", "Duration", "Clearance"]];
  for (const c of byTimecode(cues, (x) => x.timeIn, rate))
    rows.push([c.number, c.title, c.composer, c.publisher, c.pro, c.use, c.timeIn, c.timeOut, cueDuration(c, rate), c.licensed]);
  return csvText(rows, "B");
}
