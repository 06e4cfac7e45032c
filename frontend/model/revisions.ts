// Colour revisions, revision marks, page locks, scene numbers and omitted scenes.
import { orderBlock, revisionColors, type Block, type LockedPage, type RevisionEntry, type ScriptDocument } from "./document";
import { documentLimits, DocumentError, limitMessages } from "./limits";
import { paginate } from "./pagination";

export { revisionHeader } from "./pagination";

/** The colour after `id`: white for null, the last colour staying the last, white for an unknown id. */
export function nextRevisionColor(id: string | null): string {
  if (id === null) return "white";
  const rank = revisionColors.findIndex((c) => c.id === id);
  if (rank < 0) return "white";
  return revisionColors[Math.min(rank + 1, revisionColors.length - 1)].id;
}

export function currentRevision(doc: ScriptDocument): RevisionEntry | undefined {
  const list = doc.revisions;
  return list && list.length > 0 ? list[list.length - 1] : undefined;
}

/** The document with a new revision in the next colour. Refuses a 65th revision. */
export function startRevision(doc: ScriptDocument, date: string): ScriptDocument {
  const list = doc.revisions ?? [];
  if (list.length >= documentLimits.revisions) throw new DocumentError(limitMessages.revisions);
  if (date.length > documentLimits.revisionDate) throw new DocumentError("A revision date can be at most 32 characters.");
  const color = nextRevisionColor(currentRevision(doc)?.color ?? "white");
  return { ...doc, revisions: [...list, { color, date }] };
}

