// Bringing in a new draft of the script: its scenes matched to the old ones by their words, so
// the planning (tags, breakdowns, shots, schedules) stays with its scenes.
import { documentLimits, newId, nextSceneSuffix, orderBlock, type Block, type ScriptDocument } from "../model";
import type { Production, Tag } from "../production/production";
import { sceneFingerprint } from "../production/suggestions";
import { escapeRegExp } from "../script-logic/regExp";

export interface DraftScene {
  id: string;
  index: number;
  heading: Block;
  blocks: Block[];
  head: string;
  body: string;
  words: Set<string>;
}

export interface DraftChange {
  kind: "cut" | "same" | "changed" | "added";
  sceneId: string;
  number?: string;
  heading: string;
  tags: number;
  lostTags: string[];
}

export interface DraftReplacement {
  doc: ScriptDocument;
  production: Production;
  changes: DraftChange[];
}

const nonWord = /[^\p{L}\p{N}]+/gu;

/** Lower case, every run of characters that are neither letters nor digits one space, trimmed. */
export const normalizeText = (text: string): string => text.toLowerCase().replace(nonWord, " ").trim();

/** The scenes of a document; blocks before the first heading belong to none. */
export function draftScenes(doc: ScriptDocument, skipOmitted: boolean): DraftScene[] {
  const scenes: DraftScene[] = [];
  const blocks = doc.blocks;
  let i = blocks.findIndex((b) => b.type === "scene_heading");
  if (i < 0) return scenes;
  while (i < blocks.length) {
    const heading = blocks[i];
    let end = i + 1;
    while (end < blocks.length && blocks[end].type !== "scene_heading") end++;
    if (!(skipOmitted && heading.omitted)) {
      const own = blocks.slice(i + 1, end);
      const body = normalizeText(own.map((b) => `${b.text} ${b.audio ?? ""}`).join(" "));
      const words = new Set(body.split(" ").filter((w) => w.length > 2));
      scenes.push({ id: heading.id, index: scenes.length, heading, blocks: own, head: normalizeText(heading.text), body, words });
    }
    i = end;
  }
  return scenes;
}

function jaccard(a: ReadonlySet<string>, b: ReadonlySet<string>): number {
  if (a.size === 0 && b.size === 0) return 1;
  const [small, large] = a.size <= b.size ? [a, b] : [b, a];
  let shared = 0;
  for (const w of small) if (large.has(w)) shared++;
  return shared / (a.size + b.size - shared);
}

const headWords = new WeakMap<DraftScene, Set<string>>();
function headSet(scene: DraftScene): Set<string> {
  let set = headWords.get(scene);
  if (!set) headWords.set(scene, (set = new Set(scene.head.split(" "))));
  return set;
}

/** How alike two scenes are, 0 to 1.25: heading 0.4, words 0.6, equal scene numbers 0.25. */
export function sceneSimilarity(a: DraftScene, b: DraftScene): number {
  const head = a.head === b.head ? 1 : jaccard(headSet(a), headSet(b));
  const numbers = a.heading.sceneNumber && a.heading.sceneNumber === b.heading.sceneNumber ? 0.25 : 0;
  return 0.4 * head + 0.6 * jaccard(a.words, b.words) + numbers;
}

const matchFloor = 0.35;

/** The order-keeping alignment of old to new scenes with the greatest summed similarity. */
export function matchScenes(olds: readonly DraftScene[], news: readonly DraftScene[]): Map<number, number> {
  const t = olds.length;
  const r = news.length;
  const score = new Float64Array(t * r);
  for (let i = 0; i < t; i++) for (let j = 0; j < r; j++) score[i * r + j] = sceneSimilarity(olds[i], news[j]);
  const w = r + 1;
  const d = new Float64Array((t + 1) * w);
  for (let i = t - 1; i >= 0; i--) {
    for (let j = r - 1; j >= 0; j--) {
      const s = score[i * r + j];
      const take = s >= matchFloor ? s + d[(i + 1) * w + j + 1] : -1;
      d[i * w + j] = Math.max(take, d[(i + 1) * w + j], d[i * w + j + 1]);
    }
  }
  const matches = new Map<number, number>();
  let i = 0;
  let j = 0;
  while (i < t && j < r) {
    const s = score[i * r + j];
    if (s >= matchFloor && d[i * w + j] === s + d[(i + 1) * w + j + 1]) {
      matches.set(i++, j++);
    } else if (d[(i + 1) * w + j] >= d[i * w + j + 1]) i++;
    else j++;
  }
  return matches;
}

