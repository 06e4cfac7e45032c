// Lays a script out on the fixed row grid of its format's pages.
import { revisionColor, revisionRank, type Block, type RevisionEntry, type ScriptDocument, type TextStyle } from "./document";
import { charsPerLine, elementStyle, getFormat, linesPerPage, type ElementStyle, type ScriptFormat } from "./formats";
import { DocumentError } from "./limits";
import { wrapStyles } from "./styles";

export type Align = "left" | "center" | "right";

export interface PageLine {
  kind: string;
  text: string;
  blockId?: string;
  left: number;
  width: number;
  align: Align;
  underline?: boolean;
  revision?: string;
  right?: PageLine;
  styles?: TextStyle[];
}

export interface Page {
  index: number;
  label: string;
  lines: PageLine[];
  revision?: string;
  revisionHeader?: string;
}

export interface Pagination {
  pages: Page[];
  /** Block id to the index of the page holding the block's first line. */
  blockPage: ReadonlyMap<string, number>;
  /** Scene heading id to the scene's length in eighths of a page. */
  sceneEighths: ReadonlyMap<string, number>;
}

// ---- text ----


/** Whether a UTF-16 code unit is white space as a regular expression's \s sees it. */
function isSpaceCode(c: number): boolean {
  if (c === 32 || (c >= 9 && c <= 13)) return true;
  if (c < 160) return false;
  return (
    c === 160 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff
  );
}

/** Wraps one line-feed-free piece into `out`. */
function wrapPiece(piece: string, width: number, out: string[]): void {
  const n = piece.length;
  let i = 0;
  // the current line as a slice of the piece while its gaps are single spaces, else as built text
  let lineStart = -1;
  let lineEnd = -1;
  let built: string | null = null;
  let lineLen = 0;
  const close = () => {
    if (lineStart >= 0) out.push(built ?? piece.slice(lineStart, lineEnd));
    lineStart = -1;
    built = null;
  };
  while (i < n) {
    while (i < n && isSpaceCode(piece.charCodeAt(i))) i++;
    if (i >= n) break;
    let start = i;
    while (i < n && !isSpaceCode(piece.charCodeAt(i))) i++;
    let len = i - start;
    if (len > width) {
      close();
      while (len > width) {
        out.push(piece.slice(start, start + width));
        start += width;
        len -= width;
      }
    }
    if (lineStart < 0) {
      lineStart = start;
      lineEnd = i;
      lineLen = len;
    } else if (lineLen + 1 + len <= width) {
      if (built !== null) built += " " + piece.slice(start, i);
      else if (start !== lineEnd + 1 || piece.charCodeAt(lineEnd) !== 32) built = piece.slice(lineStart, lineEnd) + " " + piece.slice(start, i);
      lineEnd = i;
      lineLen += 1 + len;
    } else {
      close();
      lineStart = start;
      lineEnd = i;
      lineLen = len;
    }
  }
  close();
}

/** Wraps text greedily into lines of at most `width` characters; long words are cut hard. */
export function wrapText(text: string, width: number): string[] {
  const out: string[] = [];
  let from = 0;
  for (;;) {
    const lf = text.indexOf("\n", from);
    const piece = lf < 0 ? (from === 0 ? text : text.slice(from)) : text.slice(from, lf);
    const before = out.length;
    wrapPiece(piece, width, out);
    if (out.length === before) out.push("");
    if (lf < 0) break;
    from = lf + 1;
  }
  return out;
}

const enders = new Set([".", "!", "?"]);
const closers = new Set(['"', "'", "\u2019", ")", "]"]);

/** The text cut after each sentence's end mark, closing quotes and following white space. */
export function splitSentences(text: string): string[] {
  const out: string[] = [];
  let start = 0;
  let other = false;
  let i = 0;
  const n = text.length;
  while (i < n) {
    if (!enders.has(text[i])) {
      other = true;
      i++;
      continue;
    }
    while (i < n && enders.has(text[i])) i++;
    if (!other) continue;
    while (i < n && closers.has(text[i])) i++;
    while (i < n && /\s/.test(text[i])) i++;
    out.push(text.slice(start, i));
    start = i;
    other = false;
  }
  if (start < n || out.length === 0) out.push(text.slice(start));
  return out;
}

