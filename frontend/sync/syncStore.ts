// The update store in the web view's indexed database "quillary-sync": one row per update, merged
// into one row on every load, all in one transaction so a load replaces every row or none.
import * as Y from "yjs";
import type { UpdateStore } from "./updateLog";

const dbName = "quillary-sync";
const dbVersion = 1;

export function hasIndexedDb(): boolean {
  try {
    return typeof indexedDB !== "undefined" && indexedDB !== null;
  } catch {
    // Storage blocked by a browser setting: touching it throws.
    return false;
  }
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

// Appends of one page share one write in flight: rows that arrive meanwhile go together into the next
// read-write transaction, and each append resolves when the transaction holding its row completes.
interface Batch {
  rows: UpdateRow[];
  done: Promise<void>;
  settle: (error?: unknown) => void;
}

class AppendQueue {
  private next: Batch | null = null;
  private flight: Promise<void> = Promise.resolve();

  constructor(private readonly factory: IDBFactory) {}

  add(row: UpdateRow): Promise<void> {
    let batch = this.next;
    if (!batch) {
      let settle!: Batch["settle"];
      const done = new Promise<void>((resolve, reject) => (settle = (error) => (error === undefined ? resolve() : reject(error))));
      batch = { rows: [], done, settle };
      this.next = batch;
      const pending = batch;
      this.flight = this.flight.then(() => this.write(pending));
    }
    batch.rows.push(row);
    return batch.done;
  }

  /** Resolves once every append made so far has settled. */
  idle(): Promise<void> {
    return this.flight;
  }

  private async write(batch: Batch): Promise<void> {
    if (this.next === batch) this.next = null;
    try {
      const db = await openDatabase(this.factory);
      const tx = db.transaction("updates", "readwrite");
      const done = finish(tx, () => undefined);
      const store = tx.objectStore("updates");
      for (const row of batch.rows) store.add(row);
      await done;
      batch.settle();
    } catch (error) {
      batch.settle(error ?? new Error("Could not store the update"));
    }
  }
}

const queues = new WeakMap<IDBFactory, AppendQueue>();

function appendQueue(factory: IDBFactory): AppendQueue {
  let queue = queues.get(factory);
  if (!queue) {
    queue = new AppendQueue(factory);
    queues.set(factory, queue);
  }
  return queue;
}

export class SyncStore implements UpdateStore {
  constructor(
    readonly projectId: string,
    private readonly factory: IDBFactory = indexedDB,
  ) {}

  key(name: string): string {
    return `${this.projectId}/${name}`;
  }

  append(name: string, update: Uint8Array): Promise<void> {
    return appendQueue(this.factory).add({ doc: this.key(name), update });
  }

  async load(name: string): Promise<Uint8Array[]> {
    // Rows still on their way are part of what a load must see.
    await appendQueue(this.factory).idle();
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
