// Script documents, their blocks, ids, revision colours and edits.
import { checkBlockCount, checkBlockSize, DocumentError } from "./limits";

export type BlockType =
  | "scene_heading"
  | "action"
  | "character"
  | "parenthetical"
  | "dialogue"
  | "transition"
  | "shot"
  | "centered"
  | "lyric"
  | "page_break"
  | "act_break"
  | "act_end"
  | "section"
  | "synopsis"
  | "note"
  | "chapter_heading"
  | "paragraph"
  | "scene_break"
  | "av_row";

export const blockTypes: readonly BlockType[] = [
  "scene_heading",
  "action",
  "character",
  "parenthetical",
  "dialogue",
  "transition",
  "shot",
  "centered",
  "lyric",
  "page_break",
  "act_break",
  "act_end",
  "section",
  "synopsis",
  "note",
  "chapter_heading",
  "paragraph",
  "scene_break",
  "av_row",
];

export type FormatId =
  | "feature"
  | "short"
  | "tv-single-cam"
  | "tv-multi-cam"
  | "stage-play"
  | "audio-drama"
  | "novel"
  | "commercial";

/** An inline style range in UTF-16 code units, `end` excluded. */
export interface TextStyle {
  start: number;
  end: number;
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
}

export interface Block {
  id: string;
  type: BlockType;
  text: string;
  extension?: string;
  dual?: boolean;
  sceneNumber?: string;
  depth?: number;
  revision?: string;
  omitted?: boolean;
  audio?: string;
  seconds?: number;
  styles?: TextStyle[];
}

/** Block fields in the order they are written out. */
export const blockFieldOrder = [
  "id",
  "type",
  "text",
  "extension",
  "dual",
  "sceneNumber",
  "depth",
  "revision",
  "omitted",
  "audio",
  "seconds",
  "styles",
] as const satisfies readonly (keyof Block)[];

export interface TitlePage {
  title?: string;
  credit?: string;
  authors?: string[];
  source?: string;
  draftDate?: string;
  contact?: string;
  extra?: Record<string, string>;
}

export interface SpotInfo {
  length: number;
  client?: string;
  product?: string;
  adCode?: string;
  version?: string;
}

export interface LockedPage {
  label: string;
  firstBlockId: string;
  continued?: boolean;
}

export interface PageLock {
  lockedAt: string;
  pages: LockedPage[];
}

export interface RevisionEntry {
  color: string;
  date: string;
}

export interface CommentReply {
  id: string;
  author: string;
  at: string;
  text: string;
}

export interface Comment {
  id: string;
  blockId: string;
  start: number;
  end: number;
  quote: string;
  author: string;
  at: string;
  text: string;
  replies?: CommentReply[];
  resolved?: { by: string; at: string };
}

export type BeatColor = "sand" | "sage" | "sky" | "rose" | "lilac" | "stone";

export interface Beat {
  id: string;
  text: string;
  x: number;
  y: number;
  color?: BeatColor;
  sceneId?: string;
}

export interface ScriptDocument {
  id: string;
  format: FormatId;
  titlePage: TitlePage;
  blocks: Block[];
  spot?: SpotInfo;
  pageLock?: PageLock;
  revisions?: RevisionEntry[];
  dictionary?: string[];
  comments?: Comment[];
  beats?: Beat[];
}

export type Edit =
  | { kind: "update"; blockId: string; changes: Partial<Block> }
  | { kind: "delete"; blockId: string }
  | { kind: "insert"; afterId: string | null; block: Block };

// ---- ids ----

const counterModulus = 2_147_483_647;
let idCounter = 0;

/** A new identifier: prefix, underscore, then time, counter and a random number in base 36. */
export function newId(prefix = "b"): string {
  idCounter = (idCounter + 1) % counterModulus;
  const random = Math.floor(Math.random() * 4_294_967_295);
  return `${prefix}_${Date.now().toString(36)}${idCounter.toString(36)}${random.toString(36)}`;
}

/** Sets the id counter; for tests of its wrap-around. */
export function setIdCounter(value: number): void {
  idCounter = value;
}

// ---- revision colours ----

export interface RevisionColor {
  id: string;
  name: string;
  hex: string;
}

