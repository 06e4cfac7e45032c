// Final Draft XML: writing a screen script out and reading one in, revision sets and title page included.
import {
  getFormat,
  makeDocument,
  newId,
  normalizeStyles,
  orderBlock,
  revisionColor,
  revisionColors,
  revisionRank,
  styleRuns,
  type Block,
  type BlockType,
  type FormatId,
  type ScriptDocument,
  type TextStyle,
  type TitlePage,
} from "../model";
import { cueText, splitCue } from "./cues";
import { elementChildren, firstElement, parseXml, textOf, XmlError, type XmlNode } from "./xml";

/** A Final Draft file that cannot be written or read; the message is a sentence for the user. */
export class FdxError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "FdxError";
  }
}

export const fdxMessages = {
  notScreen: "Final Draft export is for screenplays and teleplays.",
  notFinalDraft: "Not a Final Draft file.",
  noContent: "The Final Draft file has no script content.",
  unreadable: (problem: string) => `Not a readable Final Draft file (${problem}).`,
} as const;

const writtenTypes: Partial<Record<BlockType, string>> = {
  scene_heading: "Scene Heading",
  action: "Action",
  character: "Character",
  parenthetical: "Parenthetical",
  dialogue: "Dialogue",
  transition: "Transition",
  shot: "Shot",
  lyric: "Lyrics",
  centered: "Action",
  act_break: "New Act",
  act_end: "End of Act",
};

const readTypes: Record<string, BlockType> = {
  "Scene Heading": "scene_heading",
  Action: "action",
  General: "action",
  Character: "character",
  Parenthetical: "parenthetical",
  Dialogue: "dialogue",
  Transition: "transition",
  Shot: "shot",
  Lyrics: "lyric",
  "New Act": "act_break",
  "Cold Opening": "act_break",
  "End of Act": "act_end",
  "End Of Act": "act_end",
};

/** True when the document's format has speeches and scene headings: Final Draft can hold it. */
export function canExportFdx(doc: ScriptDocument): boolean {
  return getFormat(doc.format)?.kind === "screen";
}

// ---- writing ----

