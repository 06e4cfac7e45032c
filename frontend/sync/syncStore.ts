// The update store in the web view's indexed database "quillary-sync": one row per update, merged
// into one row on every load, all in one transaction so a load replaces every row or none.
import * as Y from "yjs";
import type { UpdateStore } from "./updateLog";

const dbName = "quillary-sync";
const dbVersion = 1;

export function hasIndexedDb(): boolean {
  return typeof indexedDB !== "undefined" && indexedDB !== null;
}

// One opening per page (per factory, so tests can use their own); a failure is kept.
const openings = new WeakMap<IDBFactory, Promise<IDBDatabase>>();

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  let opening = openings.get(factory);
  if (!opening) {
    opening = new Promise<IDBDatabase>((resolve, reject) => {
      const request = factory.open(dbName, dbVersion);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains("updates")) {
          db.createObjectStore("updates", { autoIncrement: true }).createIndex("doc", "doc");
        }
        if (!db.objectStoreNames.contains("meta")) db.createObjectStore("meta");
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error ?? new Error("Could not open the sync store"));
      request.onblocked = () => reject(new Error("Could not open the sync store"));
    });
    openings.set(factory, opening);
  }
  return opening;
}

const failure = (tx: IDBTransaction) => tx.error ?? new Error("The sync store's transaction was aborted");

function finish<T>(tx: IDBTransaction, result: () => T): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    tx.oncomplete = () => resolve(result());
    tx.onerror = () => reject(failure(tx));
    tx.onabort = () => reject(failure(tx));
  });
}

interface UpdateRow {
  doc: string;
  update: Uint8Array;
}

export class SyncStore implements UpdateStore {
  constructor(
    readonly projectId: string,
    private readonly factory: IDBFactory = indexedDB,
  ) {}

  key(name: string): string {
    return `${this.projectId}/${name}`;
  }

  async append(name: string, update: Uint8Array): Promise<void> {
    const db = await openDatabase(this.factory);
    const tx = db.transaction("updates", "readwrite");
    const done = finish(tx, () => undefined);
    tx.objectStore("updates").add({ doc: this.key(name), update } satisfies UpdateRow);
    return done;
  }

  async load(name: string): Promise<Uint8Array[]> {
    const db = await openDatabase(this.factory);
    const rowKey = this.key(name);
    const tx = db.transaction("updates", "readwrite");
    let answer: Uint8Array[] = [];
    let damaged = false;
    const done = finish(tx, () => answer);
    const store = tx.objectStore("updates");
    const index = store.index("doc");
    const keysRequest = index.getAllKeys(rowKey);
    const rowsRequest = index.getAll(rowKey);
    // Everything below runs in the requests' callbacks: an outside wait would let the transaction commit.
    rowsRequest.onsuccess = () => {
      const keys = keysRequest.result;
      const updates = (rowsRequest.result as UpdateRow[]).map((row) => row.update);
      if (updates.length <= 1) {
        answer = updates;
        return;
      }
      let merged: Uint8Array;
      try {
        merged = Y.mergeUpdates(updates);
      } catch {
        damaged = true;
        tx.abort();
        return;
      }
      for (const key of keys) store.delete(key);
      store.add({ doc: rowKey, update: merged } satisfies UpdateRow);
      answer = [merged];
    };
    return done.catch((error: unknown) => {
      throw damaged ? new Error("A stored update of this document is damaged") : error;
    });
  }

  async getMeta(key: string): Promise<unknown> {
    const db = await openDatabase(this.factory);
    const tx = db.transaction("meta", "readonly");
    const request = tx.objectStore("meta").get(this.key(key));
    return finish(tx, () => request.result as unknown);
  }

  async setMeta(key: string, value: unknown): Promise<void> {
    const db = await openDatabase(this.factory);
    const tx = db.transaction("meta", "readwrite");
    const done = finish(tx, () => undefined);
    tx.objectStore("meta").put(value, this.key(key));
    return done;
  }
}
