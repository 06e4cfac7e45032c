// The script as a shared document: one map per block keyed by its id (the text collaborative, every
// other field plain) with the blocks' order kept apart as order keys, so a moved block keeps its map and
// what others type in it; the document keys in "meta", comments and beats as JSON texts by id.
// Documents of the earlier form hold the blocks in one array: read while the new form is empty, and
// moved into it by the first write.
import * as Y from "yjs";
import { orderBlock, type Beat, type Block, type Comment, type ScriptDocument } from "../model";
import { compareText, jsonText, setIfChanged } from "./jsonText";
import { compareOrder, isOrderKey, reorderKeys } from "./orderKeys";
import { isJsonValue, jsonRecord, type PlainRecord } from "./peerValues";
import { spliceText } from "./textSplice";

export { spliceText };

export const scriptDocName = "script:main";
export const scriptMetaKeys = ["id", "format", "titlePage", "spot", "pageLock", "revisions", "dictionary"] as const;
export const blockCoreKeys: ReadonlySet<string> = new Set(["id", "text"]);

type BlockMap = Y.Map<unknown>;

/** Block id → the block's map. */
export const blockMaps = (doc: Y.Doc): Y.Map<unknown> => doc.getMap<unknown>("blockMaps");
/** Block id → the block's order key. */
export const blockOrderMap = (doc: Y.Doc): Y.Map<unknown> => doc.getMap<unknown>("blockOrder");
/** The earlier form: one map per block, in script order. */
export const blocksArray = (doc: Y.Doc): Y.Array<BlockMap> => doc.getArray<BlockMap>("blocks");

/** A block map's id in the earlier form, or undefined for anything a peer put in the array that is not a block. */
const blockId = (map: unknown): string | undefined => {
  if (!(map instanceof Y.Map)) return undefined;
  const id: unknown = map.get("id");
  return typeof id === "string" ? id : undefined;
};

// The type of each plain block field; a value of another type reads as absent.
const blockFieldTypes: Readonly<Record<string, "string" | "boolean" | "number" | "array">> = {
  type: "string",
  extension: "string",
  dual: "boolean",
  sceneNumber: "string",
  depth: "number",
  revision: "string",
  omitted: "boolean",
  audio: "string",
  seconds: "number",
  styles: "array",
};

const hasFieldType = (key: string, value: unknown): boolean => {
  const type = blockFieldTypes[key];
  if (type === "array") return Array.isArray(value) && isJsonValue(value);
  if (type === "number") return typeof value === "number" && Number.isFinite(value);
  return type !== undefined && typeof value === type;
};

// The record each block map last matched, written or read; dropped as soon as the map changes.
const known = new WeakMap<BlockMap, Block>();

interface Entry {
  id: string;
  key: string | undefined;
  map: BlockMap;
}

/** The blocks of a document in reading order, kept up to date from the maps' change events. */
interface Layout {
  maps: Y.Map<unknown>;
  order: Y.Map<unknown>;
  legacy: Y.Array<BlockMap>;
  entries: Entry[];
  ids: string[] | null;
  /** Ids whose block or key changed since `entries` was sorted; null when too many to patch. */
  changed: Set<string> | null;
  /** Ids under which a peer left something that is not a block, or a key without a block. */
  stray: Set<string>;
}

const layouts = new WeakMap<Y.Doc, Layout>();
// Past this many changed ids a full sort is cheaper than patching.
const patchLimit = 256;

const orderKeyOf = (order: Y.Map<unknown>, id: string): string | undefined => {
  const key = order.get(id);
  return isOrderKey(key) ? key : undefined;
};

/** The child of `parent` that holds the type, or null. */
function childOf(parent: object, type: Y.AbstractType<unknown> | null): Y.AbstractType<unknown> | null {
  while (type && type.parent !== parent) type = type.parent as Y.AbstractType<unknown> | null;
  return type;
}