/** The printed label of a page number: empty for "1", else the number and a dot. */
export function pageLabel(number: string): string {
  return number === "1" ? "" : `${number}.`;
}

function realDate(value: string): [number, number, number] | undefined {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value.slice(0, 10));
  if (!m) return undefined;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(y, mo - 1, d));
  if (date.getUTCFullYear() !== y || date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== d) return undefined;
  return [y, mo, d];
}

/** The page-head text of a revision: "BLUE REVISIONS 3/14/25"; without the date when it is not a real date. */
export function revisionHeader(entry: RevisionEntry): string {
  const name = `${revisionColor(entry.color).name.toUpperCase()} REVISIONS`;
  const date = realDate(entry.date);
  if (!date) return name;
  const [y, m, d] = date;
  return `${name} ${m}/${d}/${String(y).slice(-2)}`;
}

/** A length in eighths written for people: "0/8", "3/8", "1", "1 3/8". */
export function formatEighths(n: number): string {
  const w = Math.floor(n / 8);
  const r = n - w * 8;
  if (w === 0) return `${r}/8`;
  if (r === 0) return `${w}`;
  return `${w} ${r}/8`;
}

// ---- units ----

interface Segment {
  block: Block;
  style: ElementStyle;
  chars: number;
  lines: string[];
  spacing: number;
}

interface Unit {
  segments: Segment[];
  columns?: [PageLine[], PageLine[]];
  keepWithNext: boolean;
  newPage: boolean;
  pageBreak: boolean;
  spaceBefore: number;
  splittable: "speech" | "action" | null;
  height: number;
  owner: string;
}

function segmentRows(seg: Segment): number {
  const n = seg.lines.length;
  return n === 0 ? 0 : n * seg.spacing - (seg.spacing - 1);
}

function sumRows(segments: readonly Segment[]): number {
  let rows = 0;
  for (const seg of segments) rows += segmentRows(seg);
  return rows;
}

const cueText = (block: Block): string => (block.extension ? `${block.text} (${block.extension})` : block.text);

function segmentText(block: Block): string {
  if (block.type === "character") return cueText(block);
  if (block.omitted) return "OMITTED";
  return block.text;
}

function makeSegment(format: ScriptFormat, block: Block, style: ElementStyle): Segment {
  const chars = charsPerLine(format, style);
  return { block, style, chars, lines: wrapText(segmentText(block), chars), spacing: style.lineSpacing ?? 1 };
}

const dualStyles: Record<"left" | "right", Record<"character" | "parenthetical" | "dialogue", ElementStyle>> = {
  left: {
    character: { left: 2.4, width: 2, align: "left", uppercase: true, spaceBefore: 0 },
    parenthetical: { left: 1.8, width: 2.3, align: "left", spaceBefore: 0 },
    dialogue: { left: 1.5, width: 2.9, align: "left", spaceBefore: 0 },
  },
  right: {
    character: { left: 5.5, width: 2, align: "left", uppercase: true, spaceBefore: 0 },
    parenthetical: { left: 4.9, width: 2.3, align: "left", spaceBefore: 0 },
    dialogue: { left: 4.6, width: 2.9, align: "left", spaceBefore: 0 },
  },
};

function lineOf(block: Block, style: ElementStyle, text: string, underline: boolean): PageLine {
  const line: PageLine = {
    kind: block.type,
    text: style.uppercase ? text.toUpperCase() : text,
    blockId: block.id,
    left: style.left,
    width: style.width,
    align: style.align ?? "left",
  };
  if (underline && style.underline) line.underline = true;
  if (block.revision !== undefined) line.revision = block.revision;
  return line;
}

function columnLines(format: ScriptFormat, blocks: readonly Block[], side: "left" | "right"): PageLine[] {
  const out: PageLine[] = [];
  for (const block of blocks) {
    const role = block.type === "character" || block.type === "parenthetical" ? block.type : "dialogue";
    const style = dualStyles[side][role];
    for (const text of wrapText(segmentText(block), charsPerLine(format, style))) out.push(lineOf(block, style, text, false));
  }
  return out;
}

function columnsUnit(left: PageLine[], right: PageLine[], newPage: boolean, spaceBefore: number, owner: string): Unit {
  return {
    segments: [],
    columns: [left, right],
    keepWithNext: false,
    newPage,
    pageBreak: false,
    spaceBefore,
    splittable: null,
    height: Math.max(left.length, right.length),
    owner,
  };
}

