import { describe, expect, it } from "vitest";
import { makePersistence } from "./persistence";
import { secureKeys } from "./secureStorage";
import { MemoryKeychain, MemoryStorage, memorySecureStorage } from "./testStorage";
import { notices, startNotice } from "./useNotices";

const loaded = { document: "loaded", previs: "loaded", production: "loaded", budget: "loaded", later: "loaded" } as const;
const settle = () => new Promise((r) => setTimeout(r, 100));

/** A start of the page over this browser storage with the keychain reachable or not. */
async function start(storage: MemoryStorage, keychain: MemoryKeychain, reachable: boolean) {
  keychain.failing = reachable ? null : "Keychain unavailable";
  const secure = memorySecureStorage(storage, keychain);
  await secure.openSecureStorage();
  const persistence = makePersistence(secure, () => storage, () => true);
  const notice = startNotice(secure.secureState(), secureKeys.some(secure.secureUnreadable), loaded);
  return { secure, persistence, notice };
}

describe("the notice at start without the keychain", () => {
  it("on a fresh profile says the parts are kept without encryption, as they are", async () => {
    const storage = new MemoryStorage();
    const keychain = new MemoryKeychain();
    const { persistence, notice } = await start(storage, keychain, false);
    expect(notice).toBe(notices.keychainPlain);
    for (const key of secureKeys) persistence.saveStored(key, { part: key });
    for (const key of secureKeys) expect(storage.getItem(key)).toBe(JSON.stringify({ part: key }));

    // The keychain back: the plain parts are read and stored encrypted.
    const back = await start(storage, keychain, true);
    expect(back.notice).toBeNull();
    for (const key of secureKeys) {
      expect(back.secure.secureGet(key)).toBe(JSON.stringify({ part: key }));
      expect(storage.getItem(key)).toMatch(/^qlx1:/);
    }
  });

  it("with an encrypted copy stored earlier says it was left as it was, and it is", async () => {
    const storage = new MemoryStorage();
    const keychain = new MemoryKeychain();
    const first = await start(storage, keychain, true);
    for (const key of secureKeys) first.persistence.saveStored(key, { part: key });
    await settle();
    const encrypted = secureKeys.map((key) => storage.getItem(key));
    const { persistence, notice } = await start(storage, keychain, false);
    expect(notice).toBe(notices.keychain);
    for (const key of secureKeys) persistence.saveStored(key, { other: true });
    expect(secureKeys.map((key) => storage.getItem(key))).toEqual(encrypted);
  });

  it("with the keychain there, only what could not be read is told", () => {
    expect(startNotice("open", false, loaded)).toBeNull();
    expect(startNotice("open", false, { ...loaded, document: "unreadable" })).toBe(notices.unreadableScript);
    expect(startNotice("open", false, { ...loaded, budget: "unreadable" })).toBe(notices.unreadablePart);
    expect(startNotice("closed", false, loaded)).toBeNull();
  });
});
