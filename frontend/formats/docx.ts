// Word packages: paragraphs with their indents, alignment and style names, or a commercial's table.
import type { FormatId, ScriptDocument } from "../model";
import { ImportError, LineCollector, pushAll, readerLimits, tooLargeMessage } from "./importError";
import { classifyLines, styleNameTypes, type LayoutLine } from "./layoutLines";
import { entryTexts } from "./packages";
import { isAudioHeader, isTimeHeader, isVideoHeader, spotFromRows, timeRangeSecondsIn, type AvRowDraft } from "./spot";
import { parseXml, type XmlNode } from "./xml";

export const docxMessages = {
  noDocument: "That Word file has no document in it.",
} as const;

const documentEntry = "word/document.xml";
const stylesEntry = "word/styles.xml";
const twipsPerInch = 1440;
const maxBasedOnSteps = 8;

const is = (node: XmlNode, local: string): boolean => node.name === `w:${local}` || node.name === local;
const attr = (node: XmlNode | undefined, name: string): string | undefined => (node ? (node.attrs[`w:${name}`] ?? node.attrs[name]) : undefined);
const elements = (node: XmlNode): XmlNode[] => node.children.filter((c): c is XmlNode => typeof c !== "string");
const child = (node: XmlNode | undefined, local: string): XmlNode | undefined => (node ? elements(node).find((c) => is(c, local)) : undefined);

function twips(value: string | undefined): number | undefined {
  if (value === undefined) return undefined;
  const n = Number.parseInt(value, 10);
  return Number.isFinite(n) ? n : undefined;
}

/** The left indent of a paragraph's properties: `left`, else `start`. */
function leftIndent(pPr: XmlNode | undefined): number | undefined {
  const ind = child(pPr, "ind");
  return twips(attr(ind, "left") ?? attr(ind, "start"));
}

interface Style {
  name: string;
  indent?: number;
  align?: string;
  basedOn?: string;
}

interface Styles {
  byId: Map<string, Style>;
  defaultId?: string;
}

function readStyles(root: XmlNode | undefined): Styles {
  const byId = new Map<string, Style>();
  let defaultId: string | undefined;
  if (!root) return { byId };
  for (const node of elements(root)) {
    if (!is(node, "style")) continue;
    const id = attr(node, "styleId");
    if (id === undefined) continue;
    const pPr = child(node, "pPr");
    const style: Style = { name: attr(child(node, "name"), "val") ?? id };
    const indent = leftIndent(pPr);
    if (indent !== undefined) style.indent = indent;
    const align = attr(child(pPr, "jc"), "val");
    if (align !== undefined) style.align = align;
    const basedOn = attr(child(node, "basedOn"), "val");
    if (basedOn !== undefined) style.basedOn = basedOn;
    byId.set(id, style);
    if (defaultId === undefined && attr(node, "type") === "paragraph" && /^(?:1|true|on)$/.test(attr(node, "default") ?? "")) defaultId = id;
  }
  return { byId, defaultId };
}

/** A style's own indent, else its ancestors' through `basedOn`, at most 8 steps; 0 when none has one. */
function effectiveIndent(styles: Styles, id: string): number {
  let style = styles.byId.get(id);
  for (let step = 0; style && step <= maxBasedOnSteps; step++) {
    if (style.indent !== undefined) return style.indent;
    style = style.basedOn === undefined ? undefined : styles.byId.get(style.basedOn);
  }
  return 0;
}

// ---- paragraphs ----

const paragraphContainers = ["tbl", "tr", "tc", "sdt", "sdtContent"];
const runContainers = ["r", "hyperlink", "ins", "smartTag", "fldSimple"];
const isOneOf = (node: XmlNode, names: readonly string[]): boolean => names.some((n) => is(node, n));

/** The paragraphs directly in the body and inside tables and content controls, in document order. */
function bodyParagraphs(body: XmlNode): XmlNode[] {
  const out: XmlNode[] = [];
  const stack: XmlNode[] = elements(body).reverse();
  while (stack.length > 0) {
    const node = stack.pop() as XmlNode;
    if (is(node, "p")) out.push(node);
    else if (isOneOf(node, paragraphContainers)) pushAll(stack, elements(node).reverse());
  }
  return out;
}

interface ParagraphText {
  text: string;
  leadingTabs: number;
}

function paragraphText(p: XmlNode): ParagraphText {
  let text = "";
  let begun = false;
  let leadingTabs = 0;
  const stack: XmlNode[] = elements(p).reverse();
  while (stack.length > 0) {
    const node = stack.pop() as XmlNode;
    if (is(node, "t")) {
      const t = node.children.filter((c): c is string => typeof c === "string").join("");
      if (t !== "") begun = true;
      text += t;
    } else if (is(node, "tab")) {
      if (begun) text += " ";
      else leadingTabs++;
    } else if (is(node, "br") || is(node, "cr")) {
      text += "\n";
    } else if (isOneOf(node, runContainers)) {
      pushAll(stack, elements(node).reverse());
    }
  }
  return { text, leadingTabs };
}

