// Typing the lines of a laid-out page (PDF, Word, RTF, indented plain text) by where they stand.
import { makeDocument, newId, orderBlock, type Block, type BlockType, type FormatId, type ScriptDocument, type TitlePage } from "../model";
import { documentLimits } from "../model";
import { splitCue } from "./cues";
import { headingPrefixSource } from "./headingPrefix";

/** One line of a laid-out page; `indent` is in inches. */
export interface LayoutLine {
  text: string;
  indent: number;
  page?: number;
  style?: string;
  centered?: boolean;
  right?: boolean;
  gapBefore?: boolean;
  cells?: { x: number; text: string }[];
}

export interface ClassifiedLines {
  doc: ScriptDocument;
  dropped: number;
}

// ---- paragraph style names ----

const styleRules: [RegExp, BlockType][] = [
  [/scene ?heading|^slug|^heading$/, "scene_heading"],
  [/^character|^char\b/, "character"],
  [/parenthetical|^paren/, "parenthetical"],
  [/^dialog/, "dialogue"],
  [/transition/, "transition"],
  [/^shot/, "shot"],
  [/^(?:action|general|description|scene description)/, "action"],
  [/^lyric/, "lyric"],
  [/^(?:new act|act break)/, "act_break"],
  [/^end of act/, "act_end"],
];

/** The element type a paragraph style name names, if any. */
export function styleNameTypes(name: string): BlockType | undefined {
  const n = name.trim().toLowerCase();
  for (const [pattern, type] of styleRules) if (pattern.test(n)) return type;
  return undefined;
}

// ---- line tests ----

