// Margin notes on a range of a block's words, their replies, and keeping them on their words
// while the text changes.
import { newId, type Block, type Comment, type CommentReply, type ScriptDocument } from "../model";
import { cutText } from "./cutText";

export const noteLimits = { maxComments: 2_000, maxReplies: 200, maxText: 4_000, maxQuote: 400, maxName: 80 } as const;

export interface NoteRange {
  blockId: string;
  start: number;
  end: number;
}

const cleanText = (text: string): string => cutText(text.trim(), noteLimits.maxText);
const cleanName = (name: string): string => cutText(name.trim(), noteLimits.maxName) || "Writer";
const clamp = (n: number, lo: number, hi: number): number => Math.min(Math.max(n, lo), hi);

const blockMaps = new WeakMap<readonly Block[], Map<string, Block>>();
const positionMaps = new WeakMap<readonly Block[], Map<string, number>>();

/** Blocks by id, computed once per block list. */
function blocksById(blocks: readonly Block[]): Map<string, Block> {
  let map = blockMaps.get(blocks);
  if (!map) {
    map = new Map();
    for (const b of blocks) map.set(b.id, b);
    blockMaps.set(blocks, map);
  }
  return map;
}

/** The blocks replaced at their own places, by id, each with the one before it; null where the two lists do not line up. */
function replacedInPlace(before: readonly Block[], after: readonly Block[]): Map<string, [Block, Block]> | null {
  if (before.length !== after.length) return null;
  const replaced = new Map<string, [Block, Block]>();
  for (let i = 0; i < after.length; i++) {
    const a = before[i];
    const b = after[i];
    if (a === b) continue;
    if (a.id !== b.id) return null;
    replaced.set(b.id, [a, b]);
  }
  return replaced;
}

function positionsById(blocks: readonly Block[]): Map<string, number> {
  let map = positionMaps.get(blocks);
  if (!map) {
    map = new Map();
    blocks.forEach((b, i) => map!.set(b.id, i));
    positionMaps.set(blocks, map);
  }
  return map;
}

function withComments(doc: ScriptDocument, comments: Comment[]): ScriptDocument {
  if (comments.length > 0) return { ...doc, comments };
  if (!("comments" in doc)) return doc;
  const { comments: _gone, ...rest } = doc;
  return rest;
}

export function addComment(
  doc: ScriptDocument,
  range: NoteRange,
  author: string,
  text: string,
  now: Date = new Date(),
): { doc: ScriptDocument; id: string } {
  const block = blocksById(doc.blocks).get(range.blockId);
  const body = cleanText(text);
  const comments = doc.comments ?? [];
  if (!block || body === "" || comments.length >= noteLimits.maxComments) return { doc, id: "" };
  const start = clamp(Math.trunc(range.start) || 0, 0, block.text.length);
  const end = clamp(Math.trunc(range.end) || 0, start, block.text.length);
  const note: Comment = {
    id: newId("n"),
    blockId: block.id,
    start,
    end,
    quote: cutText(block.text.slice(start, end), noteLimits.maxQuote),
    author: cleanName(author),
    at: now.toISOString(),
    text: body,
  };
  return { doc: { ...doc, comments: [...comments, note] }, id: note.id };
}

/** The document with one note changed by `change`; the same document when nothing applies. */
function changeNote(doc: ScriptDocument, noteId: string, change: (note: Comment) => Comment | null): ScriptDocument {
  const comments = doc.comments;
  const at = comments ? comments.findIndex((c) => c.id === noteId) : -1;
  if (!comments || at < 0) return doc;
  const next = change(comments[at]);
  if (next === comments[at]) return doc;
  const list = comments.slice();
  if (next === null) list.splice(at, 1);
  else list[at] = next;
  return withComments(doc, list);
}

export function replyToComment(doc: ScriptDocument, noteId: string, author: string, text: string, now: Date = new Date()): ScriptDocument {
  const body = cleanText(text);
  if (body === "") return doc;
  return changeNote(doc, noteId, (note) => {
    const replies = note.replies ?? [];
    if (replies.length >= noteLimits.maxReplies) return note;
    const reply: CommentReply = { id: newId("r"), author: cleanName(author), at: now.toISOString(), text: body };
    return { ...note, replies: [...replies, reply] };
  });
}

export function editComment(doc: ScriptDocument, noteId: string, text: string, replyId?: string): ScriptDocument {
  const body = cleanText(text);
  if (body === "") return doc;
  return changeNote(doc, noteId, (note) => {
    if (replyId === undefined) return body === note.text ? note : { ...note, text: body };
    const replies = note.replies ?? [];
    const at = replies.findIndex((r) => r.id === replyId);
    if (at < 0 || replies[at].text === body) return note;
    const list = replies.slice();
    list[at] = { ...replies[at], text: body };
    return { ...note, replies: list };
  });
}

export function resolveComment(doc: ScriptDocument, noteId: string, resolved: boolean, by: string, now: Date = new Date()): ScriptDocument {
  return changeNote(doc, noteId, (note) => {
    if (resolved) return { ...note, resolved: { by: cleanName(by), at: now.toISOString() } };
    if (!note.resolved) return note;
    const { resolved: _gone, ...rest } = note;
    return rest;
  });
}

