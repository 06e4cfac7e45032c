// The project's parts in browser storage: read back through their validators, written as JSON.
// A stored value that could not be read is set aside before anything replaces it, and every write
// that fails is remembered, so a stale copy is known for what it is at the next start.
import { isNativeApp } from "./native";
import * as page from "./secureStorage";
import { isSecureKey, type SecureStorage } from "./secureStorage";

/** How a part came out of storage. */
export type PartStatus = "loaded" | "missing" | "unreadable";

export interface StoredPart<T> {
  value: T;
  status: PartStatus;
  /** The stored text a loaded value was read from. */
  text?: string;
}

/** The keys whose last write failed, so the copy stored under them is older than the work. */
export const staleKey = "quillary.stale";
/** Where a value that could not be read is kept before the first write replaces it. */
export const asideSuffix = ".unreadable";

export type StorageTrouble = { kind: "write-failed"; key: string } | { kind: "kept-aside-failed"; key: string };

type SecureApi = Pick<SecureStorage, "secureGet" | "secureSet" | "secureUnreadable" | "onSecureWrite" | "secureSettled">;

export function makePersistence(secure: SecureApi, storage: () => Storage | undefined, native: () => boolean) {
  const refused = new Set<string>();
  const listeners = new Set<(t: StorageTrouble) => void>();
  const tell = (t: StorageTrouble) => {
    for (const fn of [...listeners]) fn(t);
  };

  function readStale(): string[] {
    try {
      const v: unknown = JSON.parse(storage()?.getItem(staleKey) ?? "[]");
      return Array.isArray(v) ? v.filter((k): k is string => typeof k === "string") : [];
    } catch {
      return [];
    }
  }

  function markStale(key: string, stale: boolean): void {
    const list = readStale();
    if (list.includes(key) === stale) return;
    const next = stale ? [...list, key] : list.filter((k) => k !== key);
    try {
      if (next.length === 0) storage()?.removeItem(staleKey);
      else storage()?.setItem(staleKey, JSON.stringify(next));
    } catch {
      // Storage too full even for the marker: drop the stale copy inside the app, where the
      // project file holds the newer one, so it can never be taken for current.
      if (stale && native()) storage()?.removeItem(key);
    }
  }

  secure.onSecureWrite(({ key, ok }) => {
    if (!isSecureKey(key)) return;
    markStale(key, !ok);
    if (!ok) tell({ kind: "write-failed", key });
  });

  function loadStoredPart<T>(key: string, validator: (value: unknown) => T, fallback: () => T): StoredPart<T> {
    let text: string | undefined;
    try {
      text = secure.secureGet(key);
    } catch {
      return { value: fallback(), status: "missing" };
    }
    if (text === undefined || text === "") {
      if (secure.secureUnreadable(key)) {
        refused.add(key);
        return { value: fallback(), status: "unreadable" };
      }
      return { value: fallback(), status: "missing" };
    }
    try {
      return { value: validator(JSON.parse(text)), status: "loaded", text };
    } catch {
      refused.add(key);
      return { value: fallback(), status: "unreadable" };
    }
  }

  /** The stored part through its validator, or what the fallback makes; never fails. */
  function loadStored<T>(key: string, validator: (value: unknown) => T, fallback: () => T): T {
    return loadStoredPart(key, validator, fallback).value;
  }

  /** Copies a value that could not be read out of the way; false when that failed. */
  function keepAside(key: string): boolean {
    const s = storage();
    try {
      const raw = s?.getItem(key);
      if (raw !== null && raw !== undefined) s?.setItem(key + asideSuffix, raw);
      return true;
    } catch {
      return false;
    }
  }

  /** Writes the part's JSON text; failures are reported to the listeners, never thrown. */
  function saveStored(key: string, value: unknown): void {
    if (refused.has(key)) {
      if (!keepAside(key)) {
        tell({ kind: "kept-aside-failed", key });
        return;
      }
      refused.delete(key);
    }
    try {
      secure.secureSet(key, JSON.stringify(value));
    } catch {
      if (isSecureKey(key)) markStale(key, true);
      tell({ kind: "write-failed", key });
    }
  }

  return {
    loadStored,
    loadStoredPart,
    saveStored,
    /** Resolves once every write made so far is in browser storage or reported failed (inside the app they are encrypted first). */
    storedSettled: (): Promise<void> => secure.secureSettled(),
    /** Whether the last write of the key failed, in this run or an earlier one. */
    isStale: (key: string): boolean => readStale().includes(key),
    onStorageTrouble(fn: (t: StorageTrouble) => void): () => void {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
  };
}

export type Persistence = ReturnType<typeof makePersistence>;

const pagePersistence = makePersistence(page, page.browserStorage, isNativeApp);

export const { loadStored, loadStoredPart, saveStored, storedSettled, isStale, onStorageTrouble } = pagePersistence;
