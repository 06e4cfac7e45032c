// The project's five working copies in browser storage, encrypted at rest inside the app with the
// file key from the keychain. Reads come from a plain-text cache filled at start-up; writes update
// the cache at once and store the ciphertext when the background encryption is done.
import { base64ToBytes, bytesToBase64 } from "./base64";
import { isNativeApp, secretGet, secretSet } from "./native";

export const secureKeys = [
  "quillary.draft",
  "quillary.previs",
  "quillary.later",
  "quillary.production",
  "quillary.budget",
] as const;
export type SecureKey = (typeof secureKeys)[number];

export const securePrefix = "qlx1:";
export const fileKeyName = "quillary.files";

const ivBytes = 12;

/** Closed: outside the app, or not opened yet; failed: inside the app, the key could not be had. */
export type SecureState = "closed" | "open" | "failed";

/** What happened to one write that reached browser storage, or failed to. */
export interface WriteOutcome {
  key: string;
  ok: boolean;
  error?: unknown;
}

export interface SecureStorageEnv {
  native(): boolean;
  storage(): Storage | undefined;
  secretGet(key: string): Promise<string | null>;
  secretSet(key: string, value: string): Promise<unknown>;
  subtle(): SubtleCrypto;
  randomBytes(length: number): Uint8Array;
}

export function isSecureKey(key: string): key is SecureKey {
  return (secureKeys as readonly string[]).includes(key);
}

