// The checking engine behind the speller: a Hunspell-compatible checker built from the en_US
// affix rules and word list. It runs in the spelling worker, and in Node for tests.
import nspell from "nspell";
import { maxSuggestLength } from "./spelling";

export interface SpellEngine {
  correct(word: string): boolean;
  suggest(word: string): string[];
}

export function createEngine(aff: string, dic: string): SpellEngine {
  const checker = nspell(aff, dic);
  return {
    correct: (word) => checker.correct(word),
    suggest: (word) => (word.length > maxSuggestLength ? [] : checker.suggest(word)),
  };
}