function layoutOf(doc: Y.Doc): Layout {
  let layout = layouts.get(doc);
  if (layout) return layout;
  const maps = blockMaps(doc);
  const order = blockOrderMap(doc);
  const legacy = blocksArray(doc);
  const created: Layout = { maps, order, legacy, entries: [], ids: null, changed: null, stray: new Set() };
  const mark = (ids: Iterable<string>) => {
    if (!created.changed) return;
    for (const id of ids) created.changed.add(id);
    if (created.changed.size > patchLimit) created.changed = null;
  };
  maps.observeDeep((events) => {
    for (const event of events) {
      if (event.target === maps) mark((event as Y.YMapEvent<unknown>).keysChanged);
      else {
        const child = childOf(maps, event.target);
        if (child) known.delete(child as BlockMap);
      }
    }
  });
  order.observe((event) => mark(event.keysChanged));
  legacy.observeDeep((events) => {
    for (const event of events) {
      const child = childOf(legacy, event.target);
      if (child) known.delete(child as BlockMap);
    }
  });
  layouts.set(doc, created);
  return created;
}

/** Brings the layout's order up to date: a full sort, or only the changed ids taken out and put back. */
function refresh(layout: Layout): Layout {
  const { maps, order, stray } = layout;
  if (layout.changed === null) {
    const entries: Entry[] = [];
    stray.clear();
    for (const [id, map] of maps.entries()) {
      if (map instanceof Y.Map) entries.push({ id, key: orderKeyOf(order, id), map });
      else stray.add(id);
    }
    for (const id of order.keys()) if (!(maps.get(id) instanceof Y.Map)) stray.add(id);
    layout.entries = entries.sort(compareOrder);
  } else if (layout.changed.size) {
    const changed = layout.changed;
    const entries = layout.entries.filter((e) => !changed.has(e.id));
    for (const id of changed) {
      const map = maps.get(id);
      if (!(map instanceof Y.Map)) {
        if (maps.has(id) || order.has(id)) stray.add(id);
        else stray.delete(id);
        continue;
      }
      stray.delete(id);
      const entry: Entry = { id, key: orderKeyOf(order, id), map };
      let lo = 0;
      let hi = entries.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (compareOrder(entries[mid], entry) < 0) lo = mid + 1;
        else hi = mid;
      }
      entries.splice(lo, 0, entry);
    }
    layout.entries = entries;
  } else return layout;
  layout.ids = null;
  layout.changed = new Set();
  return layout;
}

/** Whether the document holds its blocks only in the earlier form. */
const legacyOnly = (layout: Layout): boolean => layout.entries.length === 0 && layout.legacy.length > 0;

/** The earlier form's blocks in order, each id once. */
function legacyMaps(layout: Layout): [string, BlockMap][] {
  const seen = new Set<string>();
  const out: [string, BlockMap][] = [];
  for (const map of layout.legacy) {
    const id = blockId(map);
    if (id === undefined || seen.has(id)) continue;
    seen.add(id);
    out.push([id, map]);
  }
  return out;
}

/** The ids of the document's blocks in script order. */
export function scriptBlockIds(doc: Y.Doc): readonly string[] {
  const layout = refresh(layoutOf(doc));
  if (legacyOnly(layout)) return legacyMaps(layout).map(([id]) => id);
  return (layout.ids ??= layout.entries.map((e) => e.id));
}

/** The shared map of a block, or undefined. */
export function scriptBlockMap(doc: Y.Doc, id: string): BlockMap | undefined {
  const layout = refresh(layoutOf(doc));
  if (legacyOnly(layout)) return legacyMaps(layout).find(([found]) => found === id)?.[1];
  const map = layout.maps.get(id);
  return map instanceof Y.Map ? map : undefined;
}

/** A block's position in script order, or -1. */
export function indexOfBlock(doc: Y.Doc, id: string): number {
  return scriptBlockIds(doc).indexOf(id);
}

export function blockToYMap(block: Block): BlockMap {
  const map = new Y.Map<unknown>();
  map.set("text", new Y.Text(block.text));
  for (const [key, value] of Object.entries(block)) {
    if (!blockCoreKeys.has(key) && value !== undefined) map.set(key, value);
  }
  return map;
}

