// Lists of records in a shared document, merged by field: each record a map from field to plain value
// under its id, its position an order key in a map beside, so that edits to two fields of one record,
// or moves of two records, made at once on two devices both survive, and an insert or a move sets the
// key of what moved only. A field may hold a nested list kept the same way (a schedule's days).
import * as Y from "yjs";
import { compareText, jsonCopy, jsonText } from "./jsonText";
import { compareOrder, isOrderKey, keysBetween, longestRun, reorderKeys } from "./orderKeys";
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
  for (const key of keysOf(map)) map.delete(key);
}

/** A map's keys, taken before any is deleted. */
function keysOf<T>(map: Y.Map<T>): string[] {
  const keys: string[] = [];
  map.forEach((_value, key) => keys.push(key));
  return keys;
}

// ---- reading, with each record and list remembered so that unchanged ones read as the same objects ----

/** A stored field as last seen: its name, its plain value by identity or its nested list as read. */
type Field = [name: string, value: unknown, nested: boolean];
interface RecordMemo {
  fields: Field[];
  item: PlainRecord;
}
interface ListMemo {
  /** Each item by id as last seen: its stored order key as it was, and the item. */
  entries: Map<string, { raw: unknown; value: PlainRecord }>;
  list: PlainRecord[];
}
type RecordShape = Extract<ListShape, { kind: "records" }>;
type FieldsShape = { idField?: string; nested?: RecordShape["nested"] };
const records = new WeakMap<Y.Map<unknown>, RecordMemo>();
const lists = new WeakMap<Y.Map<unknown>, ListMemo>();
// A whole item's stored copy → the writer's item it was copied from.
const copies = new WeakMap<object, PlainRecord>();

/** Whether a value is plain JSON, quickly for the texts and numbers most fields hold. */
const plainJson = (value: unknown): boolean =>
  typeof value === "string" || typeof value === "boolean" || value === null || (typeof value === "number" ? Number.isFinite(value) : isJsonValue(value));

// A shared map's forEach, unlike its iterators, walks its entries directly; these walks allocate
// nothing when nothing changed, so that reading a large unchanged list stays cheap.
function sameFields(map: Y.Map<unknown>, fields: readonly Field[], shape: FieldsShape): boolean {
  let i = 0;
  let same = true;
  map.forEach((stored, field) => {
    if (!same || field === shape.idField) return;
    const seen = fields[i++];
    if (seen === undefined || seen[0] !== field) same = false;
    else if (seen[2]) {
      const maps = nestedMaps(stored);
      same = maps !== null && readList(maps, shape.nested![field]) === seen[1];
    } else same = seen[1] === stored;
  });
  return same && i === fields.length;
}

function storedFields(map: Y.Map<unknown>, shape: FieldsShape): Field[] {
  const fields: Field[] = [];
  map.forEach((stored, field) => {
    if (field === shape.idField) return;
    const inner = shape.nested?.[field];
    const maps = inner ? nestedMaps(stored) : null;
    fields.push(maps ? [field, readList(maps, inner!), true] : [field, stored, false]);
  });
  return fields;
}

// Field names no record has that would reach an object's prototype, or pass for its links to one.
const prototypeNames = new Set(["__proto__", "constructor", "prototype"]);

/** A map's fields as one record, the memo's when none changed. A value that is not plain JSON, or a
 * field named like a prototype link, counts as absent; fields come in code-unit order, the same on
 * every device. */
function fieldsRecord(map: Y.Map<unknown>, shape: FieldsShape, id?: string): PlainRecord {
  const memo = records.get(map);
  if (memo && sameFields(map, memo.fields, shape)) return memo.item;
  const fields = storedFields(map, shape);
  const item: PlainRecord = shape.idField === undefined ? {} : { [shape.idField]: id };
  for (const [field, value, nested] of [...fields].sort((a, b) => compareText(a[0], b[0]))) {
    if (!prototypeNames.has(field) && (nested || plainJson(value))) item[field] = value;
  }
  records.set(map, { fields, item });
  return item;
}

function itemOf(stored: unknown, id: string, shape: ListShape): PlainRecord | null {
  if (shape.kind === "records") return stored instanceof Y.Map ? fieldsRecord(stored, shape, id) : null;
  const plain = jsonRecord(stored);
  return plain && (copies.get(plain) ?? plain);
}

function sameEntries(maps: ListMaps, entries: ListMemo["entries"], shape: ListShape): boolean {
  let count = 0;
  let same = true;
  maps.items.forEach((stored, id) => {
    if (!same) return;
    const value = itemOf(stored, id, shape);
    if (!value) return;
    count++;
    const seen = entries.get(id);
    same = seen !== undefined && seen.value === value && seen.raw === maps.order.get(id);
  });
  return same && count === entries.size;
}

/** The list in its order keys' order; an item without a usable key comes last, by id. Anything a peer
 * stored that is not a record of the list's kind is left out. */
export function readList(maps: ListMaps, shape: ListShape): PlainRecord[] {
  const memo = lists.get(maps.items);
  if (memo && sameEntries(maps, memo.entries, shape)) return memo.list;
  const entries: ListMemo["entries"] = new Map();
  const sorted: { id: string; key: string | undefined; value: PlainRecord }[] = [];
  maps.items.forEach((stored, id) => {
    const value = itemOf(stored, id, shape);
    if (!value) return;
    const raw = maps.order.get(id);
    entries.set(id, { raw, value });
    sorted.push({ id, key: isOrderKey(raw) ? raw : undefined, value });
  });
  const list = sorted.sort(compareOrder).map((e) => e.value);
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
  for (const field of keysOf(map)) {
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
      if (!plainJson(value)) faithful = false;
    }
  }
  return faithful;
}