const keepers = new Set(["scene_heading", "transition", "act_break", "shot"]);

function buildUnits(format: ScriptFormat, blocks: readonly Block[]): Unit[] {
  const units: Unit[] = [];
  let i = 0;
  while (i < blocks.length) {
    const block = blocks[i];
    if (block.type === "page_break") {
      units.push({ segments: [], keepWithNext: false, newPage: true, pageBreak: true, spaceBefore: 0, splittable: null, height: 0, owner: block.id });
      i++;
      continue;
    }
    if (block.type === "av_row" && format.avColumns) {
      const { video, audio } = format.avColumns;
      const left = wrapText(block.text, charsPerLine(format, video)).map((t) => lineOf(block, video, t, false));
      const right = wrapText(block.audio ?? "", charsPerLine(format, audio)).map((t) => lineOf(block, audio, t, false));
      units.push(columnsUnit(left, right, video.newPage ?? false, video.spaceBefore, block.id));
      i++;
      continue;
    }
    if (block.type === "character") {
      let j = i + 1;
      while (j < blocks.length && (blocks[j].type === "dialogue" || blocks[j].type === "parenthetical")) j++;
      const speech = blocks.slice(i, j);
      const prev = units[units.length - 1];
      if (block.dual && prev && prev.splittable === "speech") {
        const earlier = prev.segments.map((s) => s.block);
        units[units.length - 1] = columnsUnit(
          columnLines(format, earlier, "left"),
          columnLines(format, speech, "right"),
          prev.newPage,
          prev.spaceBefore,
          prev.owner,
        );
      } else {
        const segments = speech.map((b) => makeSegment(format, b, elementStyle(format, b.type)));
        const cue = segments[0].style;
        units.push({
          segments,
          keepWithNext: false,
          newPage: cue.newPage ?? false,
          pageBreak: false,
          spaceBefore: cue.spaceBefore,
          splittable: "speech",
          height: sumRows(segments),
          owner: block.id,
        });
      }
      i = j;
      continue;
    }
    const style = elementStyle(format, block.type);
    const seg = makeSegment(format, block, style);
    units.push({
      segments: [seg],
      keepWithNext: keepers.has(block.type),
      newPage: style.newPage ?? false,
      pageBreak: false,
      spaceBefore: style.spaceBefore,
      splittable: block.type === "action" || block.type === "paragraph" ? "action" : null,
      height: segmentRows(seg),
      owner: block.id,
    });
    i++;
  }
  return units;
}

// ---- splitting ----

const splitTypes = new Set(["dialogue", "action", "paragraph"]);

function withLines(seg: Segment, text: string): Segment {
  return { ...seg, lines: wrapText(text, seg.chars) };
}

/** The number of lines `wrapText` gives, counted only up to `limit` + 1. */
export function countLinesUpTo(text: string, width: number, limit: number): number {
  let lines = 0;
  let len = -1;
  let any = false;
  const n = text.length;
  let i = 0;
  while (i <= n && lines <= limit) {
    const c = i < n ? text.charCodeAt(i) : 10;
    if (c === 10) {
      if (len >= 0 || !any) lines++;
      len = -1;
      any = false;
      i++;
      continue;
    }
    if (isSpaceCode(c)) {
      i++;
      continue;
    }
    const start = i;
    while (i < n && text.charCodeAt(i) !== 10 && !isSpaceCode(text.charCodeAt(i))) i++;
    let w = i - start;
    any = true;
    if (w > width) {
      if (len >= 0) lines++;
      len = -1;
      lines += Math.ceil(w / width) - 1;
      w -= (Math.ceil(w / width) - 1) * width;
    }
    if (len < 0) len = w;
    else if (len + 1 + w <= width) len += 1 + w;
    else {
      lines++;
      len = w;
    }
  }
  return Math.min(lines, limit + 1);
}

function rowsOf(lines: number, spacing: number): number {
  return lines === 0 ? 0 : lines * spacing - (spacing - 1);
}