function updateBlockMap(map: BlockMap, block: Block): void {
  const text = map.get("text");
  if (text instanceof Y.Text) spliceText(text, block.text);
  else map.set("text", new Y.Text(block.text));
  const fields = block as unknown as Record<string, unknown>;
  for (const key of new Set([...map.keys(), ...Object.keys(block)])) {
    if (blockCoreKeys.has(key)) continue;
    const value = fields[key];
    if (value === undefined) {
      if (map.has(key)) map.delete(key);
    } else setIfChanged(map, key, value);
  }
}

export function writeJsonMap(doc: Y.Doc, name: string, records: readonly { id: string }[]): void {
  const map = doc.getMap<string>(name);
  const texts = new Map(records.map((r) => [r.id, jsonText(r)]));
  for (const key of [...map.keys()]) if (!texts.has(key)) map.delete(key);
  for (const [id, text] of texts) if (map.get(id) !== text) map.set(id, text);
}

/** The map's JSON texts parsed; an entry that is not text, does not parse, has no text id or fails
 * `keep` is skipped. */
export function readJsonMap<T extends { id: string }>(
  doc: Y.Doc,
  name: string,
  order: (a: T, b: T) => number,
  keep: (value: PlainRecord) => boolean = () => true,
): T[] | undefined {
  const out: T[] = [];
  for (const text of doc.getMap<unknown>(name).values()) {
    if (typeof text !== "string") continue;
    let value: PlainRecord | null;
    try {
      value = jsonRecord(JSON.parse(text));
    } catch {
      continue;
    }
    if (value && typeof value.id === "string" && keep(value)) out.push(value as unknown as T);
  }
  return out.length ? out.sort(order) : undefined;
}

export function writeScriptMeta(doc: Y.Doc, record: ScriptDocument): void {
  writeJsonMap(doc, "comments", record.comments ?? []);
  writeJsonMap(doc, "beats", record.beats ?? []);
  const meta = doc.getMap<unknown>("meta");
  const fields = record as unknown as Record<string, unknown>;
  for (const key of scriptMetaKeys) {
    const value = fields[key];
    if (value === undefined) {
      if (meta.has(key)) meta.delete(key);
    } else setIfChanged(meta, key, value);
  }
}

/** The ids of blocks, each once. */
function uniqueIds(blocks: readonly Block[]): string[] {
  const seen = new Set<string>();
  for (const block of blocks) seen.add(block.id);
  return [...seen];
}

export function writeScriptDoc(doc: Y.Doc, record: ScriptDocument, origin: unknown): void {
  const layout = refresh(layoutOf(doc));
  const { maps, order, legacy, entries, stray } = layout;
  const blocks = record.blocks;
  // The record and the document agree on the blocks before `start` and on the last `tail`; only
  // what lies between is added, removed or put in order. Anything a peer left stray is cleared
  // with a pass over the whole list.
  let start = 0;
  let tail = 0;
  if (stray.size === 0) {
    const max = Math.min(blocks.length, entries.length);
    while (start < max && blocks[start].id === entries[start].id) start++;
    while (tail < max - start && blocks[blocks.length - 1 - tail].id === entries[entries.length - 1 - tail].id) tail++;
  }
  const blockEnd = blocks.length - tail;
  const entryEnd = entries.length - tail;
  const migrate = legacyOnly(layout);
  const matched: [BlockMap, Block][] = [];
  const write = (map: BlockMap, block: Block) => {
    if (known.get(map) !== block) updateBlockMap(map, block);
    matched.push([map, block]);
  };
  doc.transact(() => {
    writeScriptMeta(doc, record);
    // The earlier form moves over on the first write; written later by an older peer, it stays as it is.
    if (migrate) legacy.delete(0, legacy.length);
    for (let i = 0; i < start; i++) write(entries[i].map, blocks[i]);
    for (let k = 1; k <= tail; k++) write(entries[entries.length - k].map, blocks[blocks.length - k]);
    if (start === blockEnd && start === entryEnd && stray.size === 0) return;

    const ids: string[] = [];
    const seen = new Set<string>();
    for (let i = start; i < blockEnd; i++) {
      const block = blocks[i];
      if (seen.has(block.id)) continue;
      seen.add(block.id);
      ids.push(block.id);
      const map = maps.get(block.id);
      if (map instanceof Y.Map) write(map, block);
      else {
        const fresh = blockToYMap(block);
        maps.set(block.id, fresh);
        matched.push([fresh, block]);
      }
    }
    const gone = (id: string) => {
      if (seen.has(id)) return;
      if (maps.has(id)) maps.delete(id);
      if (order.has(id)) order.delete(id);
    };
    for (let i = start; i < entryEnd; i++) gone(entries[i].id);
    for (const id of stray) gone(id);

    // Keys for the blocks between, within the keys of the blocks on either side; when those two
    // would have to change as well, keys for the whole list.
    const keyOf = (id: string) => orderKeyOf(order, id);
    const before = start > 0 ? blocks[start - 1].id : undefined;
    const after = tail > 0 ? blocks[blocks.length - tail].id : undefined;
    let keys: Map<string, string> | undefined;
    if (!(before && seen.has(before)) && !(after && seen.has(after))) {
      keys = reorderKeys([...(before ? [before] : []), ...ids, ...(after ? [after] : [])], keyOf);
      if ((before && keys.has(before)) || (after && keys.has(after))) keys = undefined;
    }
    keys ??= reorderKeys(uniqueIds(blocks), keyOf);
    for (const [id, key] of keys) order.set(id, key);
  }, origin);
  for (const [map, block] of matched) known.set(map, block);
}