const withoutNumber = (b: Block): Block => {
  if (b.sceneNumber === undefined) return b;
  const { sceneNumber: _n, ...rest } = b;
  return rest;
};

/** Letter numbers for the unnumbered headings, keeping existing numbers; a heading that can't get one stays unnumbered. */
function numberNewScenes(blocks: Block[]): Block[] {
  const taken = new Set<string>();
  for (const b of blocks) if (b.type === "scene_heading" && b.sceneNumber) taken.add(b.sceneNumber);
  let previous: string | undefined;
  return blocks.map((b) => {
    if (b.type !== "scene_heading") return b;
    if (b.sceneNumber) {
      previous = b.sceneNumber;
      return b;
    }
    const digits = previous === undefined ? "" : (/^\d+/.exec(previous)?.[0] ?? "");
    let number: string;
    try {
      number = nextSceneSuffix(digits.replace(/^0+(?=\d)/, ""), taken);
    } catch {
      return b;
    }
    if (number.length > documentLimits.sceneNumber) return b;
    taken.add(number);
    previous = number;
    return orderBlock({ ...b, sceneNumber: number });
  });
}

/**
 * The new draft with the old scenes' ids and numbers on its matched scenes, cut scenes kept as
 * omitted headings in a numbered script, tags re-anchored in the new text and the review marks of
 * unchanged scenes refreshed; null when either draft has no scene. The notes and the beat board are
 * the new draft's own: the old ones stay with the earlier versions.
 */
