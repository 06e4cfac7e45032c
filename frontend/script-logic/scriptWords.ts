// The word count of a script, as the writing log and the length check read it.
import type { Block, ScriptDocument } from "../model";

const uncounted = new Set(["note", "section", "synopsis"]);
const run = /\S+/g;

function countRuns(text: string): number {
  return text.match(run)?.length ?? 0;
}

// Blocks are never changed in place, so a block's count holds for as long as the block lives.
const counted = new WeakMap<Block, number>();

function blockWords(block: Block): number {
  let words = counted.get(block);
  if (words === undefined) {
    words = (uncounted.has(block.type) ? 0 : countRuns(block.text)) + (block.audio ? countRuns(block.audio) : 0);
    counted.set(block, words);
  }
  return words;
}

/** Runs of non-space characters in every block but notes, sections and synopses, audio columns included. */
export function scriptWords(doc: ScriptDocument): number {
  let words = 0;
  for (const block of doc.blocks) words += blockWords(block);
  return words;
}