function sameField(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Whether any field but `revision` differs between two blocks. */
function blockChanged(a: Block, b: Block): boolean {
  if (a === b) return false;
  const ra = a as unknown as Record<string, unknown>;
  const rb = b as unknown as Record<string, unknown>;
  for (const key in ra) if (key !== "revision" && (!(key in rb) || !sameField(ra[key], rb[key]))) return true;
  for (const key in rb) if (key !== "revision" && !(key in ra)) return true;
  return false;
}

/** The `after` document with the blocks changed since `before` marked in the current revision's colour. */
export function markRevisedBlocks(before: ScriptDocument, after: ScriptDocument): ScriptDocument {
  const current = currentRevision(after);
  if (!current || before.blocks === after.blocks) return after;
  const old = before.blocks;
  const now = after.blocks;
  const changed = new Set<number>();
  let aligned = old.length === now.length;
  for (let i = 0; aligned && i < now.length; i++) {
    if (old[i] === now[i]) continue;
    if (old[i].id !== now[i].id) aligned = false;
    else if (blockChanged(old[i], now[i])) changed.add(i);
  }
  if (!aligned) {
    changed.clear();
    const oldById = new Map<string, Block>();
    for (const b of old) if (!oldById.has(b.id)) oldById.set(b.id, b);
    const nowIndex = new Map<string, number>();
    now.forEach((b, i) => {
      if (!nowIndex.has(b.id)) nowIndex.set(b.id, i);
      const prev = oldById.get(b.id);
      if (!prev || blockChanged(prev, b)) changed.add(i);
    });
    // a deletion marks the nearest surviving block before it, else the one after it
    for (let i = 0; i < old.length; i++) {
      if (nowIndex.has(old[i].id)) continue;
      let mark: number | undefined;
      for (let k = i - 1; k >= 0 && mark === undefined; k--) mark = nowIndex.get(old[k].id);
      for (let k = i + 1; k < old.length && mark === undefined; k++) mark = nowIndex.get(old[k].id);
      if (mark !== undefined) changed.add(mark);
    }
  }
  let blocks: Block[] | undefined;
  for (const i of changed) {
    if (now[i].revision === current.color) continue;
    blocks ??= now.slice();
    blocks[i] = orderBlock({ ...now[i], revision: current.color });
  }
  return blocks ? { ...after, blocks } : after;
}

/** The document without any block's revision mark. */
export function clearRevisionMarks(doc: ScriptDocument): ScriptDocument {
  if (!doc.blocks.some((b) => b.revision !== undefined)) return doc;
  return { ...doc, blocks: doc.blocks.map((b) => (b.revision === undefined ? b : orderBlock({ ...b, revision: undefined }))) };
}

/** The document with its pages locked as they fall now. */
export function lockPages(doc: ScriptDocument, now: string = new Date().toISOString()): ScriptDocument {
  const { pageLock: _old, ...unlocked } = doc;
  const layout = paginate(unlocked);
  const pages: LockedPage[] = [];
  for (const page of layout.pages) {
    let id: string | undefined;
    for (const line of page.lines) {
      id = line.blockId ?? line.right?.blockId;
      if (id !== undefined) break;
    }
    if (id === undefined) continue;
    const entry: LockedPage = { label: String(page.index + 1), firstBlockId: id };
    if ((layout.blockPage.get(id) ?? page.index) < page.index) entry.continued = true;
    pages.push(entry);
  }
  return { ...doc, pageLock: { lockedAt: now, pages } };
}

export function unlockPages(doc: ScriptDocument): ScriptDocument {
  if (!("pageLock" in doc)) return doc;
  const { pageLock: _lock, ...rest } = doc;
  return rest;
}

/** The first free lettered number after `base`: "12A", "12B", ... "12YZ"; "A1", "B1", ... for the empty base. */
export function nextSceneSuffix(base: string, taken: ReadonlySet<string> | readonly string[]): string {
  const has = (n: string) => ("has" in taken ? taken.has(n) : taken.includes(n));
  const letter = (i: number) => String.fromCharCode(65 + i);
  const candidate = (suffix: string) => (base === "" ? `${suffix}1` : `${base}${suffix}`);
  for (let a = 0; a < 26; a++) {
    const n = candidate(letter(a));
    if (!has(n)) return n;
  }
  for (let a = 0; a < 25; a++) {
    for (let b = 0; b < 26; b++) {
      const n = candidate(letter(a) + letter(b));
      if (!has(n)) return n;
    }
  }
  throw new DocumentError("Ran out of scene suffixes");
}

function withNumber(block: Block, number: string): Block {
  if (block.sceneNumber === number) return block;
  if (number.length > documentLimits.sceneNumber) throw new DocumentError(limitMessages.sceneNumber);
  return orderBlock({ ...block, sceneNumber: number });
}

/** The document with its scenes numbered; `keepLocked` keeps existing numbers and letters new scenes. */
export function numberScenes(doc: ScriptDocument, keepLocked: boolean): ScriptDocument {
  let blocks: Block[] | undefined;
  const set = (i: number, block: Block) => {
    if (block === doc.blocks[i]) return;
    blocks ??= doc.blocks.slice();
    blocks[i] = block;
  };
  if (!keepLocked) {
    let n = 0;
    doc.blocks.forEach((b, i) => {
      if (b.type === "scene_heading") set(i, withNumber(b, String(++n)));
    });
  } else {
    const taken = new Set<string>();
    for (const b of doc.blocks) if (b.type === "scene_heading" && b.sceneNumber) taken.add(b.sceneNumber);
    let previous: string | undefined;
    doc.blocks.forEach((b, i) => {
      if (b.type !== "scene_heading") return;
      if (b.sceneNumber) {
        previous = b.sceneNumber;
        return;
      }
      const digits = previous === undefined ? "" : (/^\d+/.exec(previous)?.[0] ?? "");
      const number = nextSceneSuffix(digits.replace(/^0+(?=\d)/, ""), taken);
      taken.add(number);
      previous = number;
      set(i, withNumber(b, number));
    });
  }
  return blocks ? { ...doc, blocks } : doc;
}

/** The document with a scene omitted: its heading stays, flagged, and the scene's blocks go. */
export function omitScene(doc: ScriptDocument, headingId: string): ScriptDocument {
  const at = doc.blocks.findIndex((b) => b.id === headingId);
  if (at < 0 || doc.blocks[at].type !== "scene_heading") throw new DocumentError("Not a scene heading");
  let end = at + 1;
  while (end < doc.blocks.length && doc.blocks[end].type !== "scene_heading") end++;
  const heading = doc.blocks[at];
  if (heading.omitted === true && end === at + 1) return doc;
  const blocks = [...doc.blocks.slice(0, at), orderBlock({ ...heading, omitted: true }), ...doc.blocks.slice(end)];
  return { ...doc, blocks };
}