export function replaceDraft(old: ScriptDocument, next: ScriptDocument, production: Production): DraftReplacement | null {
  const olds = draftScenes(old, true);
  const news = draftScenes(next, false);
  if (olds.length === 0 || news.length === 0) return null;
  const numbered = old.blocks.some((b) => b.type === "scene_heading" && b.sceneNumber);
  const matches = matchScenes(olds, news);
  const oldOf = new Map<number, number>();
  for (const [i, j] of matches) oldOf.set(j, i);

  // Cuts: before any match, or after the new scene matched to the last matched old scene before them.
  const leadingCuts: DraftScene[] = [];
  const cutsAfter = new Map<number, DraftScene[]>();
  let lastNew = -1;
  for (const scene of olds) {
    const j = matches.get(scene.index);
    if (j !== undefined) lastNew = j;
    else if (lastNew < 0) leadingCuts.push(scene);
    else cutsAfter.set(lastNew, [...(cutsAfter.get(lastNew) ?? []), scene]);
  }
  const omittedCopy = (s: DraftScene): Block => orderBlock({ ...s.heading, omitted: true });

  // Old heading ids come back into the script; a new block that happens to carry one gets a fresh id.
  const oldIds = new Set(olds.map((s) => s.id));
  for (const b of old.blocks) if (b.type === "scene_heading") oldIds.add(b.id);
  const fresh = (b: Block): Block => (oldIds.has(b.id) ? { ...b, id: newId() } : b);

  const firstHeading = next.blocks.findIndex((b) => b.type === "scene_heading");
  const blocks: Block[] = next.blocks.slice(0, firstHeading).map(fresh);
  if (numbered) blocks.push(...leadingCuts.map(omittedCopy));
  const sceneBlocks = new Map<number, Block[]>();
  const headingIds: string[] = [];
  for (const scene of news) {
    const i = oldOf.get(scene.index);
    let heading: Block;
    if (i === undefined) heading = numbered ? withoutNumber(fresh(scene.heading)) : fresh(scene.heading);
    else {
      const was = olds[i].heading;
      heading = { ...scene.heading, id: was.id };
      if (was.sceneNumber) heading = orderBlock({ ...heading, sceneNumber: was.sceneNumber });
      else if (numbered) heading = withoutNumber(heading);
    }
    headingIds.push(heading.id);
    const own = scene.blocks.map(fresh);
    sceneBlocks.set(scene.index, own);
    blocks.push(heading, ...own);
    if (numbered) blocks.push(...(cutsAfter.get(scene.index) ?? []).map(omittedCopy));
  }

  const kept = <K extends keyof ScriptDocument>(key: K, value: ScriptDocument[K] | undefined) =>
    value === undefined ? {} : { [key]: value };
  const doc: ScriptDocument = {
    id: old.id,
    format: next.format,
    titlePage: next.titlePage.title ? next.titlePage : old.titlePage,
    blocks: numbered ? numberNewScenes(blocks) : blocks,
    ...kept("spot", next.spot),
    ...kept("pageLock", next.pageLock),
    ...kept("revisions", old.revisions ?? next.revisions),
    ...kept("dictionary", old.dictionary ?? next.dictionary),
    ...kept("comments", next.comments),
    ...kept("beats", next.beats),
  };

  // Tags of matched scenes find their words again in the new text.
  const newOfOld = new Map<string, number>();
  for (const [i, j] of matches) newOfOld.set(olds[i].id, j);
  const lost = new Map<string, string[]>();
  const tagCount = new Map<string, number>();
  let tagsChanged = false;
  const tags = production.tags.map((tag): Tag => {
    tagCount.set(tag.sceneId, (tagCount.get(tag.sceneId) ?? 0) + 1);
    const j = newOfOld.get(tag.sceneId);
    if (j === undefined || (tag.blockId === undefined && tag.range === undefined)) return tag;
    const pattern = tag.name === "" ? null : new RegExp(escapeRegExp(tag.name), "iu");
    for (const b of pattern ? sceneBlocks.get(j)! : []) {
      const hit = pattern!.exec(b.text);
      if (!hit) continue;
      const range = { start: hit.index, end: hit.index + hit[0].length };
      if (tag.blockId === b.id && tag.range?.start === range.start && tag.range.end === range.end) return tag;
      tagsChanged = true;
      return { ...tag, blockId: b.id, range };
    }
    lost.set(tag.sceneId, [...(lost.get(tag.sceneId) ?? []), tag.name]);
    tagsChanged = true;
    const { blockId: _b, range: _r, ...rest } = tag;
    return rest;
  });

  // Review marks of unchanged scenes are recomputed on the new text.
  const same = new Set<string>();
  for (const [i, j] of matches) if (olds[i].head === news[j].head && olds[i].body === news[j].body) same.add(olds[i].id);
  let breakdownsChanged = false;
  const sceneBreakdowns = production.sceneBreakdowns.map((sb) => {
    if (sb.reviewed === undefined || !same.has(sb.sceneId)) return sb;
    const reviewed = sceneFingerprint(doc, sb.sceneId);
    if (reviewed === sb.reviewed) return sb;
    breakdownsChanged = true;
    return { ...sb, reviewed };
  });
  const planned =
    tagsChanged || breakdownsChanged
      ? { ...production, tags: tagsChanged ? tags : production.tags, sceneBreakdowns: breakdownsChanged ? sceneBreakdowns : production.sceneBreakdowns }
      : production;

  // The change list in the order of the new script.
  const numberOf = new Map<string, string>();
  for (const b of doc.blocks) if (b.type === "scene_heading" && b.sceneNumber) numberOf.set(b.id, b.sceneNumber);
  const cut = (s: DraftScene): DraftChange => ({
    kind: "cut",
    sceneId: s.id,
    ...(s.heading.sceneNumber ? { number: s.heading.sceneNumber } : {}),
    heading: s.heading.text.toUpperCase(),
    tags: tagCount.get(s.id) ?? 0,
    lostTags: [],
  });
  const changes: DraftChange[] = leadingCuts.map(cut);
  for (const scene of news) {
    const i = oldOf.get(scene.index);
    const sceneId = headingIds[scene.index];
    const number = numberOf.get(sceneId);
    changes.push({
      kind: i === undefined ? "added" : same.has(olds[i].id) ? "same" : "changed",
      sceneId,
      ...(number ? { number } : {}),
      heading: scene.heading.text.toUpperCase(),
      tags: i === undefined ? 0 : (tagCount.get(olds[i].id) ?? 0),
      lostTags: i === undefined ? [] : (lost.get(olds[i].id) ?? []),
    });
    changes.push(...(cutsAfter.get(scene.index) ?? []).map(cut));
  }
  return { doc, production: planned, changes };
}
