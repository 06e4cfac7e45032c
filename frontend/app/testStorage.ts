// In-memory stand-ins for browser storage and the keychain, for the app's unit tests.

import { makeSecureStorage } from "./secureStorage";

export class MemoryStorage implements Storage {
  readonly items = new Map<string, string>();
  /** When set, a write whose key matches fails as a full browser storage does. */
  refuse: ((key: string) => boolean) | null = null;

  get length(): number {
    return this.items.size;
  }
  clear(): void {
    this.items.clear();
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  setItem(key: string, value: string): void {
    if (this.refuse?.(key)) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.items.set(key, String(value));
  }
}

export class MemoryKeychain {
  readonly secrets = new Map<string, string>();
  failing: string | null = null;

  get = async (key: string): Promise<string | null> => {
    if (this.failing) throw this.failing;
    return this.secrets.get(key) ?? null;
  };
  /** Another writer, just after each write. */
  afterSet: ((key: string) => void) | null = null;

  set = async (key: string, value: string): Promise<null> => {
    if (this.failing) throw this.failing;
    this.secrets.set(key, value);
    this.afterSet?.(key);
    return null;
  };
}

/** Encrypted storage over in-memory browser storage and keychain, as inside the app (or not). */
export function memorySecureStorage(
  storage: MemoryStorage,
  keychain: MemoryKeychain,
  native = true,
  subtle: SubtleCrypto = crypto.subtle,
) {
  return makeSecureStorage({
    native: () => native,
    storage: () => storage,
    secretGet: keychain.get,
    secretSet: keychain.set,
    subtle: () => subtle,
    randomBytes: (n) => crypto.getRandomValues(new Uint8Array(n)),
  });
}
