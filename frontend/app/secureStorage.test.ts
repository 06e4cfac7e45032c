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

/** Writes the values and waits until each has reached browser storage (or failed to). */
function setAll(st: { secureSet(key: string, text: string): void; onSecureWrite(fn: (o: WriteOutcome) => void): () => void }, values: [string, string][]): Promise<void> {
  const left = new Set(values.map(([key]) => key));
  const done = new Promise<void>((resolve) => {
    const stop = st.onSecureWrite((o) => {
      left.delete(o.key);
      if (left.size === 0) (stop(), resolve());
    });
  });
  for (const [key, text] of values) st.secureSet(key, text);
  return done;
}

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
    await setAll(first, [["quillary.draft", '{"a":1}']]);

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
    await setAll(st, [["quillary.draft", '{"d":2}']]);
    s.keychain.afterSet = null;
    expect(s.keychain.secrets.get(fileKeyName)).toBe(theirs);
    expect(await plainOf(s, s.storage.getItem("quillary.draft")!)).toBe('{"d":2}');
  });

  it("stores the value format: prefix, 12-byte IV, ciphertext as long as the text, 16-byte tag", async () => {
    const s = rig();
    const st = s.make();
    await st.openSecureStorage();
    const text = "Ünïcödé ✓ text";
    const later = setAll(st, [["quillary.later", text]]);
    expect(st.secureGet("quillary.later")).toBe(text);
    await later;
    const value = s.storage.getItem("quillary.later")!;
    expect(value.startsWith(securePrefix)).toBe(true);
    const body = base64ToBytes(value.slice(securePrefix.length));
    expect(body.length).toBe(12 + new TextEncoder().encode(text).length + 16);
    expect(await plainOf(s, value)).toBe(text);
    // A fresh IV on every write.
    await setAll(st, [["quillary.later", text]]);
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
    await setAll(st, [["quillary.budget", '{"b":1}'], ["quillary.draft", '{"d":1}']]);
    const value = s.storage.getItem("quillary.budget")!;
    const flipped = value.slice(0, -3) + (value.at(-3) === "A" ? "B" : "A") + value.slice(-2);
    s.storage.setItem("quillary.budget", flipped);

    const again = s.make();
    await again.openSecureStorage();
    expect(again.secureState()).toBe("open");
    expect(again.secureGet("quillary.budget")).toBeUndefined();
    expect(again.secureUnreadable("quillary.budget")).toBe(true);
    expect(again.secureGet("quillary.draft")).toBe('{"d":1}');
    await setAll(again, [["quillary.budget", '{"b":2}']]);
    expect(again.secureUnreadable("quillary.budget")).toBe(false);
    expect(await plainOf(s, s.storage.getItem("quillary.budget")!)).toBe('{"b":2}');
  });

  it("keeps the newest of two quick writes when the first encryption finishes last", async () => {
    let calls = 0;
    let firstDone: Promise<unknown> = Promise.resolve();
    const slowFirst = {
      encrypt: async (...args: Parameters<SubtleCrypto["encrypt"]>) => {
        const result = await crypto.subtle.encrypt(...args);
        if (++calls === 1) await (firstDone = new Promise((r) => setTimeout(r, 50)));
        return result;
      },
      decrypt: (...args: Parameters<SubtleCrypto["decrypt"]>) => crypto.subtle.decrypt(...args),
      importKey: (...args: Parameters<SubtleCrypto["importKey"]>) => crypto.subtle.importKey(...args),
    } as unknown as SubtleCrypto;
    const s = rig({ subtle: slowFirst });
    const st = s.make();
    await st.openSecureStorage();
    const second = setAll(st, [["quillary.draft", "first"]]);
    st.secureSet("quillary.draft", "second");
    expect(st.secureGet("quillary.draft")).toBe("second");
    // Once the second is written and the first's encryption has ended after it.
    await second;
    await vi.waitFor(() => expect(calls).toBe(2));
    await firstDone;
    await new Promise((r) => setTimeout(r, 0));
    expect(await plainOf(s, s.storage.getItem("quillary.draft")!)).toBe("second");
  });

  it("settles once every write made before has reached browser storage or failed, the refused one included", async () => {
    const s = rig();
    const st = s.make();
    await st.openSecureStorage();
    await st.secureSettled();
    const outcomes: WriteOutcome[] = [];
    st.onSecureWrite((o) => outcomes.push(o));
    s.storage.refuse = (k) => k === "quillary.budget";
    st.secureSet("quillary.production", '{"p":1}');
    st.secureSet("quillary.production", '{"p":2}');
    st.secureSet("quillary.budget", "{}");
    expect(s.storage.getItem("quillary.production")).toBeNull();
    await st.secureSettled();
    expect(await plainOf(s, s.storage.getItem("quillary.production")!)).toBe('{"p":2}');
    expect(outcomes).toEqual([
      { key: "quillary.production", ok: true },
      { key: "quillary.budget", ok: false, error: expect.anything() },
    ]);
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
    await setAll(writer, [["quillary.draft", '{"mine":true}']]);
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
