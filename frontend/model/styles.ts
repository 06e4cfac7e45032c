// Inline bold, italic and underline as ranges of a block's text, kept in one normal form.
import { orderBlock, type Block, type TextStyle } from "./document";
import { checkBlockSize } from "./limits";

export const BOLD = 1;
export const ITALIC = 2;
export const UNDERLINE = 4;

export interface StyleRun {
  text: string;
  bold: boolean;
  italic: boolean;
  underline: boolean;
}

function flagsOf(style: TextStyle): number {
  return (style.bold ? BOLD : 0) | (style.italic ? ITALIC : 0) | (style.underline ? UNDERLINE : 0);
}

/** The style mask of each of `length` characters. */
export function styleMask(length: number, styles: readonly TextStyle[] | undefined): Uint8Array {
  const masks = new Uint8Array(length);
  if (!styles) return masks;
  for (const style of styles) {
    const bits = flagsOf(style);
    if (bits === 0) continue;
    const start = Math.min(length, Math.max(0, Math.floor(style.start)));
    const end = Math.min(length, Math.max(0, Math.floor(style.end)));
    for (let i = start; i < end; i++) masks[i] |= bits;
  }
  return masks;
}

function styleOf(start: number, end: number, mask: number): TextStyle {
  const style: TextStyle = { start, end };
  if (mask & BOLD) style.bold = true;
  if (mask & ITALIC) style.italic = true;
  if (mask & UNDERLINE) style.underline = true;
  return style;
}

/** One range per maximal run of equal non-zero masks. */
export function rangesFromMasks(masks: ArrayLike<number>): TextStyle[] {
  const out: TextStyle[] = [];
  let i = 0;
  while (i < masks.length) {
    const mask = masks[i];
    let j = i + 1;
    while (j < masks.length && masks[j] === mask) j++;
    if (mask !== 0) out.push(styleOf(i, j, mask));
    i = j;
  }
  return out;
}

export function normalizeStyles(text: string, styles: readonly TextStyle[] | undefined): TextStyle[] {
  if (!styles || styles.length === 0) return [];
  return rangesFromMasks(styleMask(text.length, styles));
}

/** The text cut into consecutive runs of equal mask; joined they give back the text. */
export function styleRuns(text: string, styles: readonly TextStyle[] | undefined): StyleRun[] {
  const masks = styleMask(text.length, styles);
  const runs: StyleRun[] = [];
  let i = 0;
  while (i < text.length) {
    let j = i + 1;
    while (j < text.length && masks[j] === masks[i]) j++;
    runs.push({
      text: text.slice(i, j),
      bold: (masks[i] & BOLD) !== 0,
      italic: (masks[i] & ITALIC) !== 0,
      underline: (masks[i] & UNDERLINE) !== 0,
    });
    i = j;
  }
  return runs;
}

/** The block with the given styles, or without the field when nothing is styled. */
export function withStyles(block: Block, styles: TextStyle[]): Block {
  return orderBlock({ ...block, styles: styles.length > 0 ? styles : undefined });
}

/**
 * The masks of `newText` carried over from `oldText`: the common prefix and suffix keep theirs,
 * the changed stretch takes the mask of the old character at the edit point (or the one before it
 * when the edit is at the end).
 */
function carryMasks(oldText: string, oldMasks: Uint8Array, newText: string): Uint8Array {
  const oldLen = oldText.length;
  const newLen = newText.length;
  let prefix = 0;
  while (prefix < oldLen && prefix < newLen && oldText.charCodeAt(prefix) === newText.charCodeAt(prefix)) prefix++;
  let suffix = 0;
  const maxSuffix = Math.min(oldLen, newLen) - prefix;
  while (suffix < maxSuffix && oldText.charCodeAt(oldLen - 1 - suffix) === newText.charCodeAt(newLen - 1 - suffix)) suffix++;
  const middle = prefix < oldLen ? oldMasks[prefix] : oldLen > 0 ? oldMasks[oldLen - 1] : 0;
  const masks = new Uint8Array(newLen);
  masks.set(oldMasks.subarray(0, prefix), 0);
  masks.fill(middle, prefix, newLen - suffix);
  masks.set(oldMasks.subarray(oldLen - suffix), newLen - suffix);
  return masks;
}