/** The last valid split of a unit into a head that fits `room` and a tail, or undefined. */
function findSplit(unit: Unit, room: number): { head: Segment[]; tail: Segment[] } | undefined {
  const keep = unit.splittable === "speech" ? 1 : 0;
  const cueRows = unit.splittable === "speech" ? segmentRows(unit.segments[0]) : 0;
  let best: { at: number; headText: string; tailText: string } | undefined;
  let before = 0;
  for (let s = 0; s < unit.segments.length; s++) {
    const seg = unit.segments[s];
    if (before + keep > room) break;
    if (splitTypes.has(seg.block.type)) {
      const text = seg.block.text;
      const sentences = splitSentences(text);
      let cut = 0;
      for (let h = 1; h < sentences.length; h++) {
        cut += sentences[h - 1].length;
        const headText = text.slice(0, cut).trim();
        const limit = Math.ceil((room - keep - before + seg.spacing) / seg.spacing);
        const headLines = countLinesUpTo(headText, seg.chars, Math.max(0, limit));
        const headRows = before + rowsOf(headLines, seg.spacing);
        if (headRows + keep > room) break;
        if (headRows - cueRows < 2) continue;
        const tailText = text.slice(cut).trim();
        const tailSegs = unit.segments.slice(s + 1);
        let tailRows = sumRows(tailSegs);
        if (tailRows < 2) tailRows += rowsOf(countLinesUpTo(tailText, seg.chars, 2), seg.spacing);
        if (tailRows < 2) continue;
        best = { at: s, headText, tailText };
      }
    }
    before += segmentRows(seg);
  }
  if (!best) return undefined;
  const seg = unit.segments[best.at];
  return {
    head: [...unit.segments.slice(0, best.at), withLines(seg, best.headText)],
    tail: [withLines(seg, best.tailText), ...unit.segments.slice(best.at + 1)],
  };
}

// ---- the page builder ----

/** The one blank row; page lines are never changed in place, so every blank row can be this one. */
const blankRow: PageLine = Object.freeze({ kind: "blank", text: "", left: 0, width: 0, align: "left" });

interface Mark {
  pages: number;
  lines: number;
  used: number;
  onlyActBreak: boolean;
}

class Paginator {
  readonly max: number;
  readonly pages: Page[] = [];
  readonly blockPage = new Map<string, number>();
  /** Every row each block fills on its pages, space and continuation marks included. */
  readonly blockRows = new Map<string, number>();
  private lines: PageLine[] = [];
  private used = 0;
  private onlyActBreak = true;
  private speech: Segment | null = null;
  private overflowing = false;
  private readonly cueStyle: ElementStyle;

  constructor(format: ScriptFormat) {
    this.max = linesPerPage(format);
    this.cueStyle = elementStyle(format, "character");
  }

  closePage(): void {
    if (this.lines.length === 0) return;
    this.pages.push({ index: this.pages.length, label: "", lines: this.lines });
    this.lines = [];
    this.used = 0;
    this.onlyActBreak = true;
  }

  // rows are counted for the block being placed and added to blockRows when the owner changes
  private rowOwner: string | null = null;
  private ownerRows = 0;

  private push(line: PageLine, owner: string): void {
    this.lines.push(line);
    this.used++;
    if (this.onlyActBreak && (line.right || (line.kind !== "blank" && line.kind !== "act_break"))) this.onlyActBreak = false;
    if (owner === this.rowOwner) {
      this.ownerRows++;
    } else {
      this.flushRows();
      this.rowOwner = owner;
      this.ownerRows = 1;
    }
  }

  flushRows(): void {
    if (this.rowOwner !== null) this.blockRows.set(this.rowOwner, (this.blockRows.get(this.rowOwner) ?? 0) + this.ownerRows);
    this.rowOwner = null;
    this.ownerRows = 0;
  }

  private limit(): number {
    return this.speech && this.overflowing ? this.max - 1 : this.max;
  }

  private blanks(n: number, owner: string): void {
    for (let k = 0; k < n; k++) this.push(blankRow, owner);
  }

  private more(owner: string): void {
    this.push({ kind: "more", text: "(MORE)", left: this.cueStyle.left, width: this.cueStyle.width, align: "left" }, owner);
  }

