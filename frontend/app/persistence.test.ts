import { describe, expect, it, vi } from "vitest";
import { asideSuffix, makePersistence, staleKey } from "./persistence";
import { MemoryKeychain, MemoryStorage, memorySecureStorage } from "./testStorage";

async function rig(native: boolean) {
  const storage = new MemoryStorage();
  const keychain = new MemoryKeychain();
  const start = async () => {
    const secure = memorySecureStorage(storage, keychain, native);
    await secure.openSecureStorage();
    return { secure, p: makePersistence(secure, () => storage, () => native) };
  };
  return { storage, keychain, start };
}

const asList = (v: unknown) => {
  if (!Array.isArray(v)) throw new Error("Bad list");
  return v as unknown[];
};

describe("stored parts", () => {
  it.each([
    ["missing", null, [], "missing"],
    ["empty", "", [], "missing"],
    ["not JSON", "{nope", [], "unreadable"],
    ["refused by its validator", "42", [], "unreadable"],
    ["valid", "[1,2]", [1, 2], "loaded"],
  ])("a value that is %s", async (_name, stored, value, status) => {
    const r = await rig(false);
    if (stored !== null) r.storage.setItem("quillary.later", stored);
    const { p } = await r.start();
    expect(p.loadStoredPart("quillary.later", asList, () => [])).toEqual({ value, status, ...(status === "loaded" ? { text: stored } : {}) });
    expect(p.loadStored("quillary.later", asList, () => ["fallback"])).toEqual(status === "loaded" ? value : ["fallback"]);
  });

  it("sets a value that could not be read aside before the first write replaces it", async () => {
    const r = await rig(false);
    r.storage.setItem("quillary.draft", '{"the":"writer\'s draft"}');
    const { p } = await r.start();
    p.loadStored("quillary.draft", () => {
      throw new Error("fails validation");
    }, () => null);
    p.saveStored("quillary.draft", { sample: true });
    expect(r.storage.getItem("quillary.draft" + asideSuffix)).toBe('{"the":"writer\'s draft"}');
    expect(r.storage.getItem("quillary.draft")).toBe('{"sample":true}');
    // Only the first write sets aside.
    p.saveStored("quillary.draft", { sample: 2 });
    expect(r.storage.getItem("quillary.draft" + asideSuffix)).toBe('{"the":"writer\'s draft"}');
  });

  it("keeps the unreadable value when it cannot be set aside", async () => {
    const r = await rig(false);
    r.storage.setItem("quillary.draft", "damaged");
    const { p } = await r.start();
    const trouble = vi.fn();
    p.onStorageTrouble(trouble);
    p.loadStored("quillary.draft", (v) => v, () => null);
    r.storage.refuse = (k) => k.endsWith(asideSuffix);
    p.saveStored("quillary.draft", { sample: true });
    expect(r.storage.getItem("quillary.draft")).toBe("damaged");
    expect(trouble).toHaveBeenCalledWith({ kind: "kept-aside-failed", key: "quillary.draft" });
  });

  it.each([false, true])("reports a refused write and marks the copy stale until a write succeeds (inside the app: %s)", async (native) => {
    const r = await rig(native);
    const { p } = await r.start();
    const trouble = vi.fn();
    p.onStorageTrouble(trouble);
    r.storage.refuse = (k) => k === "quillary.production";
    p.saveStored("quillary.production", { big: true });
    await vi.waitFor(() => expect(trouble).toHaveBeenCalledWith({ kind: "write-failed", key: "quillary.production" }));
    expect(p.isStale("quillary.production")).toBe(true);
    expect(JSON.parse(r.storage.getItem(staleKey)!)).toEqual(["quillary.production"]);

    r.storage.refuse = null;
    p.saveStored("quillary.production", { small: true });
    await vi.waitFor(() => expect(p.isStale("quillary.production")).toBe(false));
    expect(r.storage.getItem(staleKey)).toBeNull();
  });

  it("inside the app, drops a stale copy when not even the marker can be written", async () => {
    const r = await rig(true);
    const { p } = await r.start();
    p.saveStored("quillary.budget", { old: true });
    await vi.waitFor(() => expect(r.storage.getItem("quillary.budget")).not.toBeNull());
    r.storage.refuse = () => true;
    p.saveStored("quillary.budget", { newer: true });
    await vi.waitFor(() => expect(r.storage.getItem("quillary.budget")).toBeNull());
  });
});
