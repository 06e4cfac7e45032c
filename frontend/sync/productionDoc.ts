// The production's twelve synced lists as a shared document, merged by field: per list a map from
// item id to a map of the item's fields ("r:" and the list's name) and beside it a map from id to the
// item's order key ("k:" and the name). A schedule's days and strips, a call sheet's people and a
// place's pictures are nested lists kept the same way, so two people editing one record, or moving
// two strips of one board, both keep their change.
//
// The earlier form (each item one plain value in "c:" maps, positions as numbers in "o:" maps) is
// still read while a document has nothing newer, and is moved over on the first write.
import * as Y from "yjs";
import { emptyProduction, type Production } from "../production/production";
import { compareText } from "./jsonText";
import { finiteNumber, jsonRecord, type PlainRecord } from "./peerValues";
import { clearMap, hasFieldForm, readList, writeList, type ListMaps, type ListShape } from "./recordLists";

export const productionDocName = "production";

export const syncedCollections = [
  "tags",
  "contacts",
  "locations",
  "schedules",
  "callSheets",
  "shots",
  "editNotes",
  "vfxShots",
  "musicCues",
  "deliverables",
  "media",
  "frames",
] as const;
export type SyncedCollection = (typeof syncedCollections)[number];

/** An item of the previs lists: its id, and for a storyboard frame its place on the board. */
export interface PrevisRecord {
  id: string;
  order?: number;
  [field: string]: unknown;
}

export type SyncedProduction = Production & { media: PrevisRecord[]; frames: PrevisRecord[] };

/** A list's items by id, each a map of its fields. */
export const recordMap = (doc: Y.Doc, name: SyncedCollection): Y.Map<unknown> => doc.getMap<unknown>(`r:${name}`);
/** A list's order keys by item id. */
export const orderKeyMap = (doc: Y.Doc, name: SyncedCollection): Y.Map<unknown> => doc.getMap<unknown>(`k:${name}`);
/** The earlier form: a list's items by id as plain values, and their positions as numbers. */
export const collectionMap = (doc: Y.Doc, name: SyncedCollection): Y.Map<unknown> => doc.getMap<unknown>(`c:${name}`);
export const collectionOrderMap = (doc: Y.Doc, name: SyncedCollection): Y.Map<number> => doc.getMap<number>(`o:${name}`);

// Each strip's key, made once per strip: the same text each time is cheaper to look up.
const stripBases = new WeakMap<PlainRecord, string | undefined>();

function stripBase(strip: PlainRecord): string | undefined {
  if (stripBases.has(strip)) return stripBases.get(strip);
  const what = strip.kind === "scene" ? strip.sceneId : strip.kind === "day_break" ? strip.dayId : strip.kind === "banner" ? strip.text : undefined;
  const base = typeof what === "string" ? `${(strip.kind as string)[0]}:${what}` : undefined;
  stripBases.set(strip, base);
  return base;
}

/** A strip's key on its board: what it shows, then a count for a repeat of the same. */
function stripKeys(strips: readonly PlainRecord[]): (string | undefined)[] {
  const seen = new Set<string>();
  return strips.map((strip) => {
    const base = stripBase(strip);
    if (base === undefined) return undefined;
    let key = base;
    for (let n = 1; seen.has(key); n++) key = `${base}\u0000${n}`;
    seen.add(key);
    return key;
  });
}

const byId: ListShape = { kind: "records", idField: "id" };
const withPictures: ListShape = { kind: "records", idField: "id", nested: { images: byId } };

/** How each list is kept; also the budget's paperwork, which carries pictures too. */
export const listShapes: Readonly<Record<SyncedCollection, ListShape>> & { paperwork: ListShape } = {
  tags: byId,
  contacts: byId,
  locations: withPictures,
  schedules: { kind: "records", idField: "id", nested: { days: byId, strips: { kind: "whole", keysOf: stripKeys } } },
  callSheets: { kind: "records", idField: "id", nested: { people: { kind: "records", idField: "contactId" } } },
  shots: byId,
  editNotes: byId,
  vfxShots: byId,
  musicCues: byId,
  deliverables: byId,
  media: byId,
  frames: byId,
  paperwork: withPictures,
};

export function emptyProductionDoc(): SyncedProduction {
  return { ...emptyProduction(), media: [], frames: [] };
}

const listMaps = (doc: Y.Doc, name: SyncedCollection): ListMaps => ({ items: recordMap(doc, name), order: orderKeyMap(doc, name) });
const inFieldForm = (doc: Y.Doc): boolean => hasFieldForm(syncedCollections.map((name) => recordMap(doc, name)));

export function writeProductionDoc(doc: Y.Doc, record: Partial<SyncedProduction>, origin: unknown): void {
  const fields = record as Record<string, unknown>;
  doc.transact(() => {
    const earlier = inFieldForm(doc) ? null : readEarlierForm(doc);
    for (const name of syncedCollections) {
      let list = fields[name];
      // A list the record leaves out moves over from the earlier form as it stands.
      if (!Array.isArray(list) && earlier?.[name].length) list = earlier[name];
      if (Array.isArray(list)) writeList(listMaps(doc, name), list, listShapes[name]);
    }
    if (earlier) {
      for (const name of syncedCollections) {
        clearMap(collectionMap(doc, name));
        clearMap(collectionOrderMap(doc, name));
      }
    }
  }, origin);
}

const frameOrder = (item: PlainRecord): number => finiteNumber(item.order) ?? 0;

export function readProductionDoc(doc: Y.Doc): SyncedProduction {
  if (!inFieldForm(doc)) return readEarlierForm(doc);
  const out = emptyProductionDoc() as unknown as Record<string, unknown>;
  for (const name of syncedCollections) {
    const list = readList(listMaps(doc, name), listShapes[name]);
    out[name] = name === "frames" ? sortedFrames(list) : list;
  }
  return out as unknown as SyncedProduction;
}

// The frames by their place on the board, the same list while that order holds.
function sortedFrames(list: PlainRecord[]): PlainRecord[] {
  for (let i = 1; i < list.length; i++) if (frameOrder(list[i - 1]) > frameOrder(list[i])) return [...list].sort((a, b) => frameOrder(a) - frameOrder(b));
  return list;
}

// ---- the earlier form ----

/** A list of the earlier form in its order map's order; items the map does not name come last, by id.
 * Anything a peer stored that is not a plain record is left out, and a position that is not a number counts as none. */
function readEarlierCollection(doc: Y.Doc, name: SyncedCollection): PlainRecord[] {
  const order = collectionOrderMap(doc, name);
  const entries: { id: string; value: PlainRecord; at: number | undefined }[] = [];
  for (const [id, stored] of collectionMap(doc, name).entries()) {
    const value = jsonRecord(stored);
    if (value) entries.push({ id, value, at: finiteNumber(order.get(id)) });
  }
  entries.sort((a, b) => {
    if (a.at !== undefined && b.at !== undefined && a.at !== b.at) return a.at - b.at;
    if (a.at === undefined && b.at !== undefined) return 1;
    if (b.at === undefined && a.at !== undefined) return -1;
    return compareText(a.id, b.id);
  });
  return entries.map((e) => e.value);
}

function readEarlierForm(doc: Y.Doc): SyncedProduction {
  const out = emptyProductionDoc() as unknown as Record<string, unknown>;
  for (const name of syncedCollections) {
    const list = readEarlierCollection(doc, name);
    out[name] = name === "frames" ? list.sort((a, b) => frameOrder(a) - frameOrder(b)) : list;
  }
  return out as unknown as SyncedProduction;
}
