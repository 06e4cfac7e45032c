// Fountain, the plain-text screenplay markup: reading into a document and writing one out.
import {
  documentLimits,
  makeDocument,
  orderBlock,
  parseEmphasis,
  writeEmphasis,
  newId,
  type Block,
  type BlockType,
  type FormatId,
  type ScriptDocument,
  type TitlePage,
} from "../model";
import { cueText, splitCue } from "./cues";
import { sceneHeadingPrefix } from "./headingPrefix";

export { splitCue } from "./cues";

// ---- shared line rules ----

export { sceneHeadingPrefix } from "./headingPrefix";

/** The prefixes every Fountain reader knows; a heading with any other ("EXT/INT.") is written with its dot. */
const fountainHeadingPrefix = /^(?:INT\.?\/EXT|I\/E|INT|EXT|EST)[.\s]/i;
const forcedHeading = /^\.[\p{L}\p{N}]/u;
const sceneNumberMark = /^[A-Za-z0-9_.-]+$/;
const fixedTransitions = new Set(["FADE IN:", "FADE OUT.", "FADE TO BLACK.", "CUT TO BLACK."]);
const toTransition = /^[A-Z0-9 .'-]*TO:$/;
const lower = /\p{Ll}/u;
const upper = /\p{Lu}/u;

/** True when a name reads as a cue without forcing: no lower case, a capital, no final colon. */
function plainCueName(name: string): boolean {
  return !lower.test(name) && upper.test(name) && !name.endsWith(":");
}

/** Whether a trimmed line starts an element of its own by its marks alone (rules that need no blank lines). */
type LineKind =
  | "page_break"
  | "section"
  | "synopsis"
  | "note"
  | "centered"
  | "transition"
  | "lyric"
  | "forced_action"
  | "heading"
  | "cue"
  | "plain";

/**
 * The element a trimmed, non-empty line outside a speech reads as, given whether the line before
 * and the line after are blank. Reader and writer share it so that what is written reads back.
 */
function lineKind(p: string, blankBefore: boolean, blankAfter: boolean): LineKind {
  if (/^={3,}$/.test(p)) return "page_break";
  if (p.startsWith("#")) return "section";
  if (p.startsWith("=") && !p.startsWith("==")) return "synopsis";
  if (p.startsWith("[[") && p.endsWith("]]")) return "note";
  if (p.startsWith(">") && p.endsWith("<")) return "centered";
  if (p.startsWith(">")) return "transition";
  if (p.startsWith("~")) return "lyric";
  if (p.startsWith("!")) return "forced_action";
  if ((forcedHeading.test(p) || sceneHeadingPrefix.test(p)) && blankAfter) return "heading";
  if (fixedTransitions.has(p) || (toTransition.test(p) && blankBefore && blankAfter)) return "transition";
  if (blankBefore && !blankAfter) {
    const forced = p.startsWith("@");
    let k = forced ? p.slice(1).trim() : p;
    if (k.endsWith("^")) k = k.slice(0, -1).trim();
    if (forced || plainCueName(splitCue(k).name)) return "cue";
  }
  return "plain";
}

// ---- title page ----

const titleKeys = new Map<string, keyof TitlePage>([
  ["title", "title"],
  ["credit", "credit"],
  ["author", "authors"],
  ["authors", "authors"],
  ["source", "source"],
  ["draft date", "draftDate"],
  ["contact", "contact"],
]);
const furtherTitleKeys = new Set(["copyright", "notes", "revision", "date", "contact info", "based on", "draft"]);
// The title page editor and the PDF keep the copyright notice under this key.
const extraKeyNames = new Map([["copyright", "Copyright"]]);

// The value may hold any character, a line or paragraph separator too.
const keyLine = /^([A-Za-z ]+):([\s\S]*)$/;
const isBlank = (line: string | undefined): boolean => line === undefined || line.trim() === "";
/** True for a trimmed line of a speech that reads as a parenthetical. */
const inParentheses = (p: string): boolean => p.startsWith("(") && p.endsWith(")");

function isTitleKey(key: string): boolean {
  return titleKeys.has(key) || furtherTitleKeys.has(key);
}

/** True when the lines before the first blank line make a title page. */
function hasTitlePage(header: readonly string[]): boolean {
  if (header.length === 0 || !keyLine.test(header[0])) return false;
  return header.some((line) => {
    if (/^\s/.test(line)) return false;
    const m = keyLine.exec(line);
    return m !== null && isTitleKey(m[1].trim().toLowerCase());
  });
}

/**
 * A title page value as written: marks stay text ("Draft_v2_final" keeps its underscores); a
 * backslash before "*", "_" or another backslash is an escape, so "Draft\_v2" reads "Draft_v2".
 */
const plainValue = (value: string): string => value.replace(/\\([*_\\])/g, "$1");

/** A title page value written so that `plainValue` gives it back. */
const writtenValue = (value: string): string => value.replace(/\\(?=[*_\\])/g, "\\\\");

function readTitlePage(header: readonly string[]): TitlePage {
  const values = new Map<string, string[]>();
  let current: string[] | undefined;
  for (const line of header) {
    const m = /^\s/.test(line) ? null : keyLine.exec(line);
    if (m) {
      const key = m[1].trim().toLowerCase();
      const value = m[2].trim();
      current = value === "" ? [] : [value];
      values.delete(key);
      values.set(key, current);
    } else if (current) {
      current.push(line.trim());
    }
  }
  const page: TitlePage = {};
  const extra: Record<string, string> = {};
  for (const [key, lines] of values) {
    if (lines.length === 0) continue;
    const field = titleKeys.get(key);
    if (field === "authors") page.authors = lines.map(plainValue);
    else if (field) (page as Record<string, string>)[field] = plainValue(lines.join("\n"));
    else extra[extraKeyNames.get(key) ?? key] = plainValue(lines.join("\n"));
  }
  if (Object.keys(extra).length > 0) page.extra = extra;
  return page;
}

// ---- reading ----

/** Removes every "/* ... *\/" comment; an unclosed one stays as text. */
function removeBoneyard(text: string): string {
  let out = "";
  let from = 0;
  for (;;) {
    const open = text.indexOf("/*", from);
    if (open < 0) break;
    const close = text.indexOf("*/", open + 2);
    if (close < 0) break;
    out += text.slice(from, open);
    from = close + 2;
  }
  return from === 0 ? text : out + text.slice(from);
}

/** A scene number written "#12A#" at the end of a heading, and where the heading's text ends. */
function sceneNumberAtEnd(heading: string): { number: string; at: number } | undefined {
  if (!heading.endsWith("#")) return undefined;
  const open = heading.lastIndexOf("#", heading.length - 2);
  if (open < 0) return undefined;
  const number = heading.slice(open + 1, -1);
  return sceneNumberMark.test(number) ? { number, at: open } : undefined;
}

const emphasisTypes = new Set<BlockType>(["action", "dialogue", "parenthetical", "centered", "lyric", "shot"]);

/** A document of the given format from Fountain text. Never fails: what it cannot place is action. */
export function parseFountain(text: string, format: FormatId = "feature"): ScriptDocument {
  const lines = removeBoneyard(text.replace(/\r\n?/g, "\n")).split("\n");
  let start = 0;
  let titlePage: TitlePage = {};
  let headerEnd = lines.findIndex((line) => line.trim() === "");
  if (headerEnd < 0) headerEnd = lines.length;
  const header = lines.slice(0, headerEnd);
  if (hasTitlePage(header)) {
    titlePage = readTitlePage(header);
    start = headerEnd + 1;
  }

  const blocks: Block[] = [];
  // Texts are gathered here and the blocks made at the end, so appending stays linear.
  const texts: string[][] = [];
  const add = (type: BlockType, first: string, extra: Partial<Block> = {}): void => {
    blocks.push({ id: "", type, text: "", ...extra });
    texts.push([first]);
  };
  const lastType = (): BlockType | undefined => blocks[blocks.length - 1]?.type;
  const append = (line: string): void => {
    texts[texts.length - 1].push(line);
  };

  let inDialogue = false;
  const at = (i: number): string | undefined => (i >= start && i < lines.length ? lines[i] : undefined);
  // Past the most blocks a document holds nothing more is built: the check refuses it anyway.
  for (let i = start; i < lines.length && blocks.length <= documentLimits.blocks; i++) {
    const line = lines[i];
    const p = line.trim();
    if (p === "") {
      if (inDialogue && line === "  ") {
        if (lastType() === "dialogue") append("");
      } else {
        inDialogue = false;
      }
      continue;
    }
    if (inDialogue && /^={3,}$/.test(p)) {
      // A page break ends the speech, as it would anywhere else.
      inDialogue = false;
      add("page_break", "");
      continue;
    }
    if (inDialogue) {
      if (inParentheses(p)) add("parenthetical", p);
      else {
        // "\(beat)" is a line of the speech that stands in parentheses.
        const said = p.startsWith("\\") && inParentheses(p.slice(1)) ? p.slice(1) : p;
        if (lastType() === "dialogue") append(said);
        else add("dialogue", said);
      }
      continue;
    }
    const blankBefore = isBlank(at(i - 1));
    const blankAfter = isBlank(at(i + 1));
    switch (lineKind(p, blankBefore, blankAfter)) {
      case "page_break":
        add("page_break", "");
        break;
      case "section": {
        const m = /^(#{1,6})\s*([\s\S]*)$/.exec(p) as RegExpExecArray;
        add("section", m[2], { depth: m[1].length });
        break;
      }
      case "synopsis":
        // Lines of one synopsis stand directly under each other.
        if (lastType() === "synopsis" && !blankBefore) append(p.slice(1).trim());
        else add("synopsis", p.slice(1).trim());
        break;
      case "note":
        add("note", p.slice(2, -2).trim());
        break;
      case "centered":
        add("centered", p.slice(1, -1).trim());
        break;
      case "transition":
        add("transition", p.startsWith(">") ? p.slice(1).trim() : p);
        break;
      case "lyric":
        add("lyric", p.slice(1).trim());
        break;
      case "forced_action":
        // Forcing marks the line, not the paragraph: directly under action it goes on that block.
        if (lastType() === "action" && !blankBefore) append(p.slice(1));
        else add("action", p.slice(1));
        break;
      case "heading": {
        let heading = forcedHeading.test(p) ? p.slice(1) : p;
        let sceneNumber: string | undefined;
        const number = sceneNumberAtEnd(heading);
        if (number) {
          sceneNumber = number.number.slice(0, documentLimits.sceneNumber);
          heading = heading.slice(0, number.at);
        }
        add("scene_heading", heading.trim(), sceneNumber === undefined ? {} : { sceneNumber });
        break;
      }
      case "cue": {
        let k = p.startsWith("@") ? p.slice(1).trim() : p;
        const dual = k.endsWith("^");
        if (dual) k = k.slice(0, -1).trim();
        const cue = splitCue(k);
        add("character", cue.name, { extension: cue.extension, dual: dual || undefined });
        inDialogue = true;
        break;
      }
      default: {
        const kept = line.trimEnd();
        if (lastType() === "action" && !blankBefore) append(kept);
        else add("action", kept);
      }
    }
  }

  const made = blocks.map((block, i): Block => {
    const body = texts[i].join("\n");
    let fields: Partial<Block> = { ...block, id: newId(), text: body };
    if (emphasisTypes.has(block.type) && /[*_\\]/.test(body)) {
      const read = parseEmphasis(body);
      fields = { ...fields, text: read.text, styles: read.styles.length > 0 ? read.styles : undefined };
    }
    return orderBlock(fields);
  });
  return makeDocument(format, made, titlePage);
}

// ---- writing ----

const titleFields: [keyof TitlePage, string][] = [
  ["title", "Title"],
  ["credit", "Credit"],
  ["authors", "Author"],
  ["source", "Source"],
  ["draftDate", "Draft date"],
  ["contact", "Contact"],
];

function writeTitlePage(page: TitlePage): string[] {
  const out: string[] = [];
  const entry = (key: string, all: readonly string[]): void => {
    // An empty line would end the title page, so empty lines of a value are left out.
    const lines = all.filter((line) => line.trim() !== "").map(writtenValue);
    if (lines.length === 0) return;
    if (lines.length === 1) out.push(`${key}: ${lines[0]}`);
    else {
      out.push(`${key}:`);
      for (const line of lines) out.push(`   ${line}`);
    }
  };
  for (const [field, key] of titleFields) {
    const value = page[field];
    if (value === undefined) continue;
    entry(key, Array.isArray(value) ? value : String(value).split("\n"));
  }
  for (const [key, value] of Object.entries(page.extra ?? {})) entry(key, value.split("\n"));
  return out;
}

const emphasisWritten = (block: Block): string =>
  emphasisTypes.has(block.type) ? writeEmphasis(block.text, block.styles) : block.text;

/** True when a line written as the first line of an action would read as something else. */
function actionNeedsForcing(first: string): boolean {
  const p = first.trim();
  if (p === "") return false;
  if (!lower.test(p) && upper.test(p)) return true;
  if (sceneHeadingPrefix.test(p) || forcedHeading.test(p) || /^[>#~=@!]/.test(p) || p.startsWith("[[")) return true;
  return fixedTransitions.has(p) || toTransition.test(p);
}

/** The lines of an action: a later line that would read as another element starts a forced action. */
function actionLines(text: string): string[] {
  const lines = text.split("\n");
  return lines.map((line, i) => {
    if (i === 0) return actionNeedsForcing(line) ? `!${line}` : line;
    const p = line.trim();
    if (p === "") return line;
    const blankAfter = i === lines.length - 1 || lines[i + 1].trim() === "";
    return lineKind(p, false, blankAfter) === "plain" ? line : `!${line}`;
  });
}

/** Each line of a text with the marks of a one-line element around it. */
const eachLine = (text: string, before: string, after = ""): string[] =>
  text.split("\n").map((line) => `${before}${line}${after}`);

function cueLine(block: Block): string {
  const name = block.text;
  // An empty "()" keeps a caret that ends the name from reading as the dual-dialogue mark.
  const keepCaret = !block.extension && name.trimEnd().endsWith("^") ? " ()" : "";
  const line = cueText(name, block.extension) + keepCaret + (block.dual ? " ^" : "");
  const reads = plainCueName(name) && !name.startsWith("@") && lineKind(line, true, false) === "cue";
  return reads ? line : `@${line}`;
}

function transitionLines(block: Block, next: Block | undefined): string[] {
  const caps = block.text.toUpperCase();
  const blankAfter = next === undefined || (next.type !== "dialogue" && next.type !== "parenthetical");
  if (block.text.endsWith("TO:") && toTransition.test(caps) && blankAfter && !caps.includes("\n")) return [caps];
  return eachLine(caps, "> ");
}

function blockLines(block: Block, next: Block | undefined): string[] {
  const text = emphasisWritten(block);
  switch (block.type) {
    case "scene_heading": {
      const caps = block.text.toUpperCase();
      const number = block.sceneNumber ? ` #${block.sceneNumber}#` : "";
      return [`${fountainHeadingPrefix.test(caps) ? "" : "."}${caps}${number}`];
    }
    case "character":
      return [cueLine(block)];
    case "transition":
      return transitionLines(block, next);
    case "centered":
      return eachLine(text, "> ", " <");
    case "lyric":
      return eachLine(text, "~");
    case "page_break":
      return ["==="];
    case "section":
      return eachLine(block.text, `${"#".repeat(block.depth ?? 1)} `);
    case "synopsis":
      return eachLine(block.text, "= ");
    case "note":
      return eachLine(block.text, "[[", "]]");
    case "act_break":
    case "act_end":
      return eachLine(block.text.toUpperCase(), "> ", " <");
    case "av_row": {
      const seconds = block.seconds !== undefined ? ` [[${block.seconds}s]]` : "";
      return [`!VIDEO: ${block.text}`, `AUDIO: ${block.audio ?? ""}${seconds}`];
    }
    case "dialogue":
      // A line of two spaces is an empty line inside a speech; white space alone would end it. A
      // backslash keeps a line in parentheses, or one that starts "\(", from reading otherwise.
      return text.split("\n").map((line) => {
        const p = line.trim();
        if (p === "") return "  ";
        return inParentheses(p) || (p.startsWith("\\") && inParentheses(p.slice(1))) ? `\\${p}` : line;
      });
    case "action":
      return actionLines(text);
    default:
      return [text];
  }
}

/** The document as Fountain text, ending with a line feed. */
export function writeFountain(doc: ScriptDocument): string {
  const out = writeTitlePage(doc.titlePage);
  const titled = out.length > 0;
  if (titled) out.push("");
  doc.blocks.forEach((block, i) => {
    if (i > 0 && block.type !== "parenthetical" && block.type !== "dialogue") out.push("");
    const lines = blockLines(block, doc.blocks[i + 1]);
    // With no title page, a first action such as "Title: Notes" would read as one.
    if (i === 0 && !titled && block.type === "action" && !lines[0].startsWith("!")) {
      const end = lines.findIndex((line) => line.trim() === "");
      if (hasTitlePage(end < 0 ? lines : lines.slice(0, end))) lines[0] = `!${lines[0]}`;
    }
    for (const line of lines) out.push(line);
  });
  return out.join("\n") + "\n";
}
