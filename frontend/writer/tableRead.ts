// The script turned into spoken lines for the table read: spoken forms, who says each line, the
// cast with their amounts, how long the writer's own lines take, and the voice of each speaker.
import type { Block, ScriptDocument } from "../model";

export type UtteranceKind = "heading" | "action" | "dialogue" | "parenthetical" | "transition" | "audio";

export interface Utterance {
  blockId: string;
  speaker: string;
  kind: UtteranceKind;
  text: string;
}

export interface TableReadOptions {
  headings: boolean;
  action: boolean;
  parentheticals: boolean;
  transitions: boolean;
}

export const tableReadDefaults: TableReadOptions = { headings: true, action: true, parentheticals: false, transitions: false };

export interface CastEntry {
  name: string;
  lines: number;
  words: number;
}

export const narrator = "NARRATOR";

/** Cue text without parenthesised parts and a trailing "^", trimmed, in upper case. */
export function speakerName(cue: string): string {
  return cue
    .replace(/\s*\([^)]*\)/g, "")
    .trim()
    .replace(/\^$/, "")
    .trim()
    .toUpperCase();
}

// A prefix ends at its full stop ("INT.KITCHEN") or where no letter follows ("INT KITCHEN").
const prefixEnd = String.raw`(?:\.|(?!\p{L}))`;
const prefix = (pattern: string) => new RegExp(`^(?:${pattern})${prefixEnd}`, "iu");
const headingPrefixes: [RegExp, string][] = [
  [prefix(String.raw`INT\.?\s*\/\s*EXT|I\s*\/\s*E`), "Interior, exterior."],
  [prefix(String.raw`EXT\.?\s*\/\s*INT|E\s*\/\s*I`), "Exterior, interior."],
  [prefix("INT"), "Interior."],
  [prefix("EXT"), "Exterior."],
  [prefix("EST"), "Establishing."],
];

