// The breakdown tags and margin notes drawn on the script page, by block id.
import type { Block, Comment } from "../model";
import type { MarkRange } from "./blockMarks";
import { listCategories, tagMarks } from "../production/breakdown";
import type { Production, Tag } from "../production/production";
import { commentRange } from "../script-logic/notes";

export type MarkRangesByBlock = Readonly<Record<string, readonly MarkRange[]>>;

/** The ranges of a script without tags or open notes: one object, so the page has nothing to redraw. */
export const noMarkRanges: MarkRangesByBlock = Object.freeze(Object.create(null));

/** Tag and note ranges of each block that has any; blocks keep their ranges' order by start. */
export function scriptMarkRanges(
  blocks: readonly Block[],
  production: Pick<Production, "tags" | "categories">,
  comments: readonly Comment[] | undefined,
  activeNote: string | null,
): MarkRangesByBlock {
  const tagsByBlock = new Map<string, Tag[]>();
  for (const tag of production.tags) {
    if (tag.blockId === undefined) continue;
    const list = tagsByBlock.get(tag.blockId);
    if (list) list.push(tag);
    else tagsByBlock.set(tag.blockId, [tag]);
  }
  const notesByBlock = new Map<string, Comment[]>();
  for (const note of comments ?? []) {
    if (note.resolved) continue;
    const list = notesByBlock.get(note.blockId);
    if (list) list.push(note);
    else notesByBlock.set(note.blockId, [note]);
  }
  if (tagsByBlock.size === 0 && notesByBlock.size === 0) return noMarkRanges;
  const out: Record<string, MarkRange[]> = Object.create(null);
  const categories = new Map(listCategories(production as Production, { includeHidden: true }).map((c) => [c.id, c]));
  for (const block of blocks) {
    const tags = tagsByBlock.get(block.id);
    const notes = notesByBlock.get(block.id);
    if (!tags && !notes) continue;
    const ranges: MarkRange[] = [];
    for (const m of tags ? tagMarks(block, tags) : []) {
      const category = categories.get(m.category);
      ranges.push({ start: m.from, end: m.to, kind: "tag", color: category?.color, label: category?.label, blockText: block.text });
    }
    for (const note of notes ?? []) {
      const { from, to } = commentRange(block.text, note);
      ranges.push({ start: from, end: to, kind: "note", noteId: note.id, active: note.id === activeNote, text: note.text, blockText: block.text });
    }
    out[block.id] = ranges.sort((a, b) => a.start - b.start);
  }
  return out;
}

const sameRange = (a: MarkRange, b: MarkRange): boolean =>
  a.start === b.start && a.end === b.end && a.kind === b.kind && a.color === b.color && a.label === b.label &&
  a.noteId === b.noteId && a.active === b.active && a.text === b.text && a.blockText === b.blockText;

/**
 * `next`, keeping the ranges of `previous` for every block whose ranges are equal, and `previous`
 * itself when nothing differs, so the page redraws only what changed.
 */
export function keepMarkRanges(previous: MarkRangesByBlock, next: MarkRangesByBlock): MarkRangesByBlock {
  if (previous === next) return previous;
  const ids = Object.keys(next);
  let same = ids.length === Object.keys(previous).length;
  let reused = false;
  const out: Record<string, readonly MarkRange[]> = Object.create(null);
  for (const id of ids) {
    const old = previous[id];
    const now = next[id];
    const equal = old !== undefined && old.length === now.length && old.every((r, i) => sameRange(r, now[i]));
    out[id] = equal ? old : now;
    same &&= equal;
    reused ||= equal;
  }
  return same ? previous : reused ? out : next;
}