  private contd(cue: Segment): void {
    const text = `${segmentText(cue.block)} (CONT'D)`;
    this.push(
      {
        kind: "contd",
        text: cue.style.uppercase ? text.toUpperCase() : text,
        left: cue.style.left,
        width: cue.style.width,
        align: "left",
      },
      cue.block.id,
    );
  }

  private textLine(line: PageLine, owner: string): void {
    if (this.used >= this.limit()) {
      if (this.speech && this.overflowing) {
        this.more(this.speech.block.id);
        this.closePage();
        this.contd(this.speech);
      } else {
        this.closePage();
      }
    }
    this.push(line, owner);
  }

  private placeSegment(seg: Segment): void {
    const id = seg.block.id;
    const lines = seg.lines;
    for (let j = 0; j < lines.length; j++) {
      if (j > 0) for (let k = 1; k < seg.spacing && this.used < this.limit(); k++) this.push(blankRow, id);
      this.textLine(lineOf(seg.block, seg.style, lines[j], true), id);
      if (j === 0 && !this.blockPage.has(id)) this.blockPage.set(id, this.pages.length);
    }
  }

  private placeColumns([left, right]: [PageLine[], PageLine[]]): void {
    const rows = Math.max(left.length, right.length);
    for (let r = 0; r < rows; r++) {
      if (this.used >= this.max) this.closePage();
      const l = left[r];
      const rt = right[r];
      const row: PageLine = rt ? { ...(l ?? blankRow), right: rt } : l;
      const owner = (l ?? rt).blockId as string;
      this.push(row, owner);
      for (const id of [l?.blockId, rt?.blockId]) {
        if (id !== undefined && !this.blockPage.has(id)) this.blockPage.set(id, this.pages.length);
      }
    }
  }

  private placeSpeech(segments: readonly Segment[], cue: Segment): void {
    this.speech = cue;
    this.overflowing = sumRows(segments) > this.max - this.used;
    for (const seg of segments) this.placeSegment(seg);
    this.speech = null;
    this.overflowing = false;
  }

  private mark(): Mark {
    return { pages: this.pages.length, lines: this.lines.length, used: this.used, onlyActBreak: this.onlyActBreak };
  }

  /** Takes back the units placed on this page since `mark` and closes the page before them. */
  private rollBack(mark: Mark, units: readonly Unit[]): void {
    this.flushRows();
    this.lines.length = mark.lines;
    this.used = mark.used;
    this.onlyActBreak = mark.onlyActBreak;
    for (const unit of units) {
      for (const seg of unit.segments) {
        this.blockPage.delete(seg.block.id);
        this.blockRows.delete(seg.block.id);
      }
    }
    this.closePage();
  }

  flow(units: readonly Unit[]): void {
    const marks: (Mark | undefined)[] = new Array(units.length);
    for (let k = 0; k < units.length; k++) {
      const unit = units[k];
      // 1. a unit that opens a page; an act header and the heading after it share one
      if (unit.newPage && !(unit.segments.length > 0 && this.onlyActBreak)) this.closePage();
      if (unit.pageBreak) continue;
      if (unit.keepWithNext) marks[k] = this.mark();
      let space = this.used === 0 ? 0 : unit.spaceBefore;
      let needed = space + unit.height;
      const next = units[k + 1];
      if (unit.keepWithNext && next && !next.newPage && !next.pageBreak) {
        const first = next.segments.length > 0 ? segmentRows(next.segments[0]) + (next.segments.length > 1 ? 1 : 0) : next.height;
        needed += next.spaceBefore + Math.min(2, first);
      }
      if (this.used + needed > this.max) {
        const room = this.max - this.used - space;
        const split = unit.splittable && room > 0 ? findSplit(unit, room) : undefined;
        if (split) {
          this.blanks(space, unit.owner);
          for (const seg of split.head) this.placeSegment(seg);
          const speech = unit.splittable === "speech";
          if (speech) this.more(unit.owner);
          this.closePage();
          if (speech) {
            const cue = unit.segments[0];
            this.contd(cue);
            this.placeSpeech(split.tail, cue);
          } else {
            for (const seg of split.tail) this.placeSegment(seg);
          }
          continue;
        }
        // The unit moves whole to the next page, and the keepers just above it go with it. When
        // they already open this page, moving gains nothing: the unit runs on below them instead.
        let j = k;
        while (j > 0 && units[j - 1].keepWithNext && marks[j - 1]?.pages === this.pages.length) j--;
        if (j === k || (marks[j] as Mark).used > 0) {
          if (j < k) {
            this.rollBack(marks[j] as Mark, units.slice(j, k));
            marks.fill(undefined, j, k);
            k = j - 1;
            continue;
          }
          this.closePage();
          space = 0;
        }
      }
      this.blanks(space, unit.owner);
      if (unit.columns) this.placeColumns(unit.columns);
      else if (unit.splittable === "speech") this.placeSpeech(unit.segments, unit.segments[0]);
      else for (const seg of unit.segments) this.placeSegment(seg);
    }
  }
}