export function removeComment(doc: ScriptDocument, noteId: string, replyId?: string): ScriptDocument {
  return changeNote(doc, noteId, (note) => {
    if (replyId === undefined) return null;
    const replies = note.replies ?? [];
    const list = replies.filter((r) => r.id !== replyId);
    if (list.length === replies.length) return note;
    if (list.length > 0) return { ...note, replies: list };
    const { replies: _gone, ...rest } = note;
    return rest;
  });
}

/** The offsets to mark for a note in the given block text, clamped to it. */
export function commentRange(text: string, note: Pick<Comment, "start" | "end">): { from: number; to: number } {
  const from = clamp(note.start, 0, text.length);
  return { from, to: clamp(note.end, from, text.length) };
}

interface TextChange {
  /** common prefix */
  c: number;
  /** end of the changed stretch in the old text */
  p: number;
  /** end of the changed stretch in the new text */
  m: number;
  /** growth */
  g: number;
}

function textChange(a: string, b: string): TextChange {
  const shorter = Math.min(a.length, b.length);
  let c = 0;
  while (c < shorter && a.charCodeAt(c) === b.charCodeAt(c)) c++;
  let h = 0;
  const room = shorter - c;
  while (h < room && a.charCodeAt(a.length - 1 - h) === b.charCodeAt(b.length - 1 - h)) h++;
  return { c, p: a.length - h, m: b.length - h, g: b.length - a.length };
}

function moveOffsets(from: number, to: number, t: TextChange): { start: number; end: number } {
  const { c, p, m, g } = t;
  const start = from < c ? from : from >= p ? from + g : c;
  return { start, end: Math.max(start, to <= c ? to : to >= p ? to + g : m) };
}

/** A range of `before` moved onto `after` the way notes follow an edit of their block's text. */
export function movedRange(start: number, end: number, before: string, after: string): { start: number; end: number } {
  return before === after ? { start, end } : moveOffsets(start, end, textChange(before, after));
}

function moveNote(note: Comment, text: string, t: TextChange): Comment {
  const { start, end } = moveOffsets(note.start, note.end, t);
  const words = cutText(text.slice(start, end), noteLimits.maxQuote);
  const quote = words === "" ? note.quote : words;
  if (start === note.start && end === note.end && quote === note.quote) return note;
  return { ...note, start, end, quote };
}

/** `after` with its notes moved to follow the text changes made since `before`. */
export function remapComments(before: ScriptDocument, after: ScriptDocument): ScriptDocument {
  const comments = after.comments;
  if (!comments || comments.length === 0 || before.blocks === after.blocks) return after;
  // a keystroke replaces one block in place: the others need no index
  const inPlace = replacedInPlace(before.blocks, after.blocks);
  const oldBlocks = inPlace ? null : blocksById(before.blocks);
  const newBlocks = inPlace ? null : blocksById(after.blocks);
  const pair = (id: string): [Block | undefined, Block | undefined] => (inPlace ? (inPlace.get(id) ?? [undefined, undefined]) : [oldBlocks!.get(id), newBlocks!.get(id)]);
  const changes = new Map<string, { change: TextChange; text: string } | null>();
  let moved: Comment[] | undefined;
  comments.forEach((note, i) => {
    let found = changes.get(note.blockId);
    if (found === undefined) {
      const [a, b] = pair(note.blockId);
      found = a && b && a !== b && a.text !== b.text ? { change: textChange(a.text, b.text), text: b.text } : null;
      changes.set(note.blockId, found);
    }
    if (found === null) return;
    const next = moveNote(note, found.text, found.change);
    if (next === note) return;
    moved ??= comments.slice();
    moved[i] = next;
  });
  return moved ? { ...after, comments: moved } : after;
}

/** The notes in reading order: by block, then start, then time of writing. */
export function sortedComments(doc: ScriptDocument): Comment[] {
  const positions = positionsById(doc.blocks);
  const at = (note: Comment) => positions.get(note.blockId) ?? Number.MAX_SAFE_INTEGER;
  return [...(doc.comments ?? [])].sort(
    (x, y) => at(x) - at(y) || x.start - y.start || (x.at < y.at ? -1 : x.at > y.at ? 1 : 0),
  );
}

/** True when the block the note was on is gone. */
export function isNoteCut(doc: ScriptDocument, note: Comment): boolean {
  return !blocksById(doc.blocks).has(note.blockId);
}

/** A note card's time: "just now", "{n} min ago", the time today, else the date. */
export function noteTime(at: string, now: Date = new Date()): string {
  const then = new Date(at);
  const minutes = Math.floor((now.getTime() - then.getTime()) / 60_000);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes} min ago`;
  if (minutes < 1_440 && then.getDate() === now.getDate()) return then.toLocaleTimeString([], { hour: "numeric", minute: "2-digit" });
  return then.toLocaleDateString([], { month: "short", day: "numeric" });
}
