// Spelling misses per block text, as the editor underlines them.
import type { BlockType, ScriptDocument } from "../model";
import { blockMisspellings, knownWords, type Misspelling, type Speller } from "./spelling";

export const maxCachedTexts = 20_000;

export const textKey = (type: string, text: string): string => `${type}\u0000${text}`;

/** A speller that can say how often it answered a word by default, before the engine did. */
interface CountingSpeller extends Speller {
  readonly defaultAnswers?: number;
}

/**
 * Misses of the text field, keyed by block type and text. Emptied above 20,000 texts and whenever
 * the speller, the known words or the ignored words change; texts checked before the engine had
 * answered are dropped when its answers come (`answersArrived`).
 */
export class MissCache {
  private readonly entries = new Map<string, { misses: Misspelling[]; waited: boolean }>();
  private speller: CountingSpeller | null = null;
  private known: ReadonlySet<string> = new Set();
  private ignored: ReadonlySet<string> = new Set();
  private namingBlocks: readonly unknown[] = [];
  private dictionary: readonly string[] | undefined;

  /** Takes the inputs; true when they changed (and the cache was emptied). */
  update(speller: Speller | null, doc: ScriptDocument, ignored: ReadonlySet<string>): boolean {
    const naming = doc.blocks.filter((b) => b.type === "character" || b.type === "scene_heading" || b.type === "transition");
    const sameNaming =
      naming.length === this.namingBlocks.length && naming.every((b, i) => b === this.namingBlocks[i]) && doc.dictionary === this.dictionary;
    if (speller === this.speller && ignored === this.ignored && sameNaming) return false;
    this.speller = speller;
    this.ignored = ignored;
    if (!sameNaming) {
      this.namingBlocks = naming;
      this.dictionary = doc.dictionary;
      this.known = knownWords(doc);
    }
    this.entries.clear();
    return true;
  }

  misses(type: string, text: string): readonly Misspelling[] {
    const speller = this.speller;
    if (!speller || text === "") return [];
    const key = textKey(type, text);
    const hit = this.entries.get(key);
    if (hit) return hit.misses;
    if (this.entries.size >= maxCachedTexts) this.entries.clear();
    const before = speller.defaultAnswers ?? 0;
    const misses = blockMisspellings({ id: "", type: type as BlockType, text }, speller, this.known, this.ignored);
    this.entries.set(key, { misses, waited: (speller.defaultAnswers ?? 0) !== before });
    return misses;
  }

  /** Drops the texts checked before the engine answered, and gives their keys (`textKey`). */
  answersArrived(): Set<string> {
    const dropped = new Set<string>();
    for (const [key, entry] of this.entries) {
      if (entry.waited) {
        this.entries.delete(key);
        dropped.add(key);
      }
    }
    return dropped;
  }
}