// ---- labels ----

interface LockedGroup {
  labels: string[];
  block: number;
}

interface Run {
  start: number;
  locked: LockedGroup[];
}

function lockRuns(doc: ScriptDocument, index: ReadonlyMap<string, number>): Run[] {
  const runs: Run[] = [];
  let pending: string[] = [];
  for (const entry of doc.pageLock?.pages ?? []) {
    const h = index.get(entry.firstBlockId);
    if (h === undefined) {
      pending.push(entry.label);
      continue;
    }
    const last = runs[runs.length - 1];
    if (last && (entry.continued || h <= last.start)) {
      if (entry.continued && h >= last.start) last.locked.push({ labels: [...pending, entry.label], block: h });
      else last.locked[last.locked.length - 1].labels.push(...pending, entry.label);
    } else {
      runs.push({ start: runs.length === 0 ? 0 : h, locked: [{ labels: [...pending, entry.label], block: h }] });
    }
    pending = [];
  }
  if (pending.length > 0) {
    const last = runs[runs.length - 1];
    if (last) last.locked[last.locked.length - 1].labels.push(...pending);
    else runs.push({ start: 0, locked: [{ labels: pending, block: -1 }] });
  }
  return runs;
}

function openingBlock(page: Page): string | undefined {
  const lines = page.lines;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.kind === "blank" && !line.right) continue;
    if (line.kind !== "contd") return line.blockId ?? line.right?.blockId;
    for (let k = i + 1; k < lines.length; k++) {
      const id = lines[k].blockId ?? lines[k].right?.blockId;
      if (id !== undefined) return id;
    }
    return undefined;
  }
  return undefined;
}

function hasBlock(page: Page, accepted: ReadonlySet<string>): boolean {
  return page.lines.some(
    (l) => (l.blockId !== undefined && accepted.has(l.blockId)) || (l.right?.blockId !== undefined && accepted.has(l.right.blockId)),
  );
}

/** The labels of a run's new pages, from its locked pages. */
function labelRun(blocks: readonly Block[], run: Run, pages: readonly Page[]): (string[] | undefined)[] {
  const labels: (string[] | undefined)[] = pages.map(() => undefined);
  if (pages.length === 0) return labels;
  labels[0] = [...run.locked[0].labels];
  let anchor = 0;
  for (const group of run.locked.slice(1)) {
    const accepted = new Set<string>([blocks[group.block].id]);
    for (let i = group.block; i > 0 && (blocks[i].type === "dialogue" || blocks[i].type === "parenthetical"); i--) {
      accepted.add(blocks[i - 1].id);
    }
    let place = -1;
    for (let p = anchor + 1; p < pages.length && place < 0; p++) {
      const id = openingBlock(pages[p]);
      if (id !== undefined && accepted.has(id)) place = p;
    }
    for (let p = anchor + 1; p < pages.length && place < 0; p++) if (hasBlock(pages[p], accepted)) place = p;
    if (place >= 0) {
      labels[place] = [...group.labels];
      anchor = place;
    } else {
      (labels[anchor] as string[]).push(...group.labels);
    }
  }
  return labels;
}

function letters(n: number): string {
  let s = "";
  while (n > 0) {
    n--;
    s = String.fromCharCode(65 + (n % 26)) + s;
    n = Math.floor(n / 26);
  }
  return s;
}

function printLabels(labels: readonly (string[] | undefined)[]): string[] {
  let base = "";
  let count = 0;
  return labels.map((group) => {
    if (group && group.length > 0) {
      base = group[group.length - 1];
      count = 0;
      return pageLabel(group.length === 1 ? group[0] : `${group[0]}-${group[group.length - 1]}`);
    }
    count++;
    return `${base}${letters(count)}.`;
  });
}