// Control characters, lone surrogate halves and the two non-characters are not allowed in XML 1.0.
const notInXml = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
const markup = /[&<>"]/g;
const markupEntities: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

/** Text or an attribute value as written: characters XML cannot hold removed, markup escaped. */
export function escapeXml(text: string): string {
  return text.replace(notInXml, "").replace(markup, (c) => markupEntities[c]);
}

/** A colour "#CFE3FF" at 16 bits a channel: "#CFCFE3E3FFFF". */
export function fdxColor(hex: string): string {
  const h = hex.replace("#", "").toUpperCase();
  return `#${h.slice(0, 2).repeat(2)}${h.slice(2, 4).repeat(2)}${h.slice(4, 6).repeat(2)}`;
}

function textElements(block: Block, text: string, revisionId: number | undefined): string {
  const rev = revisionId === undefined ? "" : ` RevisionID="${revisionId}"`;
  if (!block.styles || block.styles.length === 0 || text !== block.text) return `<Text${rev}>${escapeXml(text)}</Text>`;
  return styleRuns(text, block.styles)
    .map((run) => {
      const flags = [run.bold && "Bold", run.italic && "Italic", run.underline && "Underline"].filter(Boolean);
      const style = flags.length > 0 ? ` Style="${flags.join("+")}"` : "";
      return `<Text${rev}${style}>${escapeXml(run.text)}</Text>`;
    })
    .join("");
}

function paragraph(block: Block, indent: string, newPage: boolean, revisionIds: Map<string, number>): string {
  const type = writtenTypes[block.type] as string;
  let attrs = newPage ? ' StartsNewPage="Yes"' : "";
  attrs += ` Type="${type}"`;
  if (block.type === "scene_heading" && block.sceneNumber) attrs += ` Number="${escapeXml(block.sceneNumber)}"`;
  if (block.type === "centered") attrs += ' Alignment="Center"';
  let text = block.text;
  if (block.type === "character" && block.extension) text = cueText(block.text, block.extension);
  else if (block.type === "scene_heading" && block.omitted) text = "OMITTED";
  const revisionId = block.revision === undefined ? undefined : revisionIds.get(block.revision);
  return `${indent}<Paragraph${attrs}>${textElements(block, text, revisionId)}</Paragraph>\n`;
}

const isSpeechPart = (block: Block | undefined): boolean => block?.type === "dialogue" || block?.type === "parenthetical";

function titlePageLines(page: TitlePage): string[] {
  const lines: [string, string][] = [["Center", (page.title ?? "").toUpperCase()]];
  const authors = page.authors ?? [];
  if (page.credit || authors.length > 0) {
    lines.push(["Center", ""], ["Center", page.credit || "Written by"], ["Center", ""]);
    for (const author of authors) lines.push(["Center", author]);
  }
  if (page.source) {
    lines.push(["Center", ""]);
    for (const line of page.source.split("\n")) lines.push(["Center", line]);
  }
  const contact = page.contact ? page.contact.split("\n") : [];
  if (contact.length > 0 || page.draftDate) {
    lines.push(["Left", ""]);
    for (const line of contact) lines.push(["Left", line]);
    if (page.draftDate) lines.push(["Left", page.draftDate]);
  }
  return lines.map(
    ([align, text]) => `      <Paragraph Alignment="${align}" Type="Title Page"><Text>${escapeXml(text)}</Text></Paragraph>\n`,
  );
}

/** The document as Final Draft XML; only screen formats can be written. */
export function writeFdx(doc: ScriptDocument): string {
  if (!canExportFdx(doc)) throw new FdxError(fdxMessages.notScreen);
  const history = doc.revisions ?? [];
  const revisionIds = new Map<string, number>();
  history.forEach((entry, k) => revisionIds.set(entry.color, k + 1));

  const parts: string[] = [
    '<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n',
    '<FinalDraft DocumentType="Script" Template="No" Version="5">\n',
    "  <Content>\n",
  ];
  const blocks = doc.blocks;
  // A page break marks the next paragraph written, so a break before an unwritten block is kept.
  let newPage = false;
  const write = (block: Block, indent: string): void => {
    if (writtenTypes[block.type] === undefined) return;
    parts.push(paragraph(block, indent, newPage, revisionIds));
    newPage = false;
  };
  const speechEnd = (from: number): number => {
    let j = from + 1;
    while (j < blocks.length && isSpeechPart(blocks[j])) j++;
    return j;
  };
  let i = 0;
  while (i < blocks.length) {
    const block = blocks[i];
    if (block.type === "page_break") {
      newPage = true;
      i++;
    } else if (block.type === "character") {
      const end = speechEnd(i);
      const next = blocks[end];
      if (next?.type === "character" && next.dual) {
        const end2 = speechEnd(end);
        parts.push("    <Paragraph>\n", "      <DualDialogue>\n");
        for (let k = i; k < end2; k++) write(blocks[k], "        ");
        parts.push("      </DualDialogue>\n", "    </Paragraph>\n");
        i = end2;
      } else {
        for (let k = i; k < end; k++) write(blocks[k], "    ");
        i = end;
      }
    } else {
      write(block, "    ");
      i++;
    }
  }
  parts.push("  </Content>\n");
  if (doc.titlePage.title) {
    parts.push("  <TitlePage>\n", "    <Content>\n", ...titlePageLines(doc.titlePage), "    </Content>\n", "  </TitlePage>\n");
  }
  if (history.length > 0) {
    parts.push(
      `  <Revisions ActiveSet="${history.length}" Location="7.75" RevisionMode="No" RevisionsShown="Active" ShowAllMarks="No" ShowAllSets="Yes">\n`,
    );
    history.forEach((entry, k) => {
      const colour = revisionColor(entry.color);
      parts.push(
        `    <Revision Color="${fdxColor(colour.hex)}" FullRevision="No" ID="${k + 1}" Mark="*" Name="${escapeXml(colour.name)} Rev." Style="" />\n`,
      );
    });
    parts.push("  </Revisions>\n");
  }
  parts.push("</FinalDraft>\n");
  return parts.join("");
}

// ---- reading ----

/** The colour id a Final Draft revision set maps to, by its name or else by its position. */
export function revisionSetColor(name: string, position: number): string {
  const lowered = name.toLowerCase();
  const second = /second|double|2nd/.test(lowered);
  for (const colour of revisionColors) {
    const plain = colour.name.toLowerCase().replace(/^second /, "");
    if (lowered.includes(plain) && colour.id.endsWith("-2") === second) return colour.id;
  }
  return revisionColors[Math.min(position + 1, revisionColors.length - 1)].id;
}

function revisionMap(root: XmlNode): Map<string, string> {
  const map = new Map<string, string>();
  const sets = firstElement(root, "Revisions");
  if (!sets) return map;
  elementChildren(sets, "Revision").forEach((rev, i) => {
    map.set(rev.attrs.ID ?? "", revisionSetColor(rev.attrs.Name ?? "", i));
  });
  return map;
}

const styleWords = /bold|italic|underline/i;

interface ReadState {
  blocks: Block[];
  revisions: Map<string, string>;
  used: Set<string>;
}

function readParagraph(p: XmlNode, state: ReadState, dual: boolean): void {
  const type0 = readTypes[p.attrs.Type ?? ""];
  if (type0 === undefined) return;
  const type: BlockType = type0 === "action" && p.attrs.Alignment === "Center" ? "centered" : type0;
  let raw = "";
  const styles: TextStyle[] = [];
  let revisionId: string | undefined;
  for (const t of elementChildren(p, "Text")) {
    const piece = textOf(t).replace(/\r/g, "");
    const style = t.attrs.Style;
    if (style !== undefined && piece !== "" && styleWords.test(style)) {
      const s = style.toLowerCase();
      styles.push({
        start: raw.length,
        end: raw.length + piece.length,
        ...(s.includes("bold") ? { bold: true } : {}),
        ...(s.includes("italic") ? { italic: true } : {}),
        ...(s.includes("underline") ? { underline: true } : {}),
      });
    }
    if (t.attrs.RevisionID !== undefined) revisionId = t.attrs.RevisionID;
    raw += piece;
  }
  const fields: Partial<Block> = { id: newId(), type, text: raw };
  if (type === "scene_heading" || type === "character" || type === "transition") fields.text = raw.trim();
  if (type === "character") {
    const cue = splitCue(fields.text as string);
    fields.text = cue.name;
    fields.extension = cue.extension;
    if (dual) fields.dual = true;
  }
  if (type === "scene_heading") {
    const number = (p.attrs.Number ?? "").slice(0, 12);
    if (number !== "") fields.sceneNumber = number;
    if ((fields.text as string).toUpperCase() === "OMITTED") fields.omitted = true;
  }
  const colour = revisionId === undefined ? undefined : state.revisions.get(revisionId);
  if (colour !== undefined) {
    fields.revision = colour;
    state.used.add(colour);
  }
  if (fields.text === raw && styles.length > 0) {
    const normal = normalizeStyles(raw, styles);
    if (normal.length > 0) fields.styles = normal;
  }
  if (p.attrs.StartsNewPage === "Yes" && state.blocks.length > 0) {
    state.blocks.push(orderBlock({ id: newId(), type: "page_break", text: "" }));
  }
  state.blocks.push(orderBlock(fields));
}

const creditLine = /^(?:(?:written|screenplay|teleplay|story)\s+)?by\b/i;

function readTitlePage(root: XmlNode): TitlePage {
  const content = firstElement(firstElement(root, "TitlePage") ?? { name: "", attrs: {}, children: [] }, "Content");
  if (!content) return {};
  const centre: string[] = [];
  const left: string[] = [];
  for (const p of elementChildren(content, "Paragraph")) {
    const text = elementChildren(p, "Text").map(textOf).join("").trim();
    (p.attrs.Alignment === "Left" ? left : centre).push(text);
  }
  const page: TitlePage = {};
  const titleAt = centre.findIndex((line) => line !== "");
  if (titleAt >= 0) {
    page.title = centre[titleAt];
    const creditAt = centre.findIndex((line, k) => k > titleAt && line !== "" && creditLine.test(line));
    if (creditAt >= 0) {
      page.credit = centre[creditAt];
      const authors: string[] = [];
      for (let k = creditAt + 1; k < centre.length; k++) {
        if (centre[k] !== "") authors.push(centre[k]);
        else if (authors.length > 0) break;
      }
      if (authors.length > 0) page.authors = authors;
    }
  }
  const leftLines = left.filter((line) => line !== "");
  const last = leftLines[leftLines.length - 1];
  if (last !== undefined && /\d{4}|draft/i.test(last)) {
    page.draftDate = last;
    leftLines.pop();
  }
  if (leftLines.length > 0) page.contact = leftLines.join("\n");
  return page;
}

/** Today as year-month-day in UTC. */
const isoDay = (now: Date): string => now.toISOString().slice(0, 10);

/** A document of the given format from Final Draft XML; fails with FdxError. */
export function readFdx(text: string, format: FormatId = "feature", now: Date = new Date()): ScriptDocument {
  let root: XmlNode;
  try {
    root = parseXml(text);
  } catch (error) {
    if (error instanceof XmlError) throw new FdxError(fdxMessages.unreadable(error.message));
    throw error;
  }
  if (root.name !== "FinalDraft") throw new FdxError(fdxMessages.notFinalDraft);
  const content = firstElement(root, "Content");
  if (!content) throw new FdxError(fdxMessages.noContent);

  const state: ReadState = { blocks: [], revisions: revisionMap(root), used: new Set() };
  for (const p of elementChildren(content, "Paragraph")) {
    const dual = firstElement(p, "DualDialogue");
    if (!dual) {
      readParagraph(p, state, false);
      continue;
    }
    let cues = 0;
    for (const inner of elementChildren(dual, "Paragraph")) {
      const isCue = inner.attrs.Type === "Character";
      if (isCue) cues++;
      readParagraph(inner, state, isCue && cues === 2);
    }
  }
  const doc = makeDocument(format, state.blocks, readTitlePage(root));
  if (state.used.size === 0) return doc;
  const day = isoDay(now);
  const revisions = [...state.used].sort((a, b) => revisionRank(a) - revisionRank(b)).map((color) => ({ color, date: day }));
  return { ...doc, revisions };
}
