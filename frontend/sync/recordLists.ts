// Lists of records in a shared document, merged by field: each record a map from field to plain value
// under its id, its position an order key in a map beside, so that edits to two fields of one record,
// or moves of two records, made at once on two devices both survive, and an insert or a move sets the
// key of what moved only. A field may hold a nested list kept the same way (a schedule's days).
import * as Y from "yjs";
import { compareText, jsonCopy, jsonText } from "./jsonText";
import { compareOrder, isOrderKey, keysBetween, reorderKeys } from "./orderKeys";
import { isJsonValue, jsonRecord, type PlainRecord } from "./peerValues";

/**
 * How a list is kept: `records` stores each item as a map of its fields under the item's `idField`
 * (given back on reading), with `nested` fields that are lists of their own; `whole` stores each item
 * as one plain value under the key `keysOf` gives it (items that never change in place).
 */
export type ListShape =
  | { kind: "records"; idField: string; nested?: Readonly<Record<string, ListShape>> }
  | { kind: "whole"; keysOf(items: readonly PlainRecord[]): (string | undefined)[] };

/** A list stored in the map `items` with its order keys in the map `order`. */
export interface ListMaps {
  items: Y.Map<unknown>;
  order: Y.Map<unknown>;
}

// A nested list lives in a map of its own holding these two maps.
const itemsKey = "items";
const orderKey = "order";

function nestedMaps(value: unknown): ListMaps | null {
  if (!(value instanceof Y.Map)) return null;
  const items = value.get(itemsKey);
  const order = value.get(orderKey);
  return items instanceof Y.Map && order instanceof Y.Map ? { items, order } : null;
}

/** Whether a document holds its records merged by field: one of `maps`, its maps of that form, has
 * content. Until then it is read in the earlier form, which the first write empties. */
export function hasFieldForm(maps: readonly Y.Map<unknown>[]): boolean {
  return maps.some((map) => !map.keys().next().done);
}

export function clearMap<T>(map: Y.Map<T>): void {
  for (const key of [...map.keys()]) map.delete(key);
}

// ---- reading, with each record and list remembered so that unchanged ones read as the same objects ----

/** A stored field as last seen: its name, its plain value by identity or its nested list as read. */
type Field = [name: string, value: unknown, nested: boolean];
interface RecordMemo {
  fields: Field[];
  item: PlainRecord;
}
interface ListMemo {
  entries: { id: string; key: string | undefined; value: PlainRecord }[];
  list: PlainRecord[];
}
type RecordShape = Extract<ListShape, { kind: "records" }>;
const records = new WeakMap<Y.Map<unknown>, RecordMemo>();
const lists = new WeakMap<Y.Map<unknown>, ListMemo>();
// A whole item's stored copy → the writer's item it was copied from.
const copies = new WeakMap<object, PlainRecord>();

function storedFields(map: Y.Map<unknown>, shape: { idField?: string; nested?: RecordShape["nested"] }): Field[] {
  const fields: Field[] = [];
  for (const [field, stored] of map.entries()) {
    if (field === shape.idField) continue;
    const inner = shape.nested?.[field];
    const maps = inner ? nestedMaps(stored) : null;
    fields.push(maps ? [field, readList(maps, inner!), true] : [field, stored, false]);
  }
  return fields;
}

const sameFields = (a: readonly Field[], b: readonly Field[]): boolean =>
  a.length === b.length && a.every(([field, value], i) => b[i][0] === field && b[i][1] === value);

/** The fields as one record, the memo's when none changed. A value that is not plain JSON counts as
 * absent; fields come in code-unit order, the same on every device. */
function fieldsRecord(map: Y.Map<unknown>, fields: Field[], start: PlainRecord): PlainRecord {
  const memo = records.get(map);
  if (memo && sameFields(memo.fields, fields)) return memo.item;
  const item = start;
  for (const [field, value, nested] of [...fields].sort((a, b) => compareText(a[0], b[0]))) {
    if (nested || isJsonValue(value)) item[field] = value;
  }
  records.set(map, { fields, item });
  return item;
}

const readRecord = (map: Y.Map<unknown>, id: string, shape: RecordShape): PlainRecord =>
  fieldsRecord(map, storedFields(map, shape), { [shape.idField]: id });

/** The list in its order keys' order; an item without a usable key comes last, by id. Anything a peer
 * stored that is not a record of the list's kind is left out. */