export const revisionColors: readonly RevisionColor[] = [
  { id: "white", name: "White", hex: "#FFFFFF" },
  { id: "blue", name: "Blue", hex: "#CFE3FF" },
  { id: "pink", name: "Pink", hex: "#FFD6E5" },
  { id: "yellow", name: "Yellow", hex: "#FFF6B3" },
  { id: "green", name: "Green", hex: "#D4F5D0" },
  { id: "goldenrod", name: "Goldenrod", hex: "#F5D77A" },
  { id: "buff", name: "Buff", hex: "#F3E3C3" },
  { id: "salmon", name: "Salmon", hex: "#FFC7B0" },
  { id: "cherry", name: "Cherry", hex: "#F2A3B3" },
  { id: "blue-2", name: "Second Blue", hex: "#B7D3FF" },
  { id: "pink-2", name: "Second Pink", hex: "#FFC2D8" },
  { id: "yellow-2", name: "Second Yellow", hex: "#FFF099" },
  { id: "green-2", name: "Second Green", hex: "#BFEFBA" },
];

const colorRanks = new Map(revisionColors.map((c, i) => [c.id, i]));

/** The colour row of an id; the white row for an unknown or absent id. */
export function revisionColor(id: string | null | undefined): RevisionColor {
  const rank = id == null ? undefined : colorRanks.get(id);
  return revisionColors[rank ?? 0];
}

/** The rank of a colour id (later is more recent), or -1 when it is not a colour. */
export function revisionRank(id: string | null | undefined): number {
  return id == null ? -1 : (colorRanks.get(id) ?? -1);
}

// ---- constructors ----

/** A block with its fields in written-out order; fields that are undefined are left out. */
export function orderBlock(fields: Partial<Block>): Block {
  const out: Record<string, unknown> = {};
  for (const key of blockFieldOrder) {
    const value = fields[key];
    if (value !== undefined) out[key] = value;
  }
  return out as unknown as Block;
}

export function makeBlock(type: BlockType, text = "", extra: Partial<Block> = {}): Block {
  return orderBlock({ id: newId(), type, text, ...extra });
}

export function makeDocument(format: FormatId, blocks: Block[] = [], titlePage: TitlePage = {}): ScriptDocument {
  return { id: newId("doc"), format, titlePage, blocks };
}

// ---- edits ----

/** Whether two style lists hold the same ranges with the same flags. */
export function sameStyles(a: readonly TextStyle[] | undefined, b: readonly TextStyle[] | undefined): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    if (x.start !== y.start || x.end !== y.end || !x.bold !== !y.bold || !x.italic !== !y.italic || !x.underline !== !y.underline) {
      return false;
    }
  }
  return true;
}

/** The block with `changes` laid over it (a field given as undefined is removed), or the block itself. */
export function updateBlock(block: Block, changes: Partial<Block>): Block {
  let differs = false;
  for (const key of Object.keys(changes) as (keyof Block)[]) {
    const next = changes[key];
    const prev = block[key];
    const same = key === "styles" ? sameStyles(prev as TextStyle[] | undefined, next as TextStyle[] | undefined) : prev === next;
    if (!same) {
      differs = true;
      break;
    }
  }
  if (!differs) return block;
  return orderBlock({ ...block, ...changes });
}

/**
 * The document with the edits applied in order. Unchanged blocks keep their identity, and the
 * document itself comes back when no edit took effect. A result that loading would refuse for
 * its size is refused with a DocumentError and nothing changes.
 */
export function applyEdits(doc: ScriptDocument, edits: readonly Edit[]): ScriptDocument {
  if (edits.length === 0) return doc;
  let blocks = doc.blocks;
  let copied = false;
  const own = (): Block[] => {
    if (!copied) {
      blocks = blocks.slice();
      copied = true;
    }
    return blocks;
  };
  const touched = new Set<Block>();
  for (const edit of edits) {
    if (edit.kind === "update") {
      for (let i = 0; i < blocks.length; i++) {
        if (blocks[i].id !== edit.blockId) continue;
        const next = updateBlock(blocks[i], edit.changes);
        if (next !== blocks[i]) {
          own()[i] = next;
          touched.add(next);
        }
      }
    } else if (edit.kind === "delete") {
      if (blocks.some((b) => b.id === edit.blockId)) {
        blocks = blocks.filter((b) => b.id !== edit.blockId);
        copied = true;
      }
    } else {
      let at = 0;
      if (edit.afterId !== null) {
        const index = blocks.findIndex((b) => b.id === edit.afterId);
        if (index < 0) throw new DocumentError(`insert: block ${edit.afterId} not found`);
        at = index + 1;
      }
      own().splice(at, 0, edit.block);
      touched.add(edit.block);
    }
  }
  if (blocks === doc.blocks) return doc;
  checkBlockCount(blocks.length, doc.blocks.length);
  if (touched.size > 0) {
    for (const block of blocks) if (touched.has(block)) checkBlockSize(block);
  }
  return { ...doc, blocks };
}
