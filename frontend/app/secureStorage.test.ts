import { describe, expect, it, vi } from "vitest";
import { base64ToBytes } from "./base64";
import { fileKeyName, securePrefix, secureKeys, type WriteOutcome } from "./secureStorage";
import { MemoryKeychain, MemoryStorage, memorySecureStorage } from "./testStorage";

function rig(options: { native?: boolean; subtle?: SubtleCrypto } = {}) {
  const storage = new MemoryStorage();
  const keychain = new MemoryKeychain();
  const make = () => memorySecureStorage(storage, keychain, options.native ?? true, options.subtle ?? crypto.subtle);
  return { storage, keychain, make };
}

const settle = () => new Promise((r) => setTimeout(r, 100));

async function plainOf(s: ReturnType<typeof rig>, value: string): Promise<string> {
  const reader = s.make();
  await reader.openSecureStorage();
  const key = await reader.keychainFileKey();
  return reader.decryptValue(key, value);
}

describe("encrypted browser storage inside the app", () => {
  it("makes a file key when the keychain has none, and a second start uses it", async () => {
    const s = rig();
    const first = s.make();
    await first.openSecureStorage();
    expect(first.secureState()).toBe("open");
    const stored = s.keychain.secrets.get(fileKeyName)!;
    expect(stored).toMatch(/^[A-Za-z0-9+/]{43}=$/);
    first.secureSet("quillary.draft", '{"a":1}');
    await settle();

    const second = s.make();
    await second.openSecureStorage();
    expect(s.keychain.secrets.get(fileKeyName)).toBe(stored);
    expect(second.secureGet("quillary.draft")).toBe('{"a":1}');
  });

  it("uses the key the keychain holds when the host stored its own just after the page", async () => {
    const s = rig();
    const theirs = "A".repeat(43) + "=";
    s.keychain.afterSet = (key) => s.keychain.secrets.set(key, theirs);
    const st = s.make();
    await st.openSecureStorage();
    st.secureSet("quillary.draft", '{"d":2}');
    await settle();
    s.keychain.afterSet = null;
    expect(s.keychain.secrets.get(fileKeyName)).toBe(theirs);
    expect(await plainOf(s, s.storage.getItem("quillary.draft")!)).toBe('{"d":2}');
  });

  it("stores the value format: prefix, 12-byte IV, ciphertext as long as the text, 16-byte tag", async () => {
    const s = rig();
    const st = s.make();
    await st.openSecureStorage();
    const text = "Ünïcödé ✓ text";
    st.secureSet("quillary.later", text);
    expect(st.secureGet("quillary.later")).toBe(text);
    await settle();
    const value = s.storage.getItem("quillary.later")!;
    expect(value.startsWith(securePrefix)).toBe(true);
    const body = base64ToBytes(value.slice(securePrefix.length));
    expect(body.length).toBe(12 + new TextEncoder().encode(text).length + 16);
    expect(await plainOf(s, value)).toBe(text);
    // A fresh IV on every write.
    st.secureSet("quillary.later", text);
    await settle();
    expect(s.storage.getItem("quillary.later")).not.toBe(value);
  });

  it("migrates plain values from before encryption and starts with them", async () => {
    const s = rig();
    s.storage.setItem("quillary.draft", '{"id":"doc_1"}');
    s.storage.setItem("quillary.prefs", '{"zoom":1}');
    const st = s.make();
    await st.openSecureStorage();
    expect(st.secureGet("quillary.draft")).toBe('{"id":"doc_1"}');
    expect(s.storage.getItem("quillary.draft")!.startsWith(securePrefix)).toBe(true);
    expect(await plainOf(s, s.storage.getItem("quillary.draft")!)).toBe('{"id":"doc_1"}');
    expect(s.storage.getItem("quillary.prefs")).toBe('{"zoom":1}');
  });

  it("reads a value whose tag does not match as missing, and the next write replaces it", async () => {
    const s = rig();
    const st = s.make();
    await st.openSecureStorage();
    st.secureSet("quillary.budget", '{"b":1}');
    st.secureSet("quillary.draft", '{"d":1}');
    await settle();
    const value = s.storage.getItem("quillary.budget")!;
    const flipped = value.slice(0, -3) + (value.at(-3) === "A" ? "B" : "A") + value.slice(-2);
    s.storage.setItem("quillary.budget", flipped);

    const again = s.make();
    await again.openSecureStorage();
    expect(again.secureState()).toBe("open");
    expect(again.secureGet("quillary.budget")).toBeUndefined();
    expect(again.secureUnreadable("quillary.budget")).toBe(true);
    expect(again.secureGet("quillary.draft")).toBe('{"d":1}');
    again.secureSet("quillary.budget", '{"b":2}');
    await settle();
    expect(again.secureUnreadable("quillary.budget")).toBe(false);
    expect(await plainOf(s, s.storage.getItem("quillary.budget")!)).toBe('{"b":2}');
  });

  it("keeps the newest of two quick writes when the first encryption finishes last", async () => {
    let calls = 0;
    // The first encryption is held until the second has been written, then let go.
    let release = () => {};
    const held = new Promise<void>((r) => (release = r));
    let firstDone = () => {};
    const first = new Promise<void>((r) => (firstDone = r));
    const slowFirst = {
      encrypt: async (...args: Parameters<SubtleCrypto["encrypt"]>) => {
        const result = await crypto.subtle.encrypt(...args);
        if (++calls === 1) {
          await held;
          setTimeout(firstDone, 0);
        }
        return result;
      },
      decrypt: (...args: Parameters<SubtleCrypto["decrypt"]>) => crypto.subtle.decrypt(...args),
      importKey: (...args: Parameters<SubtleCrypto["importKey"]>) => crypto.subtle.importKey(...args),
    } as unknown as SubtleCrypto;
    const s = rig({ subtle: slowFirst });
    const st = s.make();
    await st.openSecureStorage();
    st.secureSet("quillary.draft", "first");
    st.secureSet("quillary.draft", "second");
    expect(st.secureGet("quillary.draft")).toBe("second");
    await vi.waitFor(() => expect(s.storage.getItem("quillary.draft")).not.toBeNull(), { timeout: 30_000 });
    release();
    await first;
    expect(await plainOf(s, s.storage.getItem("quillary.draft")!)).toBe("second");
  });

  it("reports a background write that browser storage refuses", async () => {
    const s = rig();
    const st = s.make();
    await st.openSecureStorage();
    const outcomes: WriteOutcome[] = [];
    st.onSecureWrite((o) => outcomes.push(o));
    s.storage.refuse = (k) => k === "quillary.production";
    st.secureSet("quillary.production", "{}");
    st.secureSet("quillary.previs", "{}");
    await vi.waitFor(() => expect(outcomes).toHaveLength(2));
    expect(Object.fromEntries(outcomes.map((o) => [o.key, o.ok]))).toEqual({
      "quillary.production": false,
      "quillary.previs": true,
    });
    expect(st.secureGet("quillary.production")).toBe("{}");
  });

  it.each([
    ["the keychain refuses", (k: MemoryKeychain) => void (k.failing = "Keychain unavailable")],
    ["the key is not 32 bytes", (k: MemoryKeychain) => void k.secrets.set(fileKeyName, btoa("short"))],
    ["the key is not base64", (k: MemoryKeychain) => void k.secrets.set(fileKeyName, "%%%")],
  ])("stays closed when %s, and never replaces an encrypted value", async (_name, spoil) => {
    const s = rig();
    const writer = s.make();
    await writer.openSecureStorage();
    writer.secureSet("quillary.draft", '{"mine":true}');
    await settle();
    const encrypted = s.storage.getItem("quillary.draft")!;
    spoil(s.keychain);

    const st = s.make();
    await st.openSecureStorage();
    expect(st.secureState()).toBe("failed");
    expect(st.secureUnreadable("quillary.draft")).toBe(true);
    expect(st.secureGet("quillary.draft")).toBe(encrypted);
    st.secureSet("quillary.draft", '{"sample":true}');
    expect(s.storage.getItem("quillary.draft")).toBe(encrypted);
    // Keys holding no encrypted value are written as they are.
    st.secureSet("quillary.later", "[]");
    expect(s.storage.getItem("quillary.later")).toBe("[]");
  });

  it("replaces an empty key in the keychain by a new one", async () => {
    const s = rig();
    s.keychain.secrets.set(fileKeyName, "");
    const st = s.make();
    await st.openSecureStorage();
    expect(st.secureState()).toBe("open");
    expect(base64ToBytes(s.keychain.secrets.get(fileKeyName)!).length).toBe(32);
  });
});

describe("browser storage outside the app", () => {
  it("stores every key, the five included, as plain text and asks no keychain", async () => {
    const s = rig({ native: false });
    s.keychain.failing = "must not be asked";
    const st = s.make();
    await st.openSecureStorage();
    expect(st.secureState()).toBe("closed");
    for (const key of [...secureKeys, "quillary.prefs"]) {
      st.secureSet(key, `{"k":"${key}"}`);
      expect(s.storage.getItem(key)).toBe(`{"k":"${key}"}`);
      expect(st.secureGet(key)).toBe(`{"k":"${key}"}`);
    }
    s.storage.refuse = () => true;
    expect(() => st.secureSet("quillary.draft", "x")).toThrow();
  });
});