export function readList(maps: ListMaps, shape: ListShape): PlainRecord[] {
  const entries: ListMemo["entries"] = [];
  for (const [id, stored] of maps.items.entries()) {
    let value: PlainRecord | null;
    if (shape.kind === "records") value = stored instanceof Y.Map ? readRecord(stored, id, shape) : null;
    else {
      const plain = jsonRecord(stored);
      value = plain && (copies.get(plain) ?? plain);
    }
    if (!value) continue;
    const key = maps.order.get(id);
    entries.push({ id, key: isOrderKey(key) ? key : undefined, value });
  }
  const memo = lists.get(maps.items);
  if (
    memo &&
    memo.entries.length === entries.length &&
    memo.entries.every((e, i) => e.id === entries[i].id && e.key === entries[i].key && e.value === entries[i].value)
  ) {
    return memo.list;
  }
  const list = [...entries].sort(compareOrder).map((e) => e.value);
  lists.set(maps.items, { entries, list });
  return list;
}

// ---- writing ----

/** A value as the document stores it: objects and numbers JSON has no text for through JSON, and
 * nothing for what JSON cannot hold at all. */
function plainValue(value: unknown): unknown {
  if (typeof value === "function" || typeof value === "symbol" || typeof value === "bigint") return undefined;
  if (typeof value === "object" && value !== null) return jsonCopy(value);
  if (typeof value === "number" && !Number.isFinite(value)) return null;
  return value;
}

function setField(map: Y.Map<unknown>, field: string, value: unknown): void {
  const stored = map.get(field);
  if (typeof value === "object" && value !== null ? jsonText(stored) === jsonText(value) : stored === value) return;
  const plain = plainValue(value);
  if (plain === undefined) {
    if (map.has(field)) map.delete(field);
  } else if (jsonText(stored) !== jsonText(plain)) map.set(field, plain);
}

function newNestedList(parent: Y.Map<unknown>, field: string): ListMaps {
  const container = new Y.Map<unknown>();
  parent.set(field, container);
  container.set(itemsKey, new Y.Map<unknown>());
  container.set(orderKey, new Y.Map<unknown>());
  return nestedMaps(container)!;
}

/** Writes one record's fields into its map: changed fields set, absent ones deleted. True when the map now reads as the item. */
function writeRecord(map: Y.Map<unknown>, item: PlainRecord, shape: RecordShape): boolean {
  let faithful = true;
  for (const field of [...map.keys()]) {
    if (field === shape.idField || item[field] === undefined) map.delete(field);
  }
  for (const field of Object.keys(item)) {
    const value = item[field];
    if (field === shape.idField || value === undefined) continue;
    const inner = shape.nested?.[field];
    if (inner && Array.isArray(value)) {
      const maps = nestedMaps(map.get(field)) ?? newNestedList(map, field);
      faithful = writeList(maps, value, inner) && faithful;
    } else {
      setField(map, field, value);
      if (!isJsonValue(value)) faithful = false;
    }
  }
  return faithful;
}

/** Keys of a list's items; an item without one, or repeating an earlier one, gets none. */
function listKeys(list: readonly unknown[], shape: ListShape): (string | undefined)[] {
  const plain = list.map((item) => (typeof item === "object" && item !== null && !Array.isArray(item) ? (item as PlainRecord) : null));
  const keys: (string | undefined)[] =
    shape.kind === "records"
      ? plain.map((item) => {
          const id = item?.[shape.idField];
          return typeof id === "string" ? id : undefined;
        })
      : shape.keysOf(plain.map((item) => item ?? {}));
  const seen = new Set<string>();
  return keys.map((key, i) => {
    if (key === undefined || plain[i] === null || seen.has(key)) return undefined;
    seen.add(key);
    return key;
  });
}

/**
 * The order keys to set so that `ids` read in this order; nothing when they already do. While the
 * document waits for updates it cannot apply yet, an item may have lost its old key before its new
 * one arrives: then items already stored that keep their place among one another keep their keys,
 * or none, and only moved and new items get keys, so no move on its way is undone.
 */