/** A scene heading prefix, optionally after a scene number such as "12" or "12AB". */
const headingStart = new RegExp(`^(?:\\d+[A-Z]{0,2} )?${headingPrefixSource}`, "i");
const headingNumber = /^(\d+[A-Z]{0,2})\s+/;
const cueLike = /^[A-Z .'-]+(?:\s*\([^)]*\))?$/;
const furniture = [
  /^\(?(?:MORE|CONTINUED)\)?:?$/i,
  /^CONTINUED:\s*\(\d+\)$/i,
  /^\(CONT['\u2019]D\)$/i,
  /^\d+\.?$/,
  /^PAGE \d+(?: OF \d+)?$/i,
];
const transitions = [
  /^FADE (?:IN|OUT|TO BLACK)[:.]?$/,
  /^(?:(?:SMASH|MATCH|JUMP|HARD) )?CUT TO(?: BLACK)?[:.]$/,
  /^DISSOLVE TO:$/,
  /^WIPE TO:$/,
  /^[A-Z .'-]* TO:$/,
  /^THE END\.?$/,
  /^END OF (?:ACT|TEASER|EPISODE)/,
];
const actMarker = /^(?:TEASER|COLD OPEN|ACT (?:ONE|TWO|THREE|FOUR|FIVE|SIX)|ACT (?:[IVXLC]+|\d+)|TAG)$/;
const lower = /\p{Ll}/u;
const upper = /\p{Lu}/u;
const isCaps = (text: string): boolean => !lower.test(text) && upper.test(text);
const isTransition = (text: string): boolean => transitions.some((t) => t.test(text));

const collapse = (text: string): string => text.replace(/\s+/g, " ").trim();

/** Running headers and footers: texts that open or close most pages, unless they look like a cue. */
export function dropRunningLines(lines: readonly LayoutLine[]): { lines: LayoutLine[]; dropped: number } {
  const pages = new Map<number, number[]>();
  lines.forEach((line, i) => {
    const page = line.page ?? 1;
    const list = pages.get(page);
    if (list) list.push(i);
    else pages.set(page, [i]);
  });
  if (pages.size < 3) return { lines: lines.slice(), dropped: 0 };
  const candidates = new Map<number, string>();
  const counts = new Map<string, number>();
  for (const indices of pages.values()) {
    const picked = new Set([...indices.slice(0, 2), ...indices.slice(-2)]);
    const seen = new Set<string>();
    for (const i of picked) {
      const text = collapse(lines[i].text);
      if (text === "") continue;
      candidates.set(i, text);
      if (!seen.has(text)) {
        seen.add(text);
        counts.set(text, (counts.get(text) ?? 0) + 1);
      }
    }
  }
  const threshold = Math.max(3, Math.ceil(0.6 * pages.size));
  const drop = new Set<number>();
  for (const indices of pages.values()) {
    const done = new Set<string>();
    for (const i of indices) {
      const text = candidates.get(i);
      if (text === undefined || done.has(text)) continue;
      if ((counts.get(text) ?? 0) >= threshold && !cueLike.test(text)) {
        drop.add(i);
        done.add(text);
      }
    }
  }
  return { lines: lines.filter((_, i) => !drop.has(i)), dropped: drop.size };
}

const isSpaceChar = (ch: string): boolean => /\s/.test(ch);

/** A text without the asterisks that stand after white space at its end (revision marks). */
function withoutRevisionMarks(text: string): string {
  let stars = text.length;
  while (stars > 0 && text.charCodeAt(stars - 1) === 42 /* * */) stars--;
  if (stars === text.length) return text;
  let start = stars;
  while (start > 0 && isSpaceChar(text[start - 1])) start--;
  return start < stars ? text.slice(0, start) : text;
}

function cleanText(text: string): string {
  return withoutRevisionMarks(text.replace(/\u00a0/g, " ").replace(/[ \t]+/g, " ")).trim();
}

const oneLine = (text: string): boolean => !/[\n\r\u2028\u2029]/.test(text);

/** A heading's scene number written before it (and perhaps again after it), and the heading. */
function numberedHeading(text: string): { number: string; heading: string } | undefined {
  const m = headingNumber.exec(text);
  if (!m || m[0].length === text.length) return undefined;
  const number = m[1];
  const rest = text.slice(m[0].length);
  if (rest.length > number.length && rest.endsWith(number)) {
    let start = rest.length - number.length;
    while (start > 0 && isSpaceChar(rest[start - 1])) start--;
    if (start > 0 && start < rest.length - number.length) return oneLine(rest.slice(0, start)) ? { number, heading: rest.slice(0, start) } : undefined;
  }
  return oneLine(rest) ? { number, heading: rest } : undefined;
}

// ---- title page ----

const creditWords = /written by|screenplay by|teleplay by|draft|copyright|\u00a9/i;
const creditLine = /^(?:(?:written|screenplay|teleplay|story)\s+)?by\b/i;
const notAuthor = /based on|draft|copyright|\u00a9/i;

function opensScript(line: LayoutLine): boolean {
  return headingStart.test(line.text) || /^FADE IN/i.test(line.text) || (line.style !== undefined && styleNameTypes(line.style) === "scene_heading");
}

/** The title page at the front of the lines, and where the body starts. */
function takeTitlePage(lines: readonly LayoutLine[]): { titlePage: TitlePage; start: number } {
  const none = { titlePage: {}, start: 0 };
  const first = lines.findIndex(opensScript);
  if (first <= 0) return none;
  let candidates: LayoutLine[];
  if (lines.some((line) => (line.page ?? 1) > 1)) {
    const page = lines[0].page ?? 1;
    candidates = lines.filter((line) => (line.page ?? 1) === page);
    if (candidates.some((line) => headingStart.test(line.text))) return none;
  } else {
    candidates = lines.slice(0, first);
  }
  const n = candidates.length;
  const telling = candidates.filter((l) => l.centered || creditWords.test(l.text) || l.text.toLowerCase() === "by").length;
  if (n > 30 || telling < Math.min(2, n)) return none;

  const centred = candidates.filter((l) => l.centered);
  const list = centred.length > 0 ? centred : candidates;
  const titleLine = list[0];
  const page: TitlePage = {};
  const title = titleLine.text.replace(/^["\u201c\u201d]|["\u201c\u201d]$/g, "");
  if (title !== "") page.title = title;
  const creditAt = list.findIndex((l, k) => k > 0 && creditLine.test(l.text));
  if (creditAt > 0) {
    page.credit = list[creditAt].text;
    const authors = list.slice(creditAt + 1).filter((l) => !notAuthor.test(l.text)).slice(0, 3).map((l) => l.text);
    if (authors.length > 0) page.authors = authors;
  }
  const draft = candidates.find((l) => l !== titleLine && /draft|revis/i.test(l.text));
  if (draft) page.draftDate = draft.text;
  if (centred.length > 0) {
    const contact = candidates
      .filter((l) => !l.centered && !/draft/i.test(l.text) && l !== titleLine)
      .map((l) => l.text)
      .join("\n")
      .slice(0, 500);
    if (contact !== "") page.contact = contact;
  }
  const last = candidates[candidates.length - 1];
  return { titlePage: page, start: lines.indexOf(last) + 1 };
}

// ---- classifying ----

/** The most frequent of the indents rounded to a tenth of an inch, the smaller on a tie, and its count. */
function mostFrequent(indents: readonly number[]): { indent: number; count: number } {
  const counts = new Map<number, number>();
  for (const indent of indents) {
    const tenth = Math.round(indent * 10);
    counts.set(tenth, (counts.get(tenth) ?? 0) + 1);
  }
  let best: number | undefined;
  let bestCount = 0;
  for (const [tenth, count] of counts) {
    if (count > bestCount || (count === bestCount && best !== undefined && tenth < best)) {
      best = tenth;
      bestCount = count;
    }
  }
  return { indent: best === undefined ? 0 : best / 10, count: bestCount };
}

/**
 * The action margin: where the words of headings in capitals start, when two or more agree (a
 * short or talky script can hold more lines at a speech's indents than at the margin); else the
 * most frequent indent of the lines that are neither centred nor right-aligned.
 */
function baseIndent(lines: readonly LayoutLine[]): number {
  const plain = lines.filter((line) => !line.centered && !line.right);
  // A number printed in the margin without a gap hides where the words start.
  const headings = plain.filter((line) => headingStart.test(line.text) && isCaps(line.text) && (line.cells !== undefined || !/^\d/.test(line.text)));
  const margin = mostFrequent(headings.map(headingTextX));
  return margin.count >= 2 ? margin.indent : mostFrequent(plain.map((line) => line.indent)).indent;
}

const inSpeech = (type: BlockType | undefined): boolean => type === "character" || type === "dialogue" || type === "parenthetical";

/** The lines around the one being typed and the block before it. */
interface Around {
  previous: Block | undefined;
  /** The line before, when it stands on the same page. */
  above: LayoutLine | undefined;
  /** The line after, when it stands directly under on the same page. */
  below: LayoutLine | undefined;
  base: number;
}

const sceneNumberCell = /^\d+[A-Z]{0,2}$/;
const marginNumber = /^\d+[A-Z]{0,2} \S/;

/** Where a heading line's words start: after a scene number printed apart in the margin. */
function headingTextX(line: LayoutLine): number {
  const cells = line.cells;
  return cells !== undefined && cells.length >= 2 && sceneNumberCell.test(cells[0].text) ? cells[1].x : line.indent;
}

/** A line in the speech's columns under a cue: dialogue, or a parenthetical. */
function speechLine(line: LayoutLine, base: number): boolean {
  const offset = line.indent - base;
  return (offset >= 0.6 && offset < 2) || (line.text.startsWith("(") && offset >= 1.1 && offset < 2.6);
}

/**
 * A heading whose words carry no INT or EXT, told by the scene number printed in the margin
 * to its left (apart from its words where the line has cells).
 */
function marginNumberedHeading(line: LayoutLine, offset: number, base: number): boolean {
  if (offset > -0.3 || !marginNumber.test(line.text)) return false;
  const m = numberedHeading(line.text);
  if (!m || furniture.some((f) => f.test(m.heading))) return false;
  const cells = line.cells;
  return cells === undefined || (cells.length >= 2 && cells[0].text === m.number && cells[1].x - base < 0.6);
}

/** The separator by which a line carries on the block above it across a wrap or a blank row, if it does. */
function carriesOn(line: LayoutLine, around: Around): string | undefined {
  const { previous, above, base } = around;
  if (previous === undefined || above === undefined) return undefined;
  const named = line.style === undefined ? undefined : styleNameTypes(line.style);
  if (named !== undefined && named !== previous.type) return undefined;
  const text = line.text;
  const offset = line.indent - base;
  if (!line.gapBefore) {
    // A heading printed over two lines: capitals at the heading's words, directly under it.
    if (previous.type === "scene_heading" && isCaps(text) && !headingStart.test(text) && Math.abs(line.indent - headingTextX(above)) <= 0.1) return " ";
    // A parenthetical's wrapped lines stay with it until it closes.
    if (previous.type === "parenthetical" && !previous.text.endsWith(")") && line.indent >= above.indent - 0.05 && offset < 2.6) return previous.text.endsWith("-") ? "" : " ";
    return undefined;
  }
  // A blank row inside a speech on a printed page: the dialogue goes on at its own indent.
  if (previous.type === "dialogue" && line.page !== undefined && offset >= 0.6 && offset < 2 && Math.abs(line.indent - above.indent) <= 0.05) return "\n\n";
  return undefined;
}

function lineType(line: LayoutLine, offset: number, around: Around): BlockType {
  if (line.style !== undefined) {
    const named = styleNameTypes(line.style);
    if (named) return named;
  }
  const previous = around.previous?.type;
  const text = line.text;
  const caps = isCaps(text);
  const cueShaped = offset >= 1.6 && offset < 3.6 && caps && text.length <= 50;
  if (headingStart.test(text) && offset < 0.6) return "scene_heading";
  if (caps && marginNumberedHeading(line, offset, around.base)) return "scene_heading";
  if ((caps && isTransition(text) && !line.centered && (offset > 2.5 || line.right || text.endsWith("TO:"))) || (line.right && caps)) return "transition";
  if (caps && actMarker.test(text) && (line.centered || offset > 1)) return "act_break";
  if (text.startsWith("(") && offset >= 1.1 && offset < 2.6 && inSpeech(previous) && !cueShaped) return "parenthetical";
  if (line.centered && inSpeech(previous) && offset >= 0.6 && offset < 2 && !(previous === "dialogue" && line.gapBefore)) return "dialogue";
  // A centred line in capitals is a cue only when a speech follows it.
  const below = around.below;
  if (line.centered && cueShaped && below !== undefined && below.indent < line.indent && speechLine(below, around.base)) return "character";
  if (line.centered && !line.right) return "centered";
  if (cueShaped) return "character";
  if (text.startsWith("(") && offset >= 1.1 && offset < 2.6 && inSpeech(previous)) return "parenthetical";
  if (offset >= 0.6 && offset < 2 && inSpeech(previous)) return "dialogue";
  return "action";
}

/**
 * True when a line of a speech ended short of the column: the next line's first word would
 * have fitted after it, so the writer broke the line there and a new paragraph starts.
 */
function endedEarly(last: string, widest: number, next: string): boolean {
  if (last.endsWith("-")) return false;
  const space = next.indexOf(" ");
  const word = space < 0 ? next.length : space;
  return last.length + 1 + word <= 0.9 * widest;
}

function makeLineBlock(type: BlockType, text: string): Block {
  if (type === "scene_heading") {
    const m = numberedHeading(text);
    if (m) return orderBlock({ id: newId(), type, text: m.heading.toUpperCase(), sceneNumber: m.number.slice(0, documentLimits.sceneNumber) });
    return orderBlock({ id: newId(), type, text: text.toUpperCase() });
  }
  if (type === "character") {
    const cue = splitCue(text);
    return orderBlock({ id: newId(), type, text: cue.name, extension: cue.extension });
  }
  return orderBlock({ id: newId(), type, text });
}

// ---- dual dialogue ----

/** A cell that reads as a cue: capitals, at most 50 characters, and neither a heading nor a transition. */
const cueCell = (text: string): boolean => isCaps(text) && text.length <= 50 && !headingStart.test(text) && !isTransition(text) && splitCue(text).name !== "";

/**
 * Two cues side by side, the first in from the action margin, with the speech under them:
 * the row that opens two speeches printed in columns.
 */
function dualCues(line: LayoutLine, offset: number, next: LayoutLine | undefined): boolean {
  const cells = line.cells;
  if (cells?.length !== 2 || offset < 0.6 || line.right) return false;
  if (!cueCell(cells[0].text) || !cueCell(cells[1].text) || cells[1].x - cells[0].x < 1.5) return false;
  return next !== undefined && !next.gapBefore && next.page === line.page;
}

/**
 * The blocks of two speeches printed side by side, from the cue row and the rows under it
 * (up to a gap or a page's end): each piece of a row goes to the column whose cue it stands
 * nearer; a piece opening with "(" is a parenthetical, which takes the next pieces while it
 * is open, and the rest is dialogue. The right-hand cue is `dual`.
 */
function dualSpeech(rows: readonly LayoutLine[]): Block[] {
  const [left, right] = rows[0].cells as { x: number; text: string }[];
  const boundary = (left.x + right.x) / 2;
  const columns: string[][] = [[], []];
  for (const row of rows.slice(1)) {
    for (const piece of row.cells ?? [{ x: row.indent, text: row.text }]) columns[piece.x >= boundary ? 1 : 0].push(piece.text);
  }
  const blocks: Block[] = [];
  [left, right].forEach((cue, side) => {
    const { name, extension } = splitCue(cue.text);
    blocks.push(orderBlock({ id: newId(), type: "character", text: name, extension, dual: side === 1 ? true : undefined }));
    let last: Block | undefined;
    for (const text of columns[side]) {
      const open = last?.type === "parenthetical" && !last.text.endsWith(")");
      const type: BlockType = open || text.startsWith("(") ? "parenthetical" : "dialogue";
      if (last !== undefined && last.type === type && (type === "dialogue" || open)) {
        last = { ...last, text: last.text + (last.text.endsWith("-") ? "" : " ") + text };
        blocks[blocks.length - 1] = last;
      } else {
        last = orderBlock({ id: newId(), type, text });
        blocks.push(last);
      }
    }
  });
  return blocks;
}

/** The document of laid-out lines, and how many lines were dropped as page furniture. */
export function classifyLines(input: readonly LayoutLine[], format: FormatId = "feature"): ClassifiedLines {
  const running = dropRunningLines(input);
  let dropped = running.dropped;
  const kept: LayoutLine[] = [];
  let gap = false;
  for (const line of running.lines) {
    const text = cleanText(line.text);
    if (text === "") {
      gap = true;
      continue;
    }
    const gapBefore: boolean = gap || line.gapBefore === true;
    gap = false;
    if (furniture.some((f) => f.test(text))) {
      dropped++;
      gap = gapBefore;
      continue;
    }
    kept.push({ ...line, text, gapBefore });
  }

  const { titlePage, start } = takeTitlePage(kept);
  const body = kept.slice(start);
  const base = baseIndent(body);
  const blocks: Block[] = [];
  let lastCue: string | undefined;
  let previousLine: LayoutLine | undefined;
  // The last line and the widest line of the speech being read, in characters.
  let speech: { last: string; widest: number } | undefined;
  // Past the most blocks a document holds nothing more is built: the check refuses it anyway.
  for (let i = 0; i < body.length && blocks.length <= documentLimits.blocks; i++) {
    const line = body[i];
    const prevBlock = blocks[blocks.length - 1];
    if (dualCues(line, line.indent - base, body[i + 1])) {
      let end = i + 1;
      while (end < body.length && !body[end].gapBefore && body[end].page === line.page) end++;
      const dual = dualSpeech(body.slice(i, end));
      for (const block of dual) blocks.push(block);
      lastCue = dual.filter((b) => b.type === "character").pop()?.text;
      previousLine = body[end - 1];
      speech = undefined;
      i = end - 1;
      continue;
    }
    const samePage = previousLine !== undefined && previousLine.page === line.page;
    const next = body[i + 1];
    const around: Around = {
      previous: prevBlock,
      above: samePage ? previousLine : undefined,
      below: next !== undefined && !next.gapBefore && next.page === line.page ? next : undefined,
      base,
    };
    const sep = carriesOn(line, around);
    if (sep !== undefined && prevBlock !== undefined) {
      const more = prevBlock.type === "scene_heading" ? line.text.toUpperCase() : line.text;
      blocks[blocks.length - 1] = { ...prevBlock, text: prevBlock.text + sep + more };
      if (prevBlock.type === "dialogue") speech = { last: line.text, widest: Math.max(speech?.widest ?? 0, line.text.length) };
      else if (prevBlock.type !== "parenthetical") speech = undefined;
      previousLine = line;
      continue;
    }
    const type = lineType(line, line.indent - base, around);
    if (type === "character" && previousLine !== undefined && !samePage && prevBlock?.type === "dialogue" && /cont/i.test(line.text) && splitCue(line.text).name === lastCue) {
      dropped++;
      previousLine = { ...line, gapBefore: false };
      // The speech broke at the page's end, not the writer's.
      speech = undefined;
      continue;
    }
    const joins =
      prevBlock !== undefined &&
      !line.gapBefore &&
      samePage &&
      type === prevBlock.type &&
      (type === "action" ||
        type === "lyric" ||
        (type === "parenthetical" && !prevBlock.text.endsWith(")")) ||
        (type === "dialogue" && !(line.page !== undefined && speech !== undefined && endedEarly(speech.last, speech.widest, line.text))));
    if (joins) {
      const sep = prevBlock.text.endsWith("-") ? "" : " ";
      blocks[blocks.length - 1] = { ...prevBlock, text: prevBlock.text + sep + line.text };
    } else {
      const block = makeLineBlock(type, line.text);
      if (type === "character") lastCue = block.text;
      blocks.push(block);
    }
    if (type === "dialogue") speech = { last: line.text, widest: Math.max(speech?.widest ?? 0, line.text.length) };
    else if (type !== "parenthetical") speech = undefined;
    previousLine = line;
  }
  if (blocks.length === 0) blocks.push(orderBlock({ id: newId(), type: "scene_heading", text: "" }));
  return { doc: makeDocument(format, blocks, titlePage), dropped };
}