export function makeSecureStorage(env: SecureStorageEnv) {
  let fileKey: CryptoKey | null = null;
  let state: SecureState = "closed";
  let cache = new Map<string, string>();
  const counters = new Map<string, number>();
  const unreadable = new Set<string>();
  // The writes whose ciphertext is not stored yet.
  const inFlight = new Set<Promise<void>>();
  const listeners = new Set<(outcome: WriteOutcome) => void>();

  const report = (outcome: WriteOutcome) => {
    for (const fn of [...listeners]) {
      try {
        fn(outcome);
      } catch {
        // A listener's fault is its own.
      }
    }
  };

  async function encryptValue(key: CryptoKey, text: string): Promise<string> {
    const iv = env.randomBytes(ivBytes);
    const sealed = new Uint8Array(
      await env.subtle().encrypt({ name: "AES-GCM", iv: iv as BufferSource }, key, new TextEncoder().encode(text)),
    );
    const body = new Uint8Array(ivBytes + sealed.length);
    body.set(iv, 0);
    body.set(sealed, ivBytes);
    return securePrefix + bytesToBase64(body);
  }

  async function decryptValue(key: CryptoKey, value: string): Promise<string> {
    if (!value.startsWith(securePrefix)) throw new Error("not an encrypted value");
    const body = base64ToBytes(value.slice(securePrefix.length));
    if (body.length < ivBytes + 16) throw new Error("damaged value");
    const plain = await env
      .subtle()
      .decrypt({ name: "AES-GCM", iv: body.subarray(0, ivBytes) as BufferSource }, key, body.subarray(ivBytes) as BufferSource);
    return new TextDecoder("utf-8", { fatal: true }).decode(plain);
  }

  /** The file key from the keychain, made and stored when there is none. */
  async function keychainFileKey(): Promise<CryptoKey> {
    let text = await env.secretGet(fileKeyName);
    if (text === null || text === undefined || text === "") {
      await env.secretSet(fileKeyName, bytesToBase64(env.randomBytes(32)));
      // The host makes the key too when it finds none: the key is what the keychain holds now,
      // whichever side stored it last.
      text = await env.secretGet(fileKeyName);
      if (text === null || text === undefined || text === "") throw new Error("key not kept");
    }
    let bytes: Uint8Array;
    try {
      bytes = base64ToBytes(text);
    } catch {
      throw new Error("bad key");
    }
    if (bytes.length !== 32) throw new Error("bad key");
    return env.subtle().importKey("raw", bytes as BufferSource, "AES-GCM", false, ["encrypt", "decrypt"]);
  }

  /** The start-up step awaited before the first render; it never fails. */
  async function openSecureStorage(): Promise<void> {
    if (!env.native() || state !== "closed") return;
    const found = new Map<string, string>();
    const damaged = new Set<string>();
    try {
      const key = await keychainFileKey();
      const storage = env.storage();
      if (!storage) throw new Error("no browser storage");
      // The encrypted parts are opened side by side (the engine decrypts off the page's thread); plain
      // ones, stored before encryption, are then encrypted one at a time.
      const stored = secureKeys.map((name) => storage.getItem(name));
      const opened = await Promise.all(
        stored.map((value) => (value?.startsWith(securePrefix) ? decryptValue(key, value).catch(() => null) : null)),
      );
      for (const [i, name] of secureKeys.entries()) {
        const value = stored[i];
        if (value === null) continue;
        if (value.startsWith(securePrefix)) {
          const text = opened[i];
          if (text === null) damaged.add(name);
          else found.set(name, text);
        } else {
          found.set(name, value);
          storage.setItem(name, await encryptValue(key, value));
        }
      }
      fileKey = key;
      cache = found;
      for (const name of damaged) unreadable.add(name);
      state = "open";
    } catch {
      fileKey = null;
      cache = new Map();
      state = "failed";
      const storage = env.storage();
      for (const name of secureKeys) {
        try {
          if (storage?.getItem(name)?.startsWith(securePrefix)) unreadable.add(name);
        } catch {
          // Unreadable storage holds nothing to guard.
        }
      }
    }
  }

  function secureGet(key: string): string | undefined {
    if (state === "open" && isSecureKey(key)) return cache.get(key);
    const storage = env.storage();
    return storage?.getItem(key) ?? undefined;
  }

  function writePlain(key: string, text: string): void {
    const storage = env.storage();
    if (!storage) throw new Error("Browser storage is not available.");
    storage.setItem(key, text);
    unreadable.delete(key);
  }

  // An encrypted value that could not be opened is never replaced while the key is missing.
  const guarded = (key: string): boolean =>
    state === "failed" && isSecureKey(key) && env.storage()?.getItem(key)?.startsWith(securePrefix) === true;

  function secureSet(key: string, text: string): void {
    if (state !== "open" || !isSecureKey(key) || !fileKey) {
      if (guarded(key)) return;
      writePlain(key, text);
      report({ key, ok: true });
      return;
    }
    cache.set(key, text);
    const turn = (counters.get(key) ?? 0) + 1;
    counters.set(key, turn);
    const openKey = fileKey;
    // The encryption starts after the caller's task, so a write never holds up typing.
    const stored = new Promise<string>((ok, fail) => setTimeout(() => encryptValue(openKey, text).then(ok, fail), 0)).then(
      (value) => {
        if (counters.get(key) !== turn) return;
        try {
          const storage = env.storage();
          if (!storage) throw new Error("Browser storage is not available.");
          storage.setItem(key, value);
          unreadable.delete(key);
          report({ key, ok: true });
        } catch (error) {
          report({ key, ok: false, error });
        }
      },
      (error) => {
        if (counters.get(key) === turn) report({ key, ok: false, error });
      },
    );
    inFlight.add(stored);
    void stored.finally(() => inFlight.delete(stored));
  }

  /** Resolves once every write made so far has reached browser storage or failed. */
  async function secureSettled(): Promise<void> {
    while (inFlight.size > 0) await Promise.all([...inFlight]);
  }

  return {
    openSecureStorage,
    secureGet,
    secureSet,
    secureSettled,
    encryptValue,
    decryptValue,
    keychainFileKey,
    /** Whether the module is open, closed outside the app, or failed to open inside it. */
    secureState: (): SecureState => state,
    /** Whether a value is stored under the key that could not be read at start-up. */
    secureUnreadable: (key: string): boolean => unreadable.has(key),
    /** Listens for the outcome of every write that reaches browser storage. */
    onSecureWrite(fn: (outcome: WriteOutcome) => void): () => void {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
  };
}

export type SecureStorage = ReturnType<typeof makeSecureStorage>;

/** The page's local storage, or nothing where it is missing or refused. */
export function browserStorage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

const page = makeSecureStorage({
  native: isNativeApp,
  storage: browserStorage,
  secretGet,
  secretSet,
  subtle: () => crypto.subtle,
  randomBytes: (n) => crypto.getRandomValues(new Uint8Array(n)),
});

export const {
  openSecureStorage,
  secureGet,
  secureSet,
  secureSettled,
  secureState,
  secureUnreadable,
  onSecureWrite,
} = page;

/** Encrypts a text with the page's open file key (for tests of the stored form). */
export const encryptValue = page.encryptValue;
export const decryptValue = page.decryptValue;
