// Dialogue helpers over a script: a typed "NAME: line" as a cue and its dialogue, the other
// speaker of an exchange, dual dialogue on a cue, speeches and their counts, and renaming a character.
import { makeBlock, replaceBlockText, type Block, type Edit, type ScriptDocument } from "../model";
import { escapeRegExp } from "./regExp";

export interface InlineDialogue {
  name: string;
  extension?: string;
  dialogue: string;
}

const inlineDialogue = /^(\p{Lu}[\p{Lu}0-9 .'’-]{0,30}?) *(?:\(([^)]*)\))?:\s*([\s\S]*)$/u;

const notNames = new Set([
  "INT", "EXT", "EST", "I/E", "FADE", "FADE IN", "FADE OUT", "CUT", "DISSOLVE", "SMASH CUT", "MATCH CUT",
  "JUMP CUT", "BACK", "INTERCUT", "SUPER", "SUPERIMPOSE", "TITLE", "TITLE CARD", "CARD", "CHYRON", "LATER",
  "MOMENTS LATER", "CONTINUOUS", "MONTAGE", "SERIES OF SHOTS", "FLASHBACK", "END FLASHBACK", "INSERT",
  "ANGLE ON", "CLOSE ON", "POV", "BACK TO SCENE", "NOTE", "SFX", "VFX", "MUSIC", "SOUND", "GFX", "LOGO",
  "THE END", "END", "SCENE", "ACT", "TEASER", "TAG", "COLD OPEN",
]);
const actWord = /^ACT \p{Lu}+$/u;
const endsInTo = /(?:^|[^\p{L}\p{N}])TO$/u;

/** A line typed as "NAME: words" (optionally "NAME (EXT): words"), or null. */
export function parseInlineDialogue(text: string): InlineDialogue | null {
  const m = inlineDialogue.exec(text);
  if (!m) return null;
  const name = m[1].trim();
  const dialogue = m[3].trim();
  if (dialogue === "" || endsInTo.test(name) || notNames.has(name) || actWord.test(name)) return null;
  const extension = m[2]?.trim();
  return extension ? { name, extension, dialogue } : { name, dialogue };
}

/** Edits that turn an action line typed as "NAME: words" into a cue and a dialogue block. */
export function splitInlineDialogue(block: Block): { dialogueId: string; edits: Edit[] } | null {
  const parsed = parseInlineDialogue(block.text);
  if (!parsed) return null;
  const dialogue = makeBlock("dialogue", parsed.dialogue);
  const changes: Partial<Block> = { type: "character", text: parsed.name };
  if (parsed.extension !== undefined) changes.extension = parsed.extension;
  return {
    dialogueId: dialogue.id,
    edits: [
      { kind: "update", blockId: block.id, changes },
      { kind: "insert", afterId: block.id, block: dialogue },
    ],
  };
}

/** The speaker before the latest one, walking back from `index` to the scene's heading. */
export function otherSpeaker(doc: ScriptDocument, index: number): string | null {
  const kept: string[] = [];
  for (let i = Math.min(index, doc.blocks.length - 1); i >= 0; i--) {
    const block = doc.blocks[i];
    if (block.type === "scene_heading") break;
    if (block.type !== "character") continue;
    const name = block.text.trim().toUpperCase();
    if (!kept.includes(name)) kept.push(name);
    if (kept.length === 2) return kept[1];
  }
  return null;
}

/** The edit that switches dual dialogue on the cue of the speech at `index`, or null. */
export function toggleDualEdits(doc: ScriptDocument, index: number): Edit[] | null {
  let cue = -1;
  for (let i = Math.min(index, doc.blocks.length - 1); i >= 0; i--) {
    const type = doc.blocks[i].type;
    if (type === "character") {
      cue = i;
      break;
    }
    if (type !== "dialogue" && type !== "parenthetical") break;
  }
  if (cue <= 0) return null;
  const block = doc.blocks[cue];
  const before = doc.blocks[cue - 1].type;
  if (!block.dual && before !== "dialogue" && before !== "parenthetical") return null;
  return [{ kind: "update", blockId: block.id, changes: { dual: !block.dual } }];
}

// ---- speeches and their counts ----

export interface Speech {
  sceneId: string | null;
  sceneHeading: string | null;
  cue: Block;
  lines: Block[];
  words: number;
}

export interface SpeakerStat {
  name: string;
  speeches: number;
  words: number;
  scenes: number;
}

const wordRun = /\S+/g;
const countWords = (text: string): number => text.match(wordRun)?.length ?? 0;

/** Every cue of the script with the dialogue and parentheticals under it, in order. */
export function listSpeeches(doc: ScriptDocument): Speech[] {
  const speeches: Speech[] = [];
  let sceneId: string | null = null;
  let sceneHeading: string | null = null;
  const blocks = doc.blocks;
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i];
    if (block.type === "scene_heading") {
      sceneId = block.id;
      sceneHeading = block.text.toUpperCase();
      continue;
    }
    if (block.type !== "character") continue;
    const lines: Block[] = [];
    let words = 0;
    while (i + 1 < blocks.length && (blocks[i + 1].type === "dialogue" || blocks[i + 1].type === "parenthetical")) {
      const line = blocks[++i];
      lines.push(line);
      if (line.type === "dialogue") words += countWords(line.text);
    }
    speeches.push({ sceneId, sceneHeading, cue: block, lines, words });
  }
  return speeches;
}

