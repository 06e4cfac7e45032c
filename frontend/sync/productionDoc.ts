// The production's twelve synced lists as a shared document: one map per list from item id to the
// item, and beside each an order map ("o:" and the list's name) from id to position, so every
// device reads a list in one order and reorders travel. Peers that know no order map read as before.
import * as Y from "yjs";
import { emptyProduction, type Production } from "../production/production";
import { compareText, jsonCopy, jsonText, setIfChanged } from "./jsonText";
import { finiteNumber, jsonRecord, type PlainRecord } from "./peerValues";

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

export const collectionMap = (doc: Y.Doc, name: SyncedCollection): Y.Map<unknown> => doc.getMap<unknown>(`c:${name}`);
export const collectionOrderMap = (doc: Y.Doc, name: SyncedCollection): Y.Map<number> => doc.getMap<number>(`o:${name}`);

export function emptyProductionDoc(): SyncedProduction {
  return { ...emptyProduction(), media: [], frames: [] };
}

// A stored item as the copy written, so the writer and the reader need not copy it again.
const copies = new WeakMap<object, unknown>();

export function writeProductionDoc(doc: Y.Doc, record: Partial<SyncedProduction>, origin: unknown): void {
  const fields = record as Record<string, unknown>;
  doc.transact(() => {
    for (const name of syncedCollections) {
      const list = fields[name];
      if (!Array.isArray(list)) continue;
      const map = collectionMap(doc, name);
      const order = collectionOrderMap(doc, name);
      const ids = new Set<string>();
      for (const item of list as unknown[]) {
        const id = (item as { id?: unknown } | null)?.id;
        if (typeof id !== "string" || ids.has(id)) continue;
        if (jsonText(map.get(id)) !== jsonText(item)) {
          const copy = jsonCopy(item);
          copies.set(copy as object, item);
          map.set(id, copy);
        }
        setIfChanged(order, id, ids.size);
        ids.add(id);
      }
      for (const key of [...map.keys()]) if (!ids.has(key)) map.delete(key);
      for (const key of [...order.keys()]) if (!ids.has(key)) order.delete(key);
    }
  }, origin);
}

/** A list in its order map's order; items the map does not name come last, by id. Anything a peer
 * stored that is not a plain record is left out, and a position that is not a number counts as none. */
function readCollection(doc: Y.Doc, name: SyncedCollection): PlainRecord[] {
  const order = collectionOrderMap(doc, name);
  const entries: { id: string; value: PlainRecord; at: number | undefined }[] = [];
  for (const [id, stored] of collectionMap(doc, name).entries()) {
    const value = jsonRecord(stored);
    if (value) entries.push({ id, value: (copies.get(value) as PlainRecord | undefined) ?? value, at: finiteNumber(order.get(id)) });
  }
  entries.sort((a, b) => {
    if (a.at !== undefined && b.at !== undefined && a.at !== b.at) return a.at - b.at;
    if (a.at === undefined && b.at !== undefined) return 1;
    if (b.at === undefined && a.at !== undefined) return -1;
    return compareText(a.id, b.id);
  });
  return entries.map((e) => e.value);
}

const frameOrder = (item: PlainRecord): number => finiteNumber(item.order) ?? 0;

export function readProductionDoc(doc: Y.Doc): SyncedProduction {
  const out = emptyProductionDoc() as unknown as Record<string, unknown>;
  for (const name of syncedCollections) {
    const list = readCollection(doc, name);
    out[name] = name === "frames" ? list.sort((a, b) => frameOrder(a) - frameOrder(b)) : list;
  }
  return out as unknown as SyncedProduction;
}
