// Typing the lines of a laid-out page (PDF, Word, RTF, indented plain text) by where they stand.
import { makeDocument, newId, orderBlock, type Block, type BlockType, type FormatId, type ScriptDocument, type TitlePage } from "../model";
import { documentLimits } from "../model";
import { splitCue } from "./cues";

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
const headingStart = /^(?:\d+[A-Z]{0,2} )?(?:INT\.?\/EXT|EXT\.?\/INT|I\/E|INT|EXT|EST)[.\s]/i;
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

function baseIndent(lines: readonly LayoutLine[]): number {
  const counts = new Map<number, number>();
  for (const line of lines) {
    if (line.centered || line.right) continue;
    const tenth = Math.round(line.indent * 10);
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
  return best === undefined ? 0 : best / 10;
}

const inSpeech = (type: BlockType | undefined): boolean => type === "character" || type === "dialogue" || type === "parenthetical";

function lineType(line: LayoutLine, offset: number, previous: BlockType | undefined): BlockType {
  if (line.style !== undefined) {
    const named = styleNameTypes(line.style);
    if (named) return named;
  }
  const text = line.text;
  const caps = isCaps(text);
  if (headingStart.test(text) && offset < 0.6) return "scene_heading";
  if ((caps && isTransition(text) && (offset > 2.5 || line.right || text.endsWith("TO:"))) || (line.right && caps)) return "transition";
  if (caps && actMarker.test(text) && (line.centered || offset > 1)) return "act_break";
  if (line.centered && inSpeech(previous) && offset >= 0.6 && offset < 2 && !(previous === "dialogue" && line.gapBefore)) return "dialogue";
  if (line.centered && !line.right) return "centered";
  if (offset >= 1.6 && offset < 3.6 && caps && text.length <= 50) return "character";
  if (text.startsWith("(") && offset >= 1.1 && offset < 2.6 && inSpeech(previous)) return "parenthetical";
  if (offset >= 0.6 && offset < 2 && inSpeech(previous)) return "dialogue";
  return "action";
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
  // Past the most blocks a document holds nothing more is built: the check refuses it anyway.
  for (let i = 0; i < body.length && blocks.length <= documentLimits.blocks; i++) {
    const line = body[i];
    const prevBlock = blocks[blocks.length - 1];
    if (dualCues(line, line.indent - base, body[i + 1])) {
      let end = i + 1;
      while (end < body.length && !body[end].gapBefore && body[end].page === line.page) end++;
      const speech = dualSpeech(body.slice(i, end));
      for (const block of speech) blocks.push(block);
      lastCue = speech.filter((b) => b.type === "character").pop()?.text;
      previousLine = body[end - 1];
      i = end - 1;
      continue;
    }
    const type = lineType(line, line.indent - base, prevBlock?.type);
    const samePage = previousLine !== undefined && previousLine.page === line.page;
    if (type === "character" && previousLine !== undefined && !samePage && prevBlock?.type === "dialogue" && /cont/i.test(line.text) && splitCue(line.text).name === lastCue) {
      dropped++;
      previousLine = { ...line, gapBefore: false };
      continue;
    }
    const joins =
      prevBlock !== undefined &&
      !line.gapBefore &&
      samePage &&
      type === prevBlock.type &&
      (type === "action" || type === "dialogue" || type === "lyric" || (type === "parenthetical" && !prevBlock.text.endsWith(")")));
    if (joins) {
      const sep = prevBlock.text.endsWith("-") ? "" : " ";
      blocks[blocks.length - 1] = { ...prevBlock, text: prevBlock.text + sep + line.text };
    } else {
      const block = makeLineBlock(type, line.text);
      if (type === "character") lastCue = block.text;
      blocks.push(block);
    }
    previousLine = line;
  }
  if (blocks.length === 0) blocks.push(orderBlock({ id: newId(), type: "scene_heading", text: "" }));
  return { doc: makeDocument(format, blocks, titlePage), dropped };
}