const spelledOut: [RegExp, string][] = [
  [/(?<![\w.])V\.?O\.?(?![\w])/g, "voice over"],
  [/(?<![\w.])O\.?S\.?(?![\w])/g, "off screen"],
  [/(?<!\w)CONT['’]?D(?!\w)/gi, "continued"],
  [/(?<!\w)POV(?!\w)/g, "point of view"],
  [/(?<!\w)SFX(?!\w)/g, "sound"],
  [/(?<!\w)MOS(?!\w)/g, "without sound"],
  [/(?<!\w)INTERCUT(?!\w)/g, "intercut"],
  [/\s*(?:--|—)\s*/g, ", "],
  [/\.\.\.|…/g, "…"],
];

const shouted = /(?<![\p{L}\p{N}'’])\p{Lu}[\p{Lu}'’]{3,}(?![\p{L}\p{N}'’])/gu;

/** A text as it is to be spoken; may be empty. */
export function spokenForm(text: string, kind: UtteranceKind): string {
  let s = text.replace(/[_*]/g, "").replace(/\s+/g, " ").trim();
  if (kind === "heading") {
    for (const [prefix, words] of headingPrefixes) {
      const m = prefix.exec(s);
      if (!m) continue;
      s = `${words} ${s.slice(m[0].length).trim()}`.trim();
      break;
    }
    s = s.replace(/\s+--?\s+/g, ". ");
  } else if (kind === "parenthetical") {
    s = s.replace(/^\(/, "").replace(/\)$/, "").trim();
  }
  for (const [pattern, words] of spelledOut) s = s.replace(pattern, words);
  return s.replace(shouted, (w) => w[0] + w.slice(1).toLowerCase()).trim();
}

const audioLabel = /^([A-Z][A-Z0-9 .'-]{1,30})(\([^)]*\))?:/;
const soundLabel = /^(?:SFX|MUSIC|SOUND|FX)\s*:\s*/i;
const soundNames = new Set(["SFX", "MUSIC", "SOUND", "FX"]);

function audioUtterance(block: Block): Utterance | null {
  const audio = (block.audio ?? "").trim();
  if (audio === "") return null;
  const m = audioLabel.exec(audio);
  const name = m ? m[1].trim().toUpperCase() : "";
  if (m && name !== "" && !soundNames.has(name)) {
    const text = spokenForm(audio.slice(m[0].length), "audio");
    return text === "" ? null : { blockId: block.id, speaker: speakerName(name), kind: "audio", text };
  }
  const text = spokenForm(audio.replace(soundLabel, ""), "audio");
  return text === "" ? null : { blockId: block.id, speaker: narrator, kind: "audio", text };
}

const actionTypes = new Set(["action", "centered", "shot", "paragraph"]);

/** The spoken lines of the script, from the top or from one block. */
export function buildUtterances(doc: ScriptDocument, options: Partial<TableReadOptions> = {}, fromBlockId?: string): Utterance[] {
  const o = { ...tableReadDefaults, ...options };
  const blocks = doc.blocks;
  let start = 0;
  let speaker = "";
  if (fromBlockId !== undefined) {
    start = blocks.findIndex((b) => b.id === fromBlockId);
    if (start < 0) return [];
    for (let i = start; i >= 0; i--) {
      const b = blocks[i];
      if (b.omitted) continue;
      if (b.type === "character") {
        speaker = speakerName(b.text);
        break;
      }
      if (b.type !== "dialogue" && b.type !== "parenthetical") break;
    }
  }
  const out: Utterance[] = [];
  const say = (b: Block, who: string, kind: UtteranceKind, from = b.text) => {
    const text = spokenForm(from, kind);
    if (text !== "") out.push({ blockId: b.id, speaker: who, kind, text });
  };
  for (let i = start; i < blocks.length; i++) {
    const b = blocks[i];
    if (b.omitted) continue;
    if (b.type === "character") {
      speaker = speakerName(b.text);
      continue;
    }
    const current = speaker;
    if (b.type !== "dialogue" && b.type !== "parenthetical" && b.type !== "lyric") speaker = "";
    if (b.type === "av_row") {
      if (o.action && b.text.trim() !== "") say(b, narrator, "action");
      const audio = audioUtterance(b);
      if (audio) out.push(audio);
      continue;
    }
    if (b.text.trim() === "") continue;
    if (b.type === "scene_heading" || b.type === "chapter_heading") {
      if (o.headings) say(b, narrator, "heading");
    } else if (actionTypes.has(b.type)) {
      if (o.action) say(b, narrator, "action");
    } else if (b.type === "lyric") {
      if (current !== "") say(b, current, "dialogue");
      else if (o.action) say(b, narrator, "action");
    } else if (b.type === "dialogue") say(b, current || narrator, "dialogue");
    else if (b.type === "parenthetical") {
      if (o.parentheticals) say(b, narrator, "parenthetical");
    } else if (b.type === "transition" && o.transitions) say(b, narrator, "transition");
  }
  return out;
}

const countWords = (text: string) => text.match(/\S+/g)?.length ?? 0;

/** The cast with their lines and words: the narrator first, then most words, then by name. */
export function castList(utterances: readonly Utterance[]): CastEntry[] {
  const rows = new Map<string, CastEntry>();
  for (const u of utterances) {
    let row = rows.get(u.speaker);
    if (!row) rows.set(u.speaker, (row = { name: u.speaker, lines: 0, words: 0 }));
    row.lines++;
    row.words += countWords(u.text);
  }
  return [...rows.values()].sort(
    (a, b) =>
      Number(b.name === narrator) - Number(a.name === narrator) || b.words - a.words || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0),
  );
}

/** How long a line takes when the writer reads it, in seconds. */
export const lineSeconds = (text: string, rate = 1): number => Math.max(1.2, countWords(text) / 2.6 / rate + 0.4);

// ---- voices ----

/** What the read needs of a system voice. */
export interface VoiceLike {
  name: string;
  lang: string;
  voiceURI: string;
  localService: boolean;
  default: boolean;
}

/** A voice's identifier: its URI, else its name (the web view's voices have an empty URI). */
export const voiceId = (v: VoiceLike): string => v.voiceURI || v.name;

/**
 * The voices the read offers: those on the machine (every voice of a web view with no network
 * voices counts as on the machine), of the interface language when any is, default first, then by name.
 */
export function readVoices(all: readonly VoiceLike[], language: string, allLocal = false): VoiceLike[] {
  const local = all.filter((v) => allLocal || v.localService);
  const prefix = (language || "en").slice(0, 2).toLowerCase();
  const mine = local.filter((v) => v.lang.toLowerCase().startsWith(prefix));
  const list = mine.length > 0 ? mine : local;
  return [...list].sort((a, b) => Number(b.default) - Number(a.default) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

export type VoiceChoice = { me: true } | { me: false; voice: VoiceLike | null };

/** The voice of a speaker, by the cast choice, else the narrator's first voice and the rest round-robin. */
export function chooseVoice(
  speaker: string,
  cast: ReadonlyMap<string, string>,
  voices: readonly VoiceLike[],
  order: readonly CastEntry[],
): VoiceChoice {
  const choice = cast.get(speaker) ?? "";
  if (choice === "me") return { me: true };
  const picked = choice === "" ? undefined : voices.find((v) => voiceId(v) === choice);
  if (picked) return { me: false, voice: picked };
  if (voices.length === 0) return { me: false, voice: null };
  if (speaker === narrator || voices.length === 1) return { me: false, voice: voices[0] };
  const speakers = order.filter((c) => c.name !== narrator).map((c) => c.name);
  const at = Math.max(0, speakers.indexOf(speaker));
  return { me: false, voice: voices[1 + (at % (voices.length - 1))] };
}

// ---- settings ----

export interface TableReadSettings {
  cast: Map<string, string>;
  rate: number;
  options: TableReadOptions;
}

export const tableReadKey = (docId: string) => `quillary.tableread.${docId}`;

const defaultSettings = (): TableReadSettings => ({ cast: new Map(), rate: 1, options: { ...tableReadDefaults } });

/** Settings from their stored text; anything unreadable loads as the defaults. */
export function readTableReadSettings(text: string | null): TableReadSettings {
  let value: unknown;
  try {
    value = text === null ? null : JSON.parse(text);
  } catch {
    return defaultSettings();
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return defaultSettings();
  const v = value as { cast?: unknown; rate?: unknown; options?: unknown };
  const cast = new Map<string, string>();
  if (typeof v.cast === "object" && v.cast !== null && !Array.isArray(v.cast))
    for (const [name, choice] of Object.entries(v.cast)) if (typeof choice === "string") cast.set(name, choice);
  const rate = typeof v.rate === "number" && v.rate >= 0.5 && v.rate <= 2 ? v.rate : 1;
  const options = { ...tableReadDefaults };
  if (typeof v.options === "object" && v.options !== null)
    for (const key of Object.keys(tableReadDefaults) as (keyof TableReadOptions)[]) {
      const flag = (v.options as Record<string, unknown>)[key];
      if (typeof flag === "boolean") options[key] = flag;
    }
  return { cast, rate, options };
}

export const writeTableReadSettings = (s: TableReadSettings): string =>
  JSON.stringify({ cast: Object.fromEntries(s.cast), rate: s.rate, options: s.options });
