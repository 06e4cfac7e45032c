// Checks a document that comes from outside memory and returns its clean copy, or refuses it whole.
import { blockTypes, revisionColors, type Beat, type Block, type Comment, type CommentReply, type ScriptDocument, type TextStyle } from "./document";
import { isFormatId } from "./formats";
import { documentLimits as L, DocumentError } from "./limits";
import { normalizeStyles } from "./styles";

export { DocumentError } from "./limits";

type Obj = Record<string, unknown>;

const knownTypes = new Set<string>(blockTypes);
const knownColors = new Set(revisionColors.map((c) => c.id));
const beatColors = new Set(["sand", "sage", "sky", "rose", "lilac", "stone"]);

const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const has = (o: Obj, key: string): boolean => Object.hasOwn(o, key);
const isText = (v: unknown, max: number): v is string => typeof v === "string" && v.length <= max;
const isInt = (v: unknown): v is number => typeof v === "number" && Number.isInteger(v);
const inRange = (v: unknown, min: number, max: number): v is number =>
  typeof v === "number" && Number.isFinite(v) && v >= min && v <= max;
const isDateTime = (v: unknown, max: number): v is string => isText(v, max) && !Number.isNaN(Date.parse(v));
const fail = (message: string): never => {
  throw new DocumentError(message);
};
/** An optional field: absent, or present and passing the test. */
const optional = (o: Obj, key: string, test: (v: unknown) => boolean): boolean => !has(o, key) || test(o[key]);

function cleanStyles(text: string, raw: unknown[]): TextStyle[] {
  const kept: TextStyle[] = [];
  for (const entry of raw) {
    if (!isObject(entry)) continue;
    const { start, end } = entry;
    if (!isInt(start) || !isInt(end) || start < 0 || end <= start) continue;
    const style: TextStyle = { start, end };
    if (entry.bold === true) style.bold = true;
    if (entry.italic === true) style.italic = true;
    if (entry.underline === true) style.underline = true;
    kept.push(style);
  }
  return normalizeStyles(text, kept);
}

/** The clean block at a position, or a DocumentError naming the position from 1. */
export function validateBlock(value: unknown, index: number): Block {
  const n = index + 1;
  if (!isObject(value)) return fail(`Block ${n} is not an object`);
  const v = value;
  if (typeof v.id !== "string" || v.id.length === 0 || v.id.length > L.idLength) fail(`Block ${n} has no id`);
  if (typeof v.type !== "string" || !knownTypes.has(v.type)) fail(`Block ${n} has an unknown type`);
  if (!isText(v.text, L.blockText)) fail(`Block ${n} text is missing or too long`);
  if (!optional(v, "extension", (x) => isText(x, L.extension)) || !optional(v, "sceneNumber", (x) => isText(x, L.sceneNumber))) {
    fail(`Block ${n} has a bad cue or scene number`);
  }
  if (!optional(v, "dual", (x) => typeof x === "boolean")) fail(`Block ${n} has a bad dual flag`);
  if (!optional(v, "omitted", (x) => typeof x === "boolean")) fail(`Block ${n} has a bad omitted flag`);
  if (!optional(v, "depth", (x) => isInt(x) && x >= L.depthMin && x <= L.depthMax)) fail(`Block ${n} has a bad depth`);
  if (!optional(v, "revision", (x) => typeof x === "string" && knownColors.has(x))) fail(`Block ${n} has an unknown revision color`);
  if (!optional(v, "audio", (x) => isText(x, L.blockText))) fail(`Block ${n} audio is too long`);
  if (!optional(v, "seconds", (x) => inRange(x, 0, L.secondsMax))) fail(`Block ${n} has a bad duration`);
  if (!optional(v, "styles", (x) => Array.isArray(x) && x.length <= L.styleRanges)) fail(`Block ${n} has bad text styles`);

  const block: Obj = { id: v.id, type: v.type, text: v.text };
  for (const key of ["extension", "dual", "sceneNumber", "depth", "revision", "omitted", "audio", "seconds"]) {
    if (has(v, key)) block[key] = v[key];
  }
  if (has(v, "styles")) {
    const styles = cleanStyles(v.text as string, v.styles as unknown[]);
    if (styles.length > 0) block.styles = styles;
  }
  return block as unknown as Block;
}

const titleFields = ["title", "credit", "source", "draftDate", "contact"] as const;
const spotFields = ["client", "product", "adCode", "version"] as const;

function checkTitlePage(doc: Obj): void {
  if (!has(doc, "titlePage")) return;
  const tp = doc.titlePage;
  if (!isObject(tp)) return fail("Title page is malformed");
  for (const field of titleFields) if (!optional(tp, field, (x) => isText(x, L.titleField))) fail(`Title page ${field} is malformed`);
  if (!optional(tp, "authors", (x) => Array.isArray(x) && x.length <= L.authors && x.every((a) => isText(a, L.authorLength)))) {
    fail("Authors are malformed");
  }
  const extrasOk = (x: unknown): boolean => {
    if (!isObject(x)) return false;
    const values = Object.values(x);
    return values.length <= L.extraEntries && values.every((e) => isText(e, L.titleField));
  };
  if (!optional(tp, "extra", extrasOk)) fail("Title page extras are malformed");
}

function checkSpot(doc: Obj): void {
  if (!has(doc, "spot")) return;
  const spot = doc.spot;
  if (!isObject(spot) || typeof spot.length !== "number" || !(spot.length > 0 && spot.length <= L.spotLengthMax)) {
    return fail("Spot info is malformed");
  }
  for (const field of spotFields) if (!optional(spot, field, (x) => isText(x, L.spotField))) fail(`Spot ${field} is malformed`);
}

