import { describe, expect, it } from "vitest";
import { MemoryStorage } from "./testStorage";
import { prefsKey } from "./prefs";
import { loadPrefs } from "./usePrefs";

describe("loadPrefs", () => {
  it("reads the stored record and falls back to the defaults when storage cannot be read", () => {
    const storage = new MemoryStorage();
    storage.setItem(prefsKey, JSON.stringify({ theme: "dusk", zoom: 1.5 }));
    expect(loadPrefs(storage)).toMatchObject({ theme: "dusk", zoom: 1.5, sprintMinutes: 25 });
    const broken = { getItem: () => { throw new Error("denied"); } } as unknown as Storage;
    expect(loadPrefs(broken).theme).toBe("auto");
    expect(loadPrefs(undefined).theme).toBe("auto");
  });
});
