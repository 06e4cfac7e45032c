// Dialogue helpers over a script: a typed "NAME: line" as a cue and its dialogue, the other
// speaker of an exchange, and dual dialogue on a cue.
import { makeBlock, type Block, type Edit, type ScriptDocument } from "../model";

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