// ---- the whole ----

const laidOut = new WeakMap<ScriptDocument, Pagination>();

/** The laid-out script of a document record, worked out once per record (records are never changed in place). */
export function paginated(doc: ScriptDocument): Pagination {
  let pagination = laidOut.get(doc);
  if (pagination === undefined) laidOut.set(doc, (pagination = paginate(doc)));
  return pagination;
}

/** The laid-out script of a document. */
export function paginate(doc: ScriptDocument): Pagination {
  const format = getFormat(doc.format);
  if (!format) throw new DocumentError("Unknown script format");
  const blocks = doc.blocks;
  const shown = (b: Block) => b.type === "page_break" || !elementStyle(format, b.type).hidden;
  const paginator = new Paginator(format);
  const pages = paginator.pages;

  if (doc.pageLock && doc.pageLock.pages.length > 0) {
    const index = new Map<string, number>();
    blocks.forEach((b, i) => {
      if (!index.has(b.id)) index.set(b.id, i);
    });
    const runs = lockRuns(doc, index);
    runs.forEach((run, r) => {
      const end = r + 1 < runs.length ? runs[r + 1].start : blocks.length;
      const first = pages.length;
      paginator.flow(buildUnits(format, blocks.slice(run.start, end).filter(shown)));
      paginator.closePage();
      const runPages = pages.slice(first);
      printLabels(labelRun(blocks, run, runPages)).forEach((label, i) => (runPages[i].label = label));
    });
  } else {
    paginator.flow(buildUnits(format, blocks.filter(shown)));
    paginator.closePage();
    pages.forEach((page, i) => (page.label = pageLabel(String(i + 1))));
  }

  markRevisions(doc, pages);
  styleLines(blocks, pages);

  paginator.flushRows();
  const max = paginator.max;
  const sceneEighths = new Map<string, number>();
  let scene: string | undefined;
  let rows = 0;
  const closeScene = () => {
    if (scene !== undefined) sceneEighths.set(scene, Math.max(1, Math.ceil((rows * 8) / max)));
  };
  for (const block of blocks) {
    if (block.type === "scene_heading") {
      closeScene();
      scene = block.id;
      rows = 0;
    }
    rows += paginator.blockRows.get(block.id) ?? 0;
  }
  closeScene();
  return { pages, blockPage: paginator.blockPage, sceneEighths };
}

function markRevisions(doc: ScriptDocument, pages: readonly Page[]): void {
  for (const page of pages) {
    let best = -1;
    let color: string | undefined;
    for (const line of page.lines) {
      for (let l: PageLine | undefined = line; l !== undefined; l = l === line ? line.right : undefined) {
        if (l.revision === undefined) continue;
        const rank = revisionRank(l.revision);
        if (rank > best) {
          best = rank;
          color = l.revision;
        }
      }
    }
    if (best <= 0 || color === undefined) continue;
    page.revision = color;
    const entry = doc.revisions?.find((e) => e.color === color);
    if (entry) page.revisionHeader = revisionHeader(entry);
  }
}

function styleLines(blocks: readonly Block[], pages: readonly Page[]): void {
  const styled = new Map<string, Block>();
  for (const b of blocks) if (b.styles && b.styles.length > 0 && !styled.has(b.id)) styled.set(b.id, b);
  if (styled.size === 0) return;
  const rows = new Map<string, PageLine[]>();
  for (const page of pages) {
    for (const line of page.lines) {
      // the right column of a commercial row carries the audio, which has no styles
      const right = line.right && line.right.kind !== "av_row" ? line.right : undefined;
      for (let l: PageLine | undefined = line; l !== undefined; l = l === line ? right : undefined) {
        if (l.blockId === undefined || !styled.has(l.blockId)) continue;
        const list = rows.get(l.blockId);
        if (list) list.push(l);
        else rows.set(l.blockId, [l]);
      }
    }
  }
  for (const [id, lines] of rows) {
    const block = styled.get(id) as Block;
    wrapStyles(block.text, block.styles, lines.map((l) => l.text)).forEach((styles, i) => {
      if (styles.length > 0) lines[i].styles = styles;
    });
  }
}