/** The block of a map under its id, each field read by its type. */
function readBlock(map: BlockMap, id: string): Block {
  const cached = known.get(map);
  if (cached && cached.id === id) return cached;
  const text = map.get("text");
  const fields: Record<string, unknown> = { id, text: text instanceof Y.Text ? text.toString() : "" };
  for (const [key, value] of map.entries()) if (hasFieldType(key, value)) fields[key] = value;
  const block = orderBlock(fields as Partial<Block>);
  known.set(map, block);
  return block;
}

const byAtThenId = (a: Comment, b: Comment) => compareText(a.at, b.at) || compareText(a.id, b.id);
const byId = (a: Beat, b: Beat) => compareText(a.id, b.id);

const fieldsOfType = (value: PlainRecord, type: "string" | "number", keys: readonly string[]): boolean =>
  keys.every((key) => typeof value[key] === type);
// A note's anchor and texts, and a beat's place, by their types; the document's checks do the rest.
const isNote = (c: PlainRecord): boolean =>
  fieldsOfType(c, "string", ["blockId", "quote", "author", "at", "text"]) && fieldsOfType(c, "number", ["start", "end"]);
const isBeat = (b: PlainRecord): boolean => fieldsOfType(b, "string", ["text"]) && fieldsOfType(b, "number", ["x", "y"]);

/** A meta value as stored, or null (which the document's checks refuse) when it is not plain JSON. */
const metaValue = (meta: Y.Map<unknown>, key: string): unknown => {
  const value = meta.get(key);
  return value === undefined || isJsonValue(value) ? value : null;
};

export function readScriptDoc(doc: Y.Doc): ScriptDocument {
  const layout = refresh(layoutOf(doc));
  const meta = doc.getMap<unknown>("meta");
  const list = legacyOnly(layout)
    ? legacyMaps(layout).map(([id, map]) => readBlock(map, id))
    : layout.entries.map((e) => readBlock(e.map, e.id));
  const out: Record<string, unknown> = {
    id: metaValue(meta, "id"),
    format: metaValue(meta, "format"),
    titlePage: meta.has("titlePage") ? metaValue(meta, "titlePage") : {},
    blocks: list,
  };
  for (const key of ["spot", "pageLock", "revisions", "dictionary"] as const) if (meta.has(key)) out[key] = metaValue(meta, key);
  const comments = readJsonMap<Comment>(doc, "comments", byAtThenId, isNote);
  if (comments) out.comments = comments;
  const beats = readJsonMap<Beat>(doc, "beats", byId, isBeat);
  if (beats) out.beats = beats;
  return out as unknown as ScriptDocument;
}
