// The outline (act and sequence markers, scenes and their synopses) and the beat board's cards,
// as operations on the script document.
import { makeBlock, newId, replaceBlockText, type Beat, type BeatColor, type Block, type ScriptDocument } from "../model";
import { checkBlockCount } from "../model/limits";
import type { SceneSummary } from "../production/sceneSummary";
import { keptResult } from "../production/keptResult";
import { cutText } from "../script-logic/cutText";

export type OutlineEntry =
  | { kind: "section"; id: string; depth: number; text: string }
  | { kind: "scene"; id: string; index: number; scene?: SceneSummary; heading: string; synopsis: string; synopsisId?: string };

export const beatColors: readonly BeatColor[] = ["sand", "sage", "sky", "rose", "lilac", "stone"];
export const beatLimits = { maxBeats: 1_000, maxText: 1_000, maxCoord: 20_000 } as const;
const maxSynopsis = 1_000;
const maxSection = 200;

const leadingMarks = /^#+/;

/** The depth of a section block: its own, else its leading "#" marks, else 1; at most 3. */
export function sectionDepth(block: Block): number {
  const depth = block.depth ?? leadingMarks.exec(block.text)?.[0].length ?? 1;
  return Math.min(Math.max(depth, 1), 3);
}

export function outlineEntries(doc: ScriptDocument, scenes: readonly SceneSummary[]): OutlineEntry[] {
  const byId = new Map(scenes.map((s) => [s.id, s]));
  const entries: OutlineEntry[] = [];
  let index = 0;
  doc.blocks.forEach((block, i) => {
    if (block.type === "section") {
      entries.push({ kind: "section", id: block.id, depth: sectionDepth(block), text: block.text.replace(/^#+\s*/, "") });
    } else if (block.type === "scene_heading" && !block.omitted) {
      const next = doc.blocks[i + 1];
      const synopsis = next?.type === "synopsis" ? next : undefined;
      const entry: OutlineEntry = {
        kind: "scene",
        id: block.id,
        index: index++,
        heading: block.text.toUpperCase(),
        synopsis: synopsis?.text ?? "",
      };
      const scene = byId.get(block.id);
      if (scene) entry.scene = scene;
      if (synopsis) entry.synopsisId = synopsis.id;
      entries.push(entry);
    }
  });
  return entries;
}

/** The outline's rows, worked out once per list of blocks and scene list. */
export const outlineRows = keptResult(outlineEntries, (doc, scenes) => [doc.blocks, scenes]);

const oneLine = (text: string): string => text.replace(/\s+/g, " ");

function spliced(doc: ScriptDocument, at: number, remove: number, insert: Block[]): ScriptDocument {
  const blocks = doc.blocks.slice();
  blocks.splice(at, remove, ...insert);
  checkBlockCount(blocks.length, doc.blocks.length);
  return { ...doc, blocks };
}

/** The synopsis under a scene heading set, made or (when blank) removed. */
export function setSynopsis(doc: ScriptDocument, headingId: string, text: string): ScriptDocument {
  const at = doc.blocks.findIndex((b) => b.id === headingId);
  if (at < 0) return doc;
  const value = cutText(oneLine(text).replace(/^ /, ""), maxSynopsis);
  const blank = value.trim() === "";
  const next = doc.blocks[at + 1];
  if (next?.type === "synopsis") {
    if (blank) return spliced(doc, at + 1, 1, []);
    const changed = replaceBlockText(next, value);
    return changed === next ? doc : spliced(doc, at + 1, 1, [changed]);
  }
  return blank ? doc : spliced(doc, at + 1, 0, [makeBlock("synopsis", value)]);
}

/** The half-open block range that moves with an outline row, or null. */
export function outlineSpan(blocks: readonly Block[], id: string): [number, number] | null {
  const at = blocks.findIndex((b) => b.id === id);
  if (at < 0) return null;
  if (blocks[at].type === "section") return [at, at + 1];
  let end = at + 1;
  while (end < blocks.length && blocks[end].type !== "scene_heading" && blocks[end].type !== "section") end++;
  return [at, end];
}

/** The end of the script, before the page breaks that close it. */
function endBeforePageBreaks(blocks: readonly Block[]): number {
  let end = blocks.length;
  while (end > 0 && blocks[end - 1].type === "page_break") end--;
  return end;
}

/** An outline row moved before another row, or to the end with null. */
export function moveOutlineItem(doc: ScriptDocument, id: string, beforeId: string | null): ScriptDocument {
  if (id === beforeId) return doc;
  const span = outlineSpan(doc.blocks, id);
  if (!span) return doc;
  const moving = doc.blocks.slice(span[0], span[1]);
  const rest = [...doc.blocks.slice(0, span[0]), ...doc.blocks.slice(span[1])];
  const target = beforeId === null ? endBeforePageBreaks(rest) : rest.findIndex((b) => b.id === beforeId);
  if (target < 0) return doc;
  if (target === span[0]) return doc;
  rest.splice(target, 0, ...moving);
  return { ...doc, blocks: rest };
}

/**
 * An act or sequence marker before a block, or with null at the end of the script (before the
 * page breaks that close it, where a row moved to the end goes too).
 */
export function addSection(doc: ScriptDocument, text: string, depth: number, beforeId: string | null): { doc: ScriptDocument; id: string } {
  const at = beforeId === null ? endBeforePageBreaks(doc.blocks) : doc.blocks.findIndex((b) => b.id === beforeId);
  if (at < 0) return { doc, id: "" };
  const level = Math.min(Math.max(Math.round(depth) || 1, 1), 3);
  const label = cutText(text.trim(), maxSection) || (level === 1 ? "Act" : "Sequence");
  const block = makeBlock("section", label, { depth: level });
  return { doc: spliced(doc, at, 0, [block]), id: block.id };
}

const coord = (value: unknown): number => {
  const n = typeof value === "number" && Number.isFinite(value) ? value : 0;
  return Math.round(Math.min(Math.max(n, 0), beatLimits.maxCoord));
};
const isBeatColor = (value: unknown): value is BeatColor => beatColors.includes(value as BeatColor);

function withBeats(doc: ScriptDocument, beats: Beat[]): ScriptDocument {
  if (beats.length > 0) return { ...doc, beats };
  if (!("beats" in doc)) return doc;
  const { beats: _gone, ...rest } = doc;
  return rest;
}

/** A card added to the board; an unknown colour becomes "sand". */
export function addBeat(
  doc: ScriptDocument,
  x: number,
  y: number,
  text = "",
  color: BeatColor = "sand",
): { doc: ScriptDocument; id: string } {
  const beats = doc.beats ?? [];
  if (beats.length >= beatLimits.maxBeats) return { doc, id: "" };
  const beat: Beat = {
    id: newId("beat"),
    text: cutText(text, beatLimits.maxText),
    x: coord(x),
    y: coord(y),
    color: isBeatColor(color) ? color : "sand",
  };
  return { doc: { ...doc, beats: [...beats, beat] }, id: beat.id };
}

/** A card changed; a colour outside `beatColors` leaves the card's colour as it is. */
export function updateBeat(doc: ScriptDocument, id: string, changes: Partial<Omit<Beat, "id">>): ScriptDocument {
  const beats = doc.beats ?? [];
  const at = beats.findIndex((b) => b.id === id);
  if (at < 0) return doc;
  const old = beats[at];
  const next: Beat = { ...old };
  if ("x" in changes) next.x = coord(changes.x);
  if ("y" in changes) next.y = coord(changes.y);
  if (typeof changes.text === "string") next.text = cutText(changes.text, beatLimits.maxText);
  if (isBeatColor(changes.color)) next.color = changes.color;
  if (typeof changes.sceneId === "string") next.sceneId = changes.sceneId;
  const same = next.x === old.x && next.y === old.y && next.text === old.text && next.color === old.color && next.sceneId === old.sceneId;
  if (same) return doc;
  const list = beats.slice();
  list[at] = next;
  return { ...doc, beats: list };
}

export function removeBeat(doc: ScriptDocument, id: string): ScriptDocument {
  const beats = doc.beats ?? [];
  const list = beats.filter((b) => b.id !== id);
  return list.length === beats.length ? doc : withBeats(doc, list);
}

/** A card turned into a new scene (heading, synopsis, action) after a scene or at the end. */
export function beatToScene(doc: ScriptDocument, beatId: string, afterSceneId: string | null): { doc: ScriptDocument; sceneId: string } {
  const beats = doc.beats ?? [];
  const at = beats.findIndex((b) => b.id === beatId);
  if (at < 0) return { doc, sceneId: "" };
  const heading = makeBlock("scene_heading", "");
  const synopsis = cutText(oneLine(beats[at].text).trim(), maxSynopsis);
  const made = synopsis === "" ? [heading, makeBlock("action", "")] : [heading, makeBlock("synopsis", synopsis), makeBlock("action", "")];
  const span = afterSceneId === null ? null : outlineSpan(doc.blocks, afterSceneId);
  const insertAt = span ? span[1] : doc.blocks.length;
  const withScene = spliced(doc, insertAt, 0, made);
  const list = beats.slice();
  list[at] = { ...beats[at], sceneId: heading.id };
  return { doc: { ...withScene, beats: list }, sceneId: heading.id };
}
