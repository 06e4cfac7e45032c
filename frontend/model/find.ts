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

/**
 * The matcher for a query, or undefined for the empty query. It runs over decomposed text (NFD),
 * so that "é" typed as one character or as "e" and an accent match alike.
 */
export function searchPattern(query: string, options: FindOptions = {}): RegExp | undefined {
  if (query === "") return undefined;
  let source = query.normalize("NFD").replace(syntax, (c) => `\\${c}`);
  // A combining mark belongs to the letter before it.
  if (options.wholeWord) source = `(?<![\\p{L}\\p{N}\\p{M}_])${source}(?![\\p{L}\\p{N}\\p{M}_])`;
  return new RegExp(source, options.matchCase ? "gu" : "giu");
}

const markAt = /\p{M}/uy;

/** True when the text has a combining mark at offset `i`. */
function isMark(text: string, i: number): boolean {
  markAt.lastIndex = i;
  return markAt.test(text);
}

const sizeAt = (text: string, i: number): number => ((text.codePointAt(i) as number) > 0xffff ? 2 : 1);

const lengths = new Map<number, number>();

/** The length of one UTF-16 unit's decomposition. */
function decomposedLength(unit: number): number {
  let n = lengths.get(unit);
  if (n === undefined) {
    n = String.fromCharCode(unit).normalize("NFD").length;
    if (lengths.size < 4096) lengths.set(unit, n);
  }
  return n;
}

/**
 * A text decomposed, and for each offset of the decomposition where one of the text's characters
 * starts (with the marks that follow it), the offset in the text; -1 elsewhere. Absent when the
 * text is its own decomposition.
 */
function decompose(text: string): { text: string; origin?: Int32Array } {
  const nfd = text.normalize("NFD");
  if (nfd === text) return { text };
  const origin = new Int32Array(nfd.length + 1).fill(-1);
  // A character with the marks after it decomposes on its own: the pieces make up the whole.
  let at = 0;
  let i = 0;
  while (i < text.length) {
    origin[at] = i;
    const c = text.charCodeAt(i);
    if (c < 0xc0 && (i + 1 === text.length || text.charCodeAt(i + 1) < 0x300)) {
      at++;
      i++;
      continue;
    }
    let j = i + sizeAt(text, i);
    while (j < text.length && isMark(text, j)) j += sizeAt(text, j);
    at += j === i + 1 ? decomposedLength(c) : text.slice(i, j).normalize("NFD").length;
    i = j;
  }
  origin[nfd.length] = text.length;
  return { text: nfd, origin };
}

let graphemes: Intl.Segmenter | undefined;

/** True when offset `i` of a text falls between two user-perceived characters. */
function atBoundary(text: string, i: number, segments: () => Intl.Segments): boolean {
  if (i <= 0 || i >= text.length) return true;
  const after = text.charCodeAt(i);
  // Below the combining marks a character starts a new one, after another such character (unless
  // it is the LF of CR LF) or after a mark.
  if (after < 0x300) {
    const before = text.charCodeAt(i - 1);
    if (before < 0x300 ? !(before === 13 && after === 10) : isMark(text, i - 1)) return true;
  } else if (after === 0x200d || isMark(text, i)) {
    return false;
  }
  return segments().containing(i)?.index === i;
}

/**
 * The hits in a text as offsets of the text itself. A hit starts and ends between whole
 * characters: "cafe" is not found in "café", nor one person inside a family emoji.
 */
function hitsIn(original: string, pattern: RegExp): [number, number][] {
  const { text, origin } = decompose(original);
  const hits: [number, number][] = [];
  let segments: Intl.Segments | undefined;
  const segmentsOf = () => {
    graphemes ??= new Intl.Segmenter(undefined, { granularity: "grapheme" });
    return (segments ??= graphemes.segment(text));
  };
  pattern.lastIndex = 0;
  for (let m = pattern.exec(text); m !== null; m = pattern.exec(text)) {
    const start = m.index;
    const end = start + m[0].length;
    const from = origin ? origin[start] : start;
    const to = origin ? origin[end] : end;
    if (from >= 0 && to >= 0 && atBoundary(text, start, segmentsOf) && atBoundary(text, end, segmentsOf)) {
      hits.push([from, to]);
    } else {
      // Not a hit: look again from the next character.
      pattern.lastIndex = start + sizeAt(text, start);
    }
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