/**
 * The block with its text replaced and its styles carried over. Refuses (DocumentError) a block
 * that would be too long to load.
 */
export function replaceBlockText(block: Block, newText: string): Block {
  if (newText === block.text) return block;
  let next: Block;
  if (!block.styles || block.styles.length === 0) {
    next = { ...block, text: newText };
  } else {
    const masks = carryMasks(block.text, styleMask(block.text.length, block.styles), newText);
    next = withStyles({ ...block, text: newText }, rangesFromMasks(masks));
  }
  checkBlockSize(next);
  return next;
}

const isSpace = (ch: string): boolean => /\s/.test(ch);

/** The styles of each page line into which a block's text was wrapped, in that line's offsets. */
export function wrapStyles(text: string, styles: readonly TextStyle[] | undefined, lines: readonly string[]): TextStyle[][] {
  const masks = styleMask(text.length, styles);
  const chars: string[] = [];
  const charMasks: number[] = [];
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (isSpace(ch)) continue;
    const upper = ch.toUpperCase();
    for (let k = 0; k < upper.length; k++) {
      chars.push(upper[k]);
      charMasks.push(masks[i]);
    }
  }
  let pos = 0;
  const out: TextStyle[][] = [];
  for (const line of lines) {
    const lineMasks = new Uint8Array(line.length);
    const spaces: number[] = [];
    for (let i = 0; i < line.length; i++) {
      const ch = line[i];
      if (isSpace(ch)) {
        spaces.push(i);
        continue;
      }
      const upper = ch.toUpperCase();
      let match = pos + upper.length <= chars.length;
      for (let k = 0; match && k < upper.length; k++) match = chars[pos + k] === upper[k];
      if (match) {
        lineMasks[i] = charMasks[pos];
        pos += upper.length;
      }
    }
    for (const i of spaces) {
      if (i === 0 || i === line.length - 1) continue;
      let l = i - 1;
      while (l > 0 && isSpace(line[l])) l--;
      let r = i + 1;
      while (r < line.length - 1 && isSpace(line[r])) r++;
      lineMasks[i] = isSpace(line[l]) || isSpace(line[r]) ? 0 : lineMasks[l] & lineMasks[r];
    }
    out.push(rangesFromMasks(lineMasks));
  }
  return out;
}

// ---- Fountain emphasis ----

type Token = { marker: false; ch: string } | { marker: true; text: string };

/**
 * Written between two markers that would otherwise run together ("**a**" then "*b*"); the reader
 * drops it there. Any further ones directly after it are text.
 */
const markerBreak = "\u2060";

/** True when `text[i]`, a marker break, stands before (other breaks and then) a marker character. */
function breaksMarkers(text: string, i: number): boolean {
  let j = i + 1;
  while (j < text.length && text[j] === markerBreak) j++;
  return text[j] === "*" || text[j] === "_";
}

function tokenize(text: string): Token[] {
  const tokens: Token[] = [];
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (ch === markerBreak && tokens[tokens.length - 1]?.marker && breaksMarkers(text, i)) {
      for (i++; text[i] === markerBreak; i++) tokens.push({ marker: false, ch: markerBreak });
    } else if (ch === "\\" && i + 1 < text.length && "*_\\".includes(text[i + 1])) {
      tokens.push({ marker: false, ch: text[i + 1] });
      i += 2;
    } else if (ch === "*") {
      let n = 0;
      while (i + n < text.length && text[i + n] === "*") n++;
      i += n;
      while (n > 0) {
        const take = Math.min(3, n);
        tokens.push({ marker: true, text: "*".repeat(take) });
        n -= take;
      }
    } else if (ch === "_") {
      let n = 0;
      while (i + n < text.length && text[i + n] === "_") n++;
      if (n === 1) tokens.push({ marker: true, text: "_" });
      else for (let k = 0; k < n; k++) tokens.push({ marker: false, ch: "_" });
      i += n;
    } else {
      tokens.push({ marker: false, ch });
      i++;
    }
  }
  return tokens;
}

