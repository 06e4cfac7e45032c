// With storage access blocked by a browser setting, touching the page's storage throws: every reader
// and writer that uses it by default still answers its fail-safe value.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { browserStorage } from "../app/secureStorage";
import { cloudSettings, cloudSyncOn, saveCloudSettings, setCloudSync } from "../collab/cloudSettings";
import { spellingOn, setSpellingOn } from "../editor/spelling";
import { hasIndexedDb } from "../sync/syncStore";
import { loadUnseen, saveUnseen } from "../editor/unseen";
import { markTourDone, tourDone } from "./tour";
import { loadPrefs } from "../app/usePrefs";
import { loadResumePoint, saveResumePoint } from "./writingSession";

const blocked = ["localStorage", "sessionStorage", "indexedDB"] as const;
const saved = new Map<string, PropertyDescriptor | undefined>();

beforeEach(() => {
  for (const name of blocked) {
    saved.set(name, Object.getOwnPropertyDescriptor(globalThis, name));
    Object.defineProperty(globalThis, name, {
      configurable: true,
      get() {
        throw new DOMException("The operation is insecure.", "SecurityError");
      },
    });
  }
});

afterEach(() => {
  for (const name of blocked) {
    const descriptor = saved.get(name);
    if (descriptor) Object.defineProperty(globalThis, name, descriptor);
    else delete (globalThis as Record<string, unknown>)[name];
  }
});

const point = { docId: "d", blockId: "b", note: "n", at: 1 };

describe("blocked storage", () => {
  it("touching it throws here, as in the browser", () => {
    expect(() => globalThis.localStorage).toThrow("insecure");
  });

  it.each<[string, () => unknown, unknown]>([
    ["tourDone", () => tourDone(), true],
    ["markTourDone", () => markTourDone(), undefined],
    ["loadResumePoint", () => loadResumePoint(), null],
    ["saveResumePoint", () => saveResumePoint(point), undefined],
    ["spellingOn", () => spellingOn(), true],
    ["setSpellingOn", () => setSpellingOn(false), undefined],
    ["loadUnseen", () => loadUnseen("d"), []],
    ["saveUnseen", () => saveUnseen("d", []), undefined],
    ["browserStorage", () => browserStorage(), undefined],
    ["hasIndexedDb", () => hasIndexedDb(), false],
    ["cloudSyncOn", () => cloudSyncOn("d"), false],
    ["setCloudSync", () => setCloudSync("d", true), undefined],
    ["saveCloudSettings", () => saveCloudSettings({ convexUrl: "https://c.test", readerUrl: "https://r.test" }), undefined],
  ])("%s answers without a throw", (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });

  it("loads the default preferences and no cloud address", () => {
    expect(() => loadPrefs()).not.toThrow();
    expect(() => cloudSettings()).not.toThrow();
  });
});
