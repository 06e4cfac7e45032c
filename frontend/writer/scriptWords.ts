// The word count of a script, as the writing log and the length check read it.
import type { ScriptDocument } from "../model";

const uncounted = new Set(["note", "section", "synopsis"]);
const run = /\S+/g;

function countRuns(text: string): number {
  return text.match(run)?.length ?? 0;
}

/** Runs of non-space characters in every block but notes, sections and synopses, audio columns included. */
export function scriptWords(doc: ScriptDocument): number {
  let words = 0;
  for (const block of doc.blocks) {
    if (!uncounted.has(block.type)) words += countRuns(block.text);
    if (block.audio) words += countRuns(block.audio);
  }
  return words;
}