function orderKeysToSet(ids: readonly string[], order: Y.Map<unknown>, stored: ReadonlySet<string>): Map<string, string> {
  const keyOf = (id: string): string | undefined => {
    const key = order.get(id);
    return isOrderKey(key) ? key : undefined;
  };
  const entries = ids.map((id) => ({ id, key: keyOf(id) }));
  const placed = entries.every((e, i) => (e.key !== undefined || stored.has(e.id)) && (i === 0 || compareOrder(entries[i - 1], e) < 0));
  if (placed) return new Map();
  const store = order.doc?.store;
  if (!store || (store.pendingStructs === null && store.pendingDs === null)) return reorderKeys(ids, keyOf);

  // The stored items in the order they read in now, and the longest run of them the list keeps.
  const rank = new Map(
    entries
      .filter((e) => stored.has(e.id))
      .sort(compareOrder)
      .map((e, i) => [e.id, i]),
  );
  const tails: number[] = [];
  const before = new Array<number>(ids.length).fill(-1);
  ids.forEach((id, i) => {
    const r = rank.get(id);
    if (r === undefined) return;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (rank.get(ids[tails[mid]])! < r) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) before[i] = tails[lo - 1];
    tails[lo] = i;
  });
  const kept = new Array<boolean>(ids.length).fill(false);
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = before[i]) kept[i] = true;

  // Each other item goes between the keys around it; after a kept item with no key there is no
  // room, so it goes after the last key instead.
  const out = new Map<string, string>();
  let lower: string | null = null;
  let i = 0;
  while (i < ids.length) {
    if (kept[i]) {
      lower = entries[i].key ?? lower;
      i++;
      continue;
    }
    let j = i;
    while (j < ids.length && (!kept[j] || entries[j].key === lower)) j++;
    const upper = j < ids.length ? (entries[j].key ?? null) : null;
    const fresh = keysBetween(lower, upper, j - i);
    for (let k = i; k < j; k++) out.set(ids[k], fresh[k - i]);
    lower = fresh[fresh.length - 1];
    i = j;
  }
  return out;
}

/**
 * Mirrors `list` into the maps with the fewest changes: removed items deleted, each item's changed
 * fields set, and order keys set only for items that moved or are new. True when every item was
 * stored, so that the list now reads back as `list` itself.
 */
export function writeList(maps: ListMaps, list: readonly unknown[], shape: ListShape): boolean {
  // The very list last written or read, with nothing changed since: nothing to do.
  if (lists.get(maps.items)?.list === list && readList(maps, shape) === list) return true;
  const keys = listKeys(list, shape);
  const kept = new Set<string>();
  const ids: string[] = [];
  let faithful = true;
  keys.forEach((key) => {
    if (key === undefined) faithful = false;
    else {
      kept.add(key);
      ids.push(key);
    }
  });
  const stored = new Set<string>();
  for (const key of [...maps.items.keys()]) {
    if (!kept.has(key)) maps.items.delete(key);
    else stored.add(key);
  }
  for (const key of [...maps.order.keys()]) if (!kept.has(key)) maps.order.delete(key);

  const written = new Map<Y.Map<unknown>, PlainRecord>();
  list.forEach((raw, i) => {
    const key = keys[i];
    if (key === undefined) return;
    const item = raw as PlainRecord;
    if (shape.kind === "whole") {
      const present = maps.items.get(key);
      if (jsonText(present) !== jsonText(item)) {
        const copy = jsonCopy(item);
        maps.items.set(key, copy);
        copies.set(copy, item);
      } else if (typeof present === "object" && present !== null) copies.set(present, item);
      if (!isJsonValue(item)) faithful = false;
      return;
    }
    let map = maps.items.get(key);
    if (!(map instanceof Y.Map)) {
      map = new Y.Map<unknown>();
      maps.items.set(key, map);
    }
    const record = map as Y.Map<unknown>;
    // A record that reads as this very item is unchanged since it was last written or read.
    if (records.has(record) && readRecord(record, key, shape) === item) return;
    if (writeRecord(record, item, shape)) written.set(record, item);
    else faithful = false;
  });
  for (const [id, key] of orderKeysToSet(ids, maps.order, stored)) maps.order.set(id, key);

  // What was written reads back as the writer's own objects, and so does the whole list.
  for (const [map, item] of written) records.set(map, { fields: storedFields(map, shape as RecordShape), item });
  if (!faithful) return false;
  const read = readList(maps, shape);
  if (read.length !== list.length || read.some((item, i) => item !== list[i])) return false;
  lists.get(maps.items)!.list = list as PlainRecord[];
  return true;
}

/** Mirrors a plain record's fields into a map: changed fields set, absent ones deleted. */
export function writeFields(map: Y.Map<unknown>, fields: Readonly<Record<string, unknown>>): void {
  for (const field of [...map.keys()]) if (fields[field] === undefined) map.delete(field);
  for (const field of Object.keys(fields)) if (fields[field] !== undefined) setField(map, field, fields[field]);
}

/** A map's plain fields as one record, in code-unit order of the fields, or null when it has none;
 * the same object while no field changes. */
export function readFields(map: Y.Map<unknown>): PlainRecord | null {
  const item = fieldsRecord(map, storedFields(map, {}), {});
  return Object.keys(item).length ? item : null;
}
