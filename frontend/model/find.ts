// Finding a literal query in block texts and replacing every hit.
import type { Block, ScriptDocument } from "./document";
import { checkBlockSize } from "./limits";
import { rangesFromMasks, styleMask, withStyles } from "./styles";

export interface FindOptions {
  matchCase?: boolean;
  wholeWord?: boolean;
}

export interface FindMatch {
  index: number;
  start: number;
  end: number;
}

const syntax = /[\\^$.*+?()[\]{}|/]/g;

/** The matcher for a query, or undefined for the empty query. */
export function searchPattern(query: string, options: FindOptions = {}): RegExp | undefined {
  if (query === "") return undefined;
  let source = query.replace(syntax, (c) => `\\${c}`);
  if (options.wholeWord) source = `(?<![\\p{L}\\p{N}_])${source}(?![\\p{L}\\p{N}_])`;
  return new RegExp(source, options.matchCase ? "gu" : "giu");
}

function hitsIn(text: string, pattern: RegExp): [number, number][] {
  const hits: [number, number][] = [];
  pattern.lastIndex = 0;
  for (let m = pattern.exec(text); m !== null; m = pattern.exec(text)) {
    hits.push([m.index, m.index + m[0].length]);
  }
  return hits;
}

/** Every hit, text by text in list order and left to right within a text. */
export function findMatches(texts: readonly string[], query: string, options: FindOptions = {}): FindMatch[] {
  const pattern = searchPattern(query, options);
  if (!pattern) return [];
  const out: FindMatch[] = [];
  texts.forEach((text, index) => {
    for (const [start, end] of hitsIn(text, pattern)) out.push({ index, start, end });
  });
  return out;
}

/**
 * The block with every hit replaced, one hit at a time: text before, between and after the hits
 * keeps its styles, and each replacement takes the style of the text it replaces (of the replaced
 * character at the first difference, or of its last character when the replacement only adds).
 */
function replaceHits(block: Block, hits: readonly [number, number][], replacement: string): Block {
  const old = block.text;
  let text = "";
  let last = 0;
  for (const [start, end] of hits) {
    text += old.slice(last, start) + replacement;
    last = end;
  }
  text += old.slice(last);
  if (text === old) return block;
  let next: Block;
  if (!block.styles || block.styles.length === 0) {
    next = { ...block, text };
  } else {
    const oldMasks = styleMask(old.length, block.styles);
    const masks = new Uint8Array(text.length);
    let from = 0;
    let to = 0;
    for (const [start, end] of hits) {
      masks.set(oldMasks.subarray(from, start), to);
      to += start - from;
      let prefix = 0;
      while (prefix < replacement.length && start + prefix < end && replacement.charCodeAt(prefix) === old.charCodeAt(start + prefix)) prefix++;
      let suffix = 0;
      while (
        suffix < replacement.length - prefix &&
        suffix < end - start - prefix &&
        replacement.charCodeAt(replacement.length - 1 - suffix) === old.charCodeAt(end - 1 - suffix)
      ) {
        suffix++;
      }
      const middle = start + prefix < end ? oldMasks[start + prefix] : oldMasks[end - 1];
      masks.set(oldMasks.subarray(start, start + prefix), to);
      masks.fill(middle, to + prefix, to + replacement.length - suffix);
      masks.set(oldMasks.subarray(end - suffix, end), to + replacement.length - suffix);
      to += replacement.length;
      from = end;
    }
    masks.set(oldMasks.subarray(from), to);
    next = withStyles({ ...block, text }, rangesFromMasks(masks));
  }
  checkBlockSize(next);
  return next;
}

/** The document with every hit in block texts replaced literally, and the number replaced. */
export function replaceAllMatches(
  doc: ScriptDocument,
  query: string,
  replacement: string,
  options: FindOptions = {},
): { doc: ScriptDocument; count: number } {
  const pattern = searchPattern(query, options);
  if (!pattern) return { doc, count: 0 };
  let count = 0;
  let blocks: Block[] | undefined;
  doc.blocks.forEach((block, i) => {
    const hits = hitsIn(block.text, pattern);
    if (hits.length === 0) return;
    count += hits.length;
    const next = replaceHits(block, hits, replacement);
    if (next === block) return;
    blocks ??= doc.blocks.slice();
    blocks[i] = next;
  });
  return { doc: blocks ? { ...doc, blocks } : doc, count };
}