function pageLockOk(x: unknown): boolean {
  if (!isObject(x) || !isText(x.lockedAt, L.lockedAt) || !Array.isArray(x.pages) || x.pages.length > L.lockPages) return false;
  return x.pages.every(
    (p) =>
      isObject(p) &&
      isText(p.label, L.pageLabel) &&
      isText(p.firstBlockId, L.idLength) &&
      optional(p, "continued", (c) => typeof c === "boolean"),
  );
}

const revisionsOk = (x: unknown): boolean =>
  Array.isArray(x) &&
  x.length <= L.revisions &&
  x.every((r) => isObject(r) && typeof r.color === "string" && knownColors.has(r.color) && isText(r.date, L.revisionDate));

const dictionaryOk = (x: unknown): boolean =>
  Array.isArray(x) && x.length <= L.dictionaryWords && x.every((w) => isText(w, L.dictionaryWord) && w.trim() !== "");

const noteTextOk = (x: unknown): boolean => isText(x, L.noteText) && x.length > 0;

function replyOk(r: unknown): r is CommentReply {
  return isObject(r) && isText(r.id, L.idLength) && isText(r.author, L.noteAuthor) && isDateTime(r.at, L.noteAt) && noteTextOk(r.text);
}

function noteOk(c: unknown): c is Comment {
  if (!isObject(c)) return false;
  const { start, end } = c;
  return (
    isText(c.id, L.idLength) &&
    isText(c.blockId, L.idLength) &&
    isInt(start) &&
    isInt(end) &&
    start >= 0 &&
    end >= start &&
    end <= L.noteOffsetMax &&
    isText(c.quote, L.noteQuote) &&
    isText(c.author, L.noteAuthor) &&
    isDateTime(c.at, L.noteAt) &&
    noteTextOk(c.text) &&
    optional(c, "replies", (x) => Array.isArray(x) && x.length <= L.noteReplies && x.every(replyOk)) &&
    optional(c, "resolved", (x) => isObject(x) && isText(x.by, L.noteAuthor) && isDateTime(x.at, L.noteAt))
  );
}

function beatOk(b: unknown): b is Beat {
  return (
    isObject(b) &&
    isText(b.id, L.idLength) &&
    isText(b.text, L.beatText) &&
    inRange(b.x, 0, L.beatCoordMax) &&
    inRange(b.y, 0, L.beatCoordMax) &&
    // an empty colour stands for none, as the clean copy drops it
    optional(b, "color", (x) => typeof x === "string" && (x === "" || beatColors.has(x))) &&
    optional(b, "sceneId", (x) => isText(x, L.idLength))
  );
}

function cleanNote(c: Comment): Comment {
  const note: Comment = { id: c.id, blockId: c.blockId, start: c.start, end: c.end, quote: c.quote, author: c.author, at: c.at, text: c.text };
  if (c.replies && c.replies.length > 0) note.replies = c.replies.map((r) => ({ id: r.id, author: r.author, at: r.at, text: r.text }));
  if (c.resolved) note.resolved = { by: c.resolved.by, at: c.resolved.at };
  return note;
}

function cleanBeat(b: Beat): Beat {
  const beat: Beat = { id: b.id, text: b.text, x: b.x, y: b.y };
  if (b.color) beat.color = b.color;
  if (b.sceneId) beat.sceneId = b.sceneId;
  return beat;
}

/** The clean document of a parsed JSON value, or a DocumentError naming the first broken rule. */
export function validateDocument(value: unknown): ScriptDocument {
  if (!isObject(value)) return fail("Not a Framewick Studio document");
  const doc = value;
  if (!isText(doc.id, L.idLength)) fail("Document id is missing");
  if (!isFormatId(doc.format)) fail("Unknown script format");
  if (!Array.isArray(doc.blocks) || doc.blocks.length > L.blocks) fail("Blocks are missing or too many");
  const raw = doc.blocks as unknown[];
  const blocks: Block[] = new Array(raw.length);
  for (let i = 0; i < raw.length; i++) blocks[i] = validateBlock(raw[i], i);
  const ids = new Set<string>();
  for (const b of blocks) {
    if (ids.has(b.id)) fail("Two blocks share an id");
    ids.add(b.id);
  }
  checkTitlePage(doc);
  checkSpot(doc);
  if (!optional(doc, "pageLock", pageLockOk)) fail("Page lock is malformed");
  if (!optional(doc, "revisions", revisionsOk)) fail("Revision history is malformed");
  if (!optional(doc, "dictionary", dictionaryOk)) fail("Dictionary is malformed");
  if (!optional(doc, "comments", (x) => Array.isArray(x) && x.length <= L.notes && x.every(noteOk))) fail("Notes are malformed");
  if (!optional(doc, "beats", (x) => Array.isArray(x) && x.length <= L.beats && x.every(beatOk))) fail("Beat board is malformed");

  const out: Obj = { id: doc.id, format: doc.format, titlePage: has(doc, "titlePage") ? doc.titlePage : {}, blocks };
  for (const key of ["spot", "pageLock", "revisions", "dictionary"]) if (has(doc, key)) out[key] = doc[key];
  if (has(doc, "comments")) out.comments = (doc.comments as Comment[]).map(cleanNote);
  if (has(doc, "beats")) out.beats = (doc.beats as Beat[]).map(cleanBeat);
  return out as unknown as ScriptDocument;
}
