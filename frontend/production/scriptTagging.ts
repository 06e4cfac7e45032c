// Tagging from the script page: the selected words become a tag of their scene, and with "All
// scenes" every scene that mentions them gets one too. What a tagging added can be taken back
// alone, and put back, whatever changed in the production since.
import type { ScriptDocument } from "../model";
import { tagEveryMention, tagSelection } from "./breakdown";
import type { Production, Tag } from "./production";

export interface ScriptRange {
  blockId: string;
  start: number;
  end: number;
}

/** The production with the range tagged in its scene, and in every scene mentioning it when `everyMention`. */
export function tagFromScript(
  production: Production,
  doc: ScriptDocument,
  range: ScriptRange,
  category: string,
  everyMention: boolean,
): Production {
  const tagged = tagSelection(production, doc, range, category);
  if (!everyMention) return tagged;
  const block = doc.blocks.find((b) => b.id === range.blockId);
  if (block === undefined) return tagged;
  const text = block.text.slice(Math.min(range.start, range.end), Math.max(range.start, range.end));
  return tagEveryMention(tagged, doc, category, text).production;
}

/** The tags of `after` that `before` does not have. */
export function tagsAdded(before: Production, after: Production): Tag[] {
  if (before.tags === after.tags) return [];
  const had = new Set(before.tags.map((t) => t.id));
  return after.tags.filter((t) => !had.has(t.id));
}

/** The production without the tags of these ids. */
export function withoutTags(production: Production, ids: ReadonlySet<string>): Production {
  const tags = production.tags.filter((t) => !ids.has(t.id));
  return tags.length === production.tags.length ? production : { ...production, tags };
}

/** The production with these tags appended, those it still has left out. */
export function withTags(production: Production, tags: readonly Tag[]): Production {
  const has = new Set(production.tags.map((t) => t.id));
  const missing = tags.filter((t) => !has.has(t.id));
  return missing.length === 0 ? production : { ...production, tags: [...production.tags, ...missing] };
}
