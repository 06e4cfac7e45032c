// The script as a shared document: one map per block in an array (the text collaborative, every other
// field plain), the document keys in "meta", comments and beats as JSON texts by id.
import * as Y from "yjs";
import { orderBlock, type Beat, type Block, type Comment, type ScriptDocument } from "../model";
import { compareText, jsonText, setIfChanged } from "./jsonText";
import { isJsonValue, jsonRecord, type PlainRecord } from "./peerValues";
import { spliceText } from "./textSplice";

export { spliceText };

export const scriptDocName = "script:main";
export const scriptMetaKeys = ["id", "format", "titlePage", "spot", "pageLock", "revisions", "dictionary"] as const;
export const blockCoreKeys: ReadonlySet<string> = new Set(["id", "text"]);

type BlockMap = Y.Map<unknown>;

/** A block map's id, or undefined for anything a peer put in the array that is not a block. */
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

export const blocksArray = (doc: Y.Doc): Y.Array<BlockMap> => doc.getArray<BlockMap>("blocks");

// The record each block map last matched, written or read; dropped as soon as the map changes.
const known = new WeakMap<BlockMap, Block>();
const watched = new WeakSet<Y.Array<BlockMap>>();

function watch(blocks: Y.Array<BlockMap>): void {
  if (watched.has(blocks)) return;
  watched.add(blocks);
  blocks.observeDeep((events) => {
    for (const event of events) {
      let target: Y.AbstractType<unknown> | null = event.target;
      while (target && target.parent !== blocks) target = target.parent;
      if (target) known.delete(target as BlockMap);
    }
  });
}

export function blockToYMap(block: Block): BlockMap {
  const map = new Y.Map<unknown>();
  map.set("id", block.id);
  map.set("text", new Y.Text(block.text));
  for (const [key, value] of Object.entries(block)) {
    if (!blockCoreKeys.has(key) && value !== undefined) map.set(key, value);
  }
  return map;
}

export function indexOfBlock(blocks: Y.Array<BlockMap>, id: string): number {
  let i = 0;
  for (const map of blocks) {
    if (blockId(map) === id) return i;
    i++;
  }
  return -1;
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

export function writeScriptDoc(doc: Y.Doc, record: ScriptDocument, origin: unknown): void {
  const blocks = blocksArray(doc);
  watch(blocks);
  const matched: [BlockMap, Block][] = [];
  doc.transact(() => {
    writeScriptMeta(doc, record);
    const ids = new Set(record.blocks.map((b) => b.id));
    const maps = blocks.toArray();
    // Blocks no longer in the record go, and so does every repeat of an id after its first.
    const seen = new Set<string>();
    const keep = maps.map((map) => {
      const id = blockId(map);
      if (id === undefined) return false;
      const kept = ids.has(id) && !seen.has(id);
      seen.add(id);
      return kept;
    });
    for (let i = maps.length - 1; i >= 0; i--) {
      if (!keep[i]) {
        blocks.delete(i, 1);
        maps.splice(i, 1);
      }
    }
    record.blocks.forEach((block, i) => {
      const map = maps[i];
      if (map && map.get("id") === block.id) {
        if (known.get(map) !== block) updateBlockMap(map, block);
        matched.push([map, block]);
        return;
      }
      for (let j = i + 1; j < maps.length; j++) {
        if (maps[j].get("id") === block.id) {
          blocks.delete(j, 1);
          maps.splice(j, 1);
          break;
        }
      }
      const fresh = blockToYMap(block);
      blocks.insert(i, [fresh]);
      maps.splice(i, 0, fresh);
      matched.push([fresh, block]);
    });
    if (maps.length > record.blocks.length) blocks.delete(record.blocks.length, maps.length - record.blocks.length);
  }, origin);
  for (const [map, block] of matched) known.set(map, block);
}

/** The block of a map, each field read by its type; nothing for an element without a text id. */
function readBlock(map: unknown): Block | undefined {
  const id = blockId(map);
  if (id === undefined) return undefined;
  const blockMap = map as BlockMap;
  const cached = known.get(blockMap);
  if (cached) return cached;
  const text = blockMap.get("text");
  const fields: Record<string, unknown> = { id, text: text instanceof Y.Text ? text.toString() : "" };
  for (const [key, value] of blockMap.entries()) if (hasFieldType(key, value)) fields[key] = value;
  const block = orderBlock(fields as Partial<Block>);
  known.set(blockMap, block);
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
  const blocks = blocksArray(doc);
  watch(blocks);
  const meta = doc.getMap<unknown>("meta");
  const seen = new Set<string>();
  const list: Block[] = [];
  for (const map of blocks) {
    const block = readBlock(map);
    if (!block || seen.has(block.id)) continue;
    seen.add(block.id);
    list.push(block);
  }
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