/** Keys of a list's items, an item without one or repeating an earlier one getting none, and the set of them. */
function listKeys(list: readonly unknown[], shape: ListShape): { keys: (string | undefined)[]; kept: Set<string> } {
  const plain = list.map((item) => (typeof item === "object" && item !== null && !Array.isArray(item) ? (item as PlainRecord) : null));
  const given: (string | undefined)[] =
    shape.kind === "records"
      ? plain.map((item) => {
          const id = item?.[shape.idField];
          return typeof id === "string" ? id : undefined;
        })
      : shape.keysOf(plain.map((item) => item ?? {}));
  const kept = new Set<string>();
  const keys = given.map((key, i) => {
    if (key === undefined || plain[i] === null || kept.has(key)) return undefined;
    kept.add(key);
    return key;
  });
  return { keys, kept };
}

/**
 * The order keys to set so that `ids` read in this order; nothing when they already do. While the
 * document waits for updates it cannot apply yet, an item may have lost its old key before its new
 * one arrives: then items already stored that keep their place among one another keep their keys,
 * or none, and only moved and new items get keys, so no move on its way is undone.
 */
function orderKeysToSet(ids: readonly string[], order: Y.Map<unknown>, fresh: ReadonlySet<string>): Map<string, string> {
  const keyOf = (id: string): string | undefined => {
    const key = order.get(id);
    return isOrderKey(key) ? key : undefined;
  };
  const entries = ids.map((id) => ({ id, key: keyOf(id) }));
  const placed = entries.every((e, i) => (e.key !== undefined || !fresh.has(e.id)) && (i === 0 || compareOrder(entries[i - 1], e) < 0));
  if (placed) return new Map();
  const store = order.doc?.store;
  if (!store || (store.pendingStructs === null && store.pendingDs === null)) return reorderKeys(ids, keyOf);

  // The stored items in the order they read in now, and the longest run of them the list keeps.
  const rank = new Map(
    entries
      .filter((e) => !fresh.has(e.id))
      .sort(compareOrder)
      .map((e, i) => [e.id, i]),
  );
  const kept = longestRun(ids.length, (i) => rank.has(ids[i]), (i, j) => rank.get(ids[i])! < rank.get(ids[j])!);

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
  const { keys, kept } = listKeys(list, shape);
  const ids = keys.filter((key) => key !== undefined);
  let faithful = ids.length === list.length;
  for (const key of keysOf(maps.items)) if (!kept.has(key)) maps.items.delete(key);
  for (const key of keysOf(maps.order)) if (!kept.has(key)) maps.order.delete(key);
  const fresh = new Set<string>();

  const written = new Map<Y.Map<unknown>, PlainRecord>();
  list.forEach((raw, i) => {
    const key = keys[i];
    if (key === undefined) return;
    const item = raw as PlainRecord;
    if (shape.kind === "whole") {
      const present = maps.items.get(key);
      if (present === undefined) fresh.add(key);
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
      if (map === undefined) fresh.add(key);
      map = new Y.Map<unknown>();
      maps.items.set(key, map);
    }
    const record = map as Y.Map<unknown>;
    // A record that reads as this very item is unchanged since it was last written or read.
    if (records.has(record) && fieldsRecord(record, shape, key) === item) return;
    if (writeRecord(record, item, shape)) written.set(record, item);
    else faithful = false;
  });
  for (const [id, key] of orderKeysToSet(ids, maps.order, fresh)) maps.order.set(id, key);

  // What was written reads back as the writer's own objects, and so does the whole list.
  for (const [map, item] of written) records.set(map, { fields: storedFields(map, shape as RecordShape), item });
  if (!faithful) return false;
  // Every item is stored: the list reads back as itself when its keys now rise along it.
  const entries: ListMemo["entries"] = new Map();
  let previous: { id: string; key: string | undefined } | null = null;
  for (let i = 0; i < ids.length; i++) {
    const raw = maps.order.get(ids[i]);
    const entry = { id: ids[i], key: isOrderKey(raw) ? raw : undefined };
    if (previous && compareOrder(previous, entry) >= 0) return false;
    previous = entry;
    entries.set(ids[i], { raw, value: list[i] as PlainRecord });
  }
  lists.set(maps.items, { entries, list: list as PlainRecord[] });
  return true;
}

/** Mirrors a plain record's fields into a map: changed fields set, absent ones deleted. */
export function writeFields(map: Y.Map<unknown>, fields: Readonly<Record<string, unknown>>): void {
  for (const field of keysOf(map)) if (fields[field] === undefined) map.delete(field);
  for (const field of Object.keys(fields)) if (fields[field] !== undefined) setField(map, field, fields[field]);
}

/** A map's plain fields as one record, in code-unit order of the fields, or null when it has none;
 * the same object while no field changes. */
export function readFields(map: Y.Map<unknown>): PlainRecord | null {
  const item = fieldsRecord(map, {});
  return Object.keys(item).length ? item : null;
}