/** Text and styles read from Fountain emphasis markup. */
export function parseEmphasis(text: string): { text: string; styles: TextStyle[] } {
  const tokens = tokenize(text);
  // pair markers: 1 opens, -1 closes, 0 stays text
  const role = new Int8Array(tokens.length);
  const open: number[] = [];
  for (let t = 0; t < tokens.length; t++) {
    const token = tokens[t];
    if (!token.marker) continue;
    let k = open.length - 1;
    while (k >= 0 && (tokens[open[k]] as { text: string }).text !== token.text) k--;
    if (k >= 0) {
      role[open[k]] = 1;
      role[t] = -1;
      open.length = k;
    } else {
      open.push(t);
    }
  }
  let bold = 0;
  let italic = 0;
  let underline = 0;
  let out = "";
  const masks: number[] = [];
  const mask = () => (bold > 0 ? BOLD : 0) | (italic > 0 ? ITALIC : 0) | (underline > 0 ? UNDERLINE : 0);
  for (let t = 0; t < tokens.length; t++) {
    const token = tokens[t];
    if (!token.marker || role[t] === 0) {
      const chars = token.marker ? token.text : token.ch;
      const m = mask();
      out += chars;
      for (let k = 0; k < chars.length; k++) masks.push(m);
      continue;
    }
    const d = role[t];
    if (token.text === "_") underline += d;
    else if (token.text === "*") italic += d;
    else if (token.text === "**") bold += d;
    else {
      bold += d;
      italic += d;
    }
  }
  return { text: out, styles: rangesFromMasks(masks) };
}

const escapeMarkup = (text: string): string => text.replace(/[\\*_]/g, (c) => `\\${c}`);

/** The text written with Fountain emphasis markup. */
export function writeEmphasis(text: string, styles: readonly TextStyle[] | undefined): string {
  const normal = normalizeStyles(text, styles);
  if (normal.length === 0) {
    // A backslash pair would be read back as one backslash, so it is escaped too.
    return /[*_]|\\\\/.test(text) ? escapeMarkup(text) : text;
  }
  // Pieces of the output, each either markers or text (escaped, so it holds no marker character).
  const pieces: { text: string; marker: boolean }[] = [];
  const put = (piece: string, marker: boolean) => {
    if (piece !== "") pieces.push({ text: piece, marker });
  };
  for (const run of styleRuns(text, normal)) {
    if (!run.bold && !run.italic && !run.underline) {
      put(escapeMarkup(run.text), false);
      continue;
    }
    const m = /^(\s*)([\s\S]*?)(\s*)$/.exec(run.text) as RegExpExecArray;
    const [, lead, core, trail] = m;
    if (core === "") {
      put(run.text, false);
      continue;
    }
    const marker = run.bold && run.italic ? "***" : run.bold ? "**" : run.italic ? "*" : "";
    const u = run.underline ? "_" : "";
    put(lead, false);
    put(u + marker, true);
    put(escapeMarkup(core), false);
    put(marker + u, true);
    put(trail, false);
  }
  // Markers that touch the next markers, or only marker breaks and then markers, would read as
  // other markers: a break goes between them.
  let out = "";
  pieces.forEach((piece, k) => {
    out += piece.text;
    if (!piece.marker) return;
    let next = k + 1;
    while (next < pieces.length && !pieces[next].marker && /^\u2060+$/.test(pieces[next].text)) next++;
    if (pieces[next]?.marker) out += markerBreak;
  });
  return out;
}