function paragraphLines(p: XmlNode, styles: Styles): LayoutLine[] {
  const pPr = child(p, "pPr");
  const styleId = attr(child(pPr, "pStyle"), "val") ?? styles.defaultId;
  const style = styleId === undefined ? undefined : styles.byId.get(styleId);
  const { text, leadingTabs } = paragraphText(p);
  const own = leftIndent(pPr);
  const base = own ?? (styleId === undefined ? 0 : effectiveIndent(styles, styleId));
  const indent = base / twipsPerInch + 0.5 * leadingTabs;
  if (text.trim() === "") return [{ text: "", indent }];
  const align = attr(child(pPr, "jc"), "val") ?? style?.align;
  const named = style !== undefined && styleNameTypes(style.name) !== undefined ? style.name : undefined;
  return text.split("\n").map((piece, k) => {
    const line: LayoutLine = { text: piece, indent };
    if (named !== undefined) line.style = named;
    if (align === "center") line.centered = true;
    if (align === "right" || align === "end") line.right = true;
    if (k === 0) line.gapBefore = true;
    return line;
  });
}

// ---- commercial tables ----

/** The tables directly in the body or inside content controls at any depth. */
function bodyTables(body: XmlNode): XmlNode[] {
  const out: XmlNode[] = [];
  const stack: XmlNode[] = elements(body).reverse();
  while (stack.length > 0) {
    const node = stack.pop() as XmlNode;
    if (is(node, "tbl")) out.push(node);
    else if (is(node, "sdt") || is(node, "sdtContent")) pushAll(stack, elements(node).reverse());
  }
  return out;
}

/** A table cell's text: runs' texts, tabs as spaces, breaks and paragraph ends as line feeds. */
function cellText(cell: XmlNode): string {
  let text = "";
  const stack: (XmlNode | "end")[] = elements(cell).reverse();
  while (stack.length > 0) {
    const node = stack.pop() as XmlNode | "end";
    if (node === "end") {
      text += "\n";
    } else if (is(node, "t")) {
      text += node.children.filter((c): c is string => typeof c === "string").join("");
    } else if (is(node, "tab")) {
      text += " ";
    } else if (is(node, "br") || is(node, "cr")) {
      text += "\n";
    } else if (!is(node, "pPr") && !is(node, "rPr") && !is(node, "del")) {
      if (is(node, "p")) stack.push("end");
      pushAll(stack, elements(node).reverse());
    }
  }
  return text.replace(/\n{3,}/g, "\n\n").trim();
}

function readSpotTable(body: XmlNode, fileName: string): ScriptDocument | undefined {
  for (const table of bodyTables(body)) {
    const rows = elements(table)
      .filter((n) => is(n, "tr"))
      .map((tr) => elements(tr).filter((n) => is(n, "tc")).map(cellText));
    const at = rows.findIndex((cells) => cells.some(isVideoHeader) && cells.some(isAudioHeader));
    if (at < 0) continue;
    const header = rows[at];
    const videoCol = header.findIndex(isVideoHeader);
    const audioCol = header.findIndex(isAudioHeader);
    const timeCol = header.findIndex(isTimeHeader);
    const drafts = rows.slice(at + 1).map((cells): AvRowDraft => {
      const draft: AvRowDraft = { video: cells[videoCol] ?? "", audio: cells[audioCol] ?? "" };
      const seconds = timeCol < 0 || cells[timeCol] === undefined ? undefined : timeRangeSecondsIn(cells[timeCol]);
      if (seconds !== undefined) draft.seconds = seconds;
      return draft;
    });
    const titleParagraph = elements(body)
      .filter((n) => is(n, "p"))
      .map((p) => paragraphText(p).text.trim())
      .find((t) => t !== "");
    return spotFromRows(drafts, titleParagraph ?? "", fileName);
  }
  return undefined;
}

interface WordParts {
  body: XmlNode;
  styles: Styles;
}

/** True when an XML text has more paragraph start tags than a reader takes. */
function tooManyParagraphs(xml: string): boolean {
  let count = 0;
  for (const open of ["<w:p", "<p"]) {
    for (let at = xml.indexOf(open); at >= 0; at = xml.indexOf(open, at + open.length)) {
      const c = xml.charCodeAt(at + open.length);
      const ends = c === 62 /* > */ || c === 47 /* / */ || c === 32 || c === 9 || c === 10 || c === 13;
      if (ends && ++count > readerLimits.paragraphs) return true;
    }
  }
  return false;
}

function readParts(bytes: Uint8Array): WordParts {
  const texts = entryTexts(bytes, [documentEntry, stylesEntry]);
  const documentText = texts.get(documentEntry);
  if (documentText === undefined) throw new ImportError(docxMessages.noDocument);
  if (tooManyParagraphs(documentText)) throw new ImportError(tooLargeMessage);
  const root = parseXml(documentText, readerLimits.wordElements);
  const stylesText = texts.get(stylesEntry);
  const styles = readStyles(stylesText === undefined ? undefined : parseXml(stylesText));
  const body = child(root, "body");
  if (!body) throw new ImportError(docxMessages.noDocument);
  return { body, styles };
}

function wordLines({ body, styles }: WordParts): LayoutLine[] {
  const out = new LineCollector<LayoutLine>();
  for (const p of bodyParagraphs(body)) for (const line of paragraphLines(p, styles)) out.add(line);
  return out.lines;
}

/** The laid-out lines of a Word package's paragraphs, its tables' included. */
export function readDocxLines(bytes: Uint8Array): LayoutLine[] {
  return wordLines(readParts(bytes));
}

/** A document from a Word package: a commercial when a table has VIDEO and AUDIO columns. */
export function readDocx(bytes: Uint8Array, format: FormatId = "feature", fileName = ""): ScriptDocument {
  const parts = readParts(bytes);
  return readSpotTable(parts.body, fileName) ?? classifyLines(wordLines(parts), format).doc;
}
