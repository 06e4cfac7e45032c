// Spelling of a script: which words it knows, which words are misses, suggestions, and the
// script's own dictionary.
import { applyEdits, documentLimits, replaceBlockText, type Block, type Edit, type ScriptDocument } from "../model";

/** The engine as the rest of the front end sees it. */
export interface Speller {
  /** Synchronous; a word the engine has not answered yet counts as accepted. */
  correct(word: string): boolean;
  /** Best first; nothing for words over `maxSuggestLength` letters. */
  suggest(word: string): Promise<string[]>;
  /** Resolves once the engine has answered every one of these words. */
  prepare?(words: readonly string[]): Promise<void>;
}

export interface Misspelling {
  blockId: string;
  field: "text" | "audio";
  start: number;
  end: number;
  word: string;
}

export const maxDictionaryWords = documentLimits.dictionaryWords;
export const maxSuggestLength = 24;

/** Runs of letters, continued by an apostrophe and more letters any number of times. */
const wordPattern = /\p{L}+(?:['\u2019]\p{L}+)*/gu;

export function normalWord(word: string): string {
  return word.toLowerCase().replace(/\u2019/g, "'");
}

export function wordsOf(text: string): { word: string; start: number; end: number }[] {
  const out: { word: string; start: number; end: number }[] = [];
  for (const m of text.matchAll(wordPattern)) out.push({ word: m[0], start: m.index, end: m.index + m[0].length });
  return out;
}

const checkedTypes = new Set<Block["type"]>([
  "action", "dialogue", "parenthetical", "centered", "lyric", "shot", "synopsis", "note", "paragraph", "av_row",
]);
const namingTypes = new Set<Block["type"]>(["character", "scene_heading", "transition"]);
const headingWords = new Set([
  "int", "ext", "est", "i", "e", "day", "night", "morning", "evening", "afternoon", "dusk", "dawn", "later", "continuous",
  "same", "moments", "cont", "d", "v", "o", "s", "f",
]);
export const scriptAbbreviations: readonly string[] = [
  "vo", "os", "oc", "sfx", "vfx", "fx", "mos", "pov", "ots", "cu", "ecu", "mcu", "ms", "ws", "els", "ls", "anncr", "vo's",
  "cont'd", "contd", "int", "ext", "intercut", "superimpose", "smash", "fade", "dissolve", "cgi", "b-roll", "broll", "dp",
  "pa", "ad", "tv", "ok", "okay",
];

const withoutPossessive = (w: string): string => (w.endsWith("'s") ? w.slice(0, -2) : w);

/** The words a script names (cues, headings, transitions), the script abbreviations and its own dictionary. */
export function knownWords(doc: ScriptDocument): Set<string> {
  const known = new Set(scriptAbbreviations);
  for (const block of doc.blocks) {
    if (!namingTypes.has(block.type)) continue;
    for (const { word } of wordsOf(block.text)) {
      const w = normalWord(word);
      if (headingWords.has(w)) continue;
      known.add(w);
      known.add(withoutPossessive(w));
    }
  }
  for (const w of doc.dictionary ?? []) known.add(normalWord(w));
  return known;
}

const capitals = /^\p{Lu}+(?:'\p{Lu}+)*$/u;
const initialCapital = /^\p{Lu}/u;

export function isAccepted(word: string, speller: Speller, known: ReadonlySet<string>): boolean {
  if (word.length < 2) return true;
  const normal = normalWord(word);
  if (known.has(normal) || known.has(withoutPossessive(normal))) return true;
  const straight = word.replace(/\u2019/g, "'");
  if (speller.correct(straight)) return true;
  if ((capitals.test(straight) || initialCapital.test(straight)) && speller.correct(straight.toLowerCase())) return true;
  return false;
}

/** The fields of a block that are checked, with their texts. */
export function checkedFields(block: Block): ["text" | "audio", string][] {
  if (!checkedTypes.has(block.type)) return [];
  const fields: ["text" | "audio", string][] = [["text", block.text]];
  if (block.type === "av_row" && block.audio !== undefined) fields.push(["audio", block.audio]);
  return fields;
}

export function blockMisspellings(
  block: Block,
  speller: Speller,
  known: ReadonlySet<string>,
  ignored: ReadonlySet<string>,
): Misspelling[] {
  const out: Misspelling[] = [];
  for (const [field, text] of checkedFields(block)) {
    for (const { word, start, end } of wordsOf(text)) {
      if (ignored.has(normalWord(word)) || isAccepted(word, speller, known)) continue;
      out.push({ blockId: block.id, field, start, end, word });
    }
  }
  return out;
}

export function findMisspellings(doc: ScriptDocument, speller: Speller, ignored: ReadonlySet<string>): Misspelling[] {
  const known = knownWords(doc);
  const out: Misspelling[] = [];
  for (const block of doc.blocks) for (const m of blockMisspellings(block, speller, known, ignored)) out.push(m);
  return out;
}

/** Every word the engine is asked about for these blocks: the dialog prepares them in one batch. */
export function engineQuestions(doc: ScriptDocument): string[] {
  const words = new Set<string>();
  for (const block of doc.blocks) {
    for (const [, text] of checkedFields(block)) {
      for (const { word } of wordsOf(text)) {
        const straight = word.replace(/\u2019/g, "'");
        words.add(straight);
        words.add(straight.toLowerCase());
      }
    }
  }
  return [...words];
}

function isTransposition(a: string, b: string): boolean {
  if (a.length !== b.length || a === b) return false;
  let i = 0;
  while (a[i] === b[i]) i++;
  return i + 1 < a.length && a[i] === b[i + 1] && a[i + 1] === b[i] && a.slice(i + 2) === b.slice(i + 2);
}

const isLower = (w: string): boolean => w === w.toLowerCase();

export async function rankSuggestions(word: string, speller: Speller, max = 6): Promise<string[]> {
  const allCaps = word.length > 1 && word === word.toUpperCase() && word !== word.toLowerCase();
  const capital = !allCaps && initialCapital.test(word);
  const asked = allCaps || capital ? word.toLowerCase() : word;
  const given = await speller.suggest(asked);
  const ranked = given
    .map((s, order) => ({ s, order, rank: (isTransposition(asked, s) ? 0 : 2) + (isLower(s) === isLower(asked) ? 0 : 1) }))
    .sort((a, b) => a.rank - b.rank || a.order - b.order)
    .map(({ s }) => (allCaps ? s.toUpperCase() : capital ? s.charAt(0).toUpperCase() + s.slice(1) : s));
  return [...new Set(ranked)].slice(0, max);
}

/** True when the word can go into the script's dictionary (loading refuses longer entries). */
export function canLearn(word: string): boolean {
  const w = normalWord(word).trim();
  return w !== "" && w.length <= documentLimits.dictionaryWord;
}

export function learnWord(doc: ScriptDocument, word: string): ScriptDocument {
  const w = normalWord(word).trim();
  if (!canLearn(w)) return doc;
  const words = doc.dictionary ?? [];
  if (words.includes(w)) return doc;
  const dictionary = [...words, w].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)).slice(0, maxDictionaryWords);
  return { ...doc, dictionary };
}

export function forgetWord(doc: ScriptDocument, word: string): ScriptDocument {
  const w = normalWord(word).trim();
  const words = doc.dictionary ?? [];
  const dictionary = words.filter((entry) => normalWord(entry) !== w);
  if (dictionary.length === words.length) return doc;
  const { dictionary: _gone, ...rest } = doc;
  return dictionary.length === 0 ? rest : { ...rest, dictionary };
}

/**
 * Replaces the misses by a word, from the last to the first in each block, skipping a miss whose
 * text no longer reads the missed word. Audio misses change the row's audio column.
 */
export function replaceMisses(doc: ScriptDocument, misses: readonly Misspelling[], replacement: string): ScriptDocument {
  const byBlock = new Map<string, Misspelling[]>();
  for (const m of misses) {
    const list = byBlock.get(m.blockId);
    if (list) list.push(m);
    else byBlock.set(m.blockId, [m]);
  }
  const edits: Edit[] = [];
  for (const block of doc.blocks) {
    const list = byBlock.get(block.id);
    if (!list) continue;
    byBlock.delete(block.id);
    // one replacement at a time, so styles elsewhere in the block stay on their letters
    let next = block;
    let audio = block.audio ?? "";
    for (const m of [...list].sort((a, b) => b.start - a.start)) {
      const field = m.field === "audio" ? audio : next.text;
      if (field.slice(m.start, m.end) !== m.word) continue;
      const replaced = field.slice(0, m.start) + replacement + field.slice(m.end);
      if (m.field === "audio") audio = replaced;
      else next = replaceBlockText(next, replaced);
    }
    const changes: Partial<Block> = {};
    if (next.text !== block.text) {
      changes.text = next.text;
      if (next.styles !== block.styles) changes.styles = next.styles;
    }
    if (block.audio !== undefined && audio !== block.audio) changes.audio = audio;
    if (Object.keys(changes).length > 0) edits.push({ kind: "update", blockId: block.id, changes });
  }
  return applyEdits(doc, edits);
}

/** The text around a miss for the dialog: up to 60 characters each side, cut at a space with "…". */
export function missContext(text: string, start: number, end: number): { before: string; word: string; after: string } {
  let before = text.slice(Math.max(0, start - 60), start);
  if (start > 60) {
    const space = before.indexOf(" ");
    before = "…" + (space >= 0 ? before.slice(space + 1) : before);
  }
  let after = text.slice(end, end + 60);
  if (end + 60 < text.length) {
    const space = after.lastIndexOf(" ");
    after = (space >= 0 ? after.slice(0, space) : after) + "…";
  }
  return { before, word: text.slice(start, end), after };
}

// ---- the switch for spelling while typing ----

const storageKey = "quillary.spelling";

export function spellingOn(): boolean {
  try {
    return localStorage.getItem(storageKey) !== "off";
  } catch {
    return true;
  }
}

export function setSpellingOn(on: boolean): void {
  try {
    localStorage.setItem(storageKey, on ? "on" : "off");
  } catch {
    // a storage failure leaves the switch as it was
  }
}