const cueName = (text: string): string => text.trim().toUpperCase();

/** The speeches of one character, by the cue's name in any case. */
export function characterSpeeches(doc: ScriptDocument, name: string): Speech[] {
  const wanted = cueName(name);
  return listSpeeches(doc).filter((s) => cueName(s.cue.text) === wanted);
}

/** The distinct cue names of the script, trimmed, in upper case and sorted. */
export function cueNames(doc: ScriptDocument): string[] {
  const names = new Set<string>();
  for (const b of doc.blocks) if (b.type === "character" && b.text.trim() !== "") names.add(cueName(b.text));
  return [...names].sort();
}

/** Speeches, dialogue words and scenes per speaker: most speeches first, then most words. */
export function speakerStats(doc: ScriptDocument): SpeakerStat[] {
  const rows = new Map<string, { stat: SpeakerStat; scenes: Set<string | null> }>();
  for (const speech of listSpeeches(doc)) {
    const name = cueName(speech.cue.text);
    let row = rows.get(name);
    if (!row) {
      row = { stat: { name, speeches: 0, words: 0, scenes: 0 }, scenes: new Set() };
      rows.set(name, row);
    }
    row.stat.speeches++;
    row.stat.words += speech.words;
    row.scenes.add(speech.sceneId);
  }
  const stats = [...rows.values()].map(({ stat, scenes }) => ({ ...stat, scenes: scenes.size }));
  // Array.prototype.sort is stable: equal rows keep their order of first appearance.
  return stats.sort((a, b) => b.speeches - a.speeches || b.words - a.words);
}

// ---- rename ----


function inCaseOf(match: string, name: string): string {
  if (match === match.toUpperCase() && match !== match.toLowerCase()) return name.toUpperCase();
  if (match === match.toLowerCase() && match !== match.toUpperCase()) return name.toLowerCase();
  return name.replace(/\S+/g, (w) => w.charAt(0).toUpperCase() + w.slice(1).toLowerCase());
}

/**
 * The script with a character renamed in every cue and wherever the name stands alone in the
 * text, each replacement in the case of the words it replaces. Throws DocumentError when a block
 * would grow past what a document may hold.
 */
export function renameCharacter(doc: ScriptDocument, from: string, to: string): { doc: ScriptDocument; changed: number } {
  const oldName = from.trim().toUpperCase();
  const newName = to.trim();
  if (oldName === "" || newName === "" || oldName === newName.toUpperCase()) return { doc, changed: 0 };
  const pattern = new RegExp(`(?<![\\p{L}\\p{N}'’])${escapeRegExp(oldName)}(?![\\p{L}\\p{N}])`, "giu");
  let changed = 0;
  const replace = (text: string): string =>
    text.replace(pattern, (match) => {
      changed++;
      return inCaseOf(match, newName);
    });
  let blocks: Block[] | undefined;
  doc.blocks.forEach((block, i) => {
    let next = block;
    if (block.type === "character") {
      if (cueName(block.text) === oldName) {
        next = replaceBlockText(block, newName.toUpperCase());
        changed++;
      }
    } else if (block.type !== "scene_heading" && block.type !== "page_break") {
      next = replaceBlockText(block, replace(block.text));
      if (block.audio !== undefined) {
        const audio = replace(block.audio);
        if (audio !== block.audio) next = { ...next, audio };
      }
    }
    if (next !== block) {
      blocks ??= doc.blocks.slice();
      blocks[i] = next;
    }
  });
  return blocks ? { doc: { ...doc, blocks }, changed } : { doc, changed };
}
