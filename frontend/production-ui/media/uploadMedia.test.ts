// Uploads against an in-memory indexed database: overlapping uploads all land, the size check comes
// before any read, and a file the store refuses is still listed with a notice.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeEvent } from "../../app/notices";
import { emptyPrevis, type PrevisData } from "../../production/previs";
import { storedMedia } from "./mediaStore";
import { notKept, uploadMedia, type PrevisUpdate } from "./uploadMedia";

let notices: string[];
let previs: PrevisData;
const update = (u: PrevisUpdate) => void (previs = u(previs));

beforeEach(() => {
  notices = [];
  previs = emptyPrevis();
  vi.stubGlobal("indexedDB", new IDBFactory());
  const target = new EventTarget();
  target.addEventListener(noticeEvent, (e) => notices.push((e as CustomEvent<string>).detail));
  vi.stubGlobal("window", Object.assign(target, { __framewickFailMediaStore: false }));
});
afterEach(() => vi.unstubAllGlobals());

/** The ids the database holds, read past the page's cache. */
const storedIds = () =>
  new Promise<IDBValidKey[]>((ok, fail) => {
    const open = indexedDB.open("quillary-media", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("files");
    open.onsuccess = () => {
      const keys = open.result.transaction("files").objectStore("files").getAllKeys();
      keys.onsuccess = () => ok(keys.result);
      keys.onerror = () => fail(keys.error);
    };
    open.onerror = () => fail(open.error);
  });

const file = (name: string, text: string, type = "video/mp4") => new File([text], name, { type });

describe("uploadMedia", () => {
  it("stores each file, then appends its asset to the newest previs data, so overlapping uploads all land", async () => {
    const assets = await Promise.all([
      uploadMedia(file("C:\\renders\\a.mp4", "aaa"), update, { sceneId: "s1", category: "animatic" }),
      uploadMedia(file("b.wav", "bb", "audio/wav"), update),
      uploadMedia(file("c.glb", "c", ""), update),
    ]);
    expect(previs.media.map((a) => a.id).sort()).toEqual(assets.map((a) => a.id).sort());
    expect(assets.map((a) => [a.name, a.kind, a.category, a.sceneId, a.uri === `local:${a.id}`])).toEqual([
      ["a.mp4", "video", "animatic", "s1", true],
      ["b.wav", "audio", "previs", undefined, true],
      ["c.glb", "model", "previs", undefined, true],
    ]);
    expect((await storedIds()).sort()).toEqual(assets.map((a) => a.id).sort());
    const held = await storedMedia(assets[1].id);
    expect([held?.type, await held?.blob.text()]).toEqual(["audio/wav", "bb"]);
    expect(notices).toEqual([]);
  });

  it("refuses a file over 512 MB by its size alone, adding nothing", async () => {
    const huge = { name: "whole film.mov", type: "video/quicktime", size: 536_870_913, slice: () => { throw new Error("read"); }, arrayBuffer: () => { throw new Error("read"); } } as unknown as File;
    await expect(uploadMedia(huge, update)).rejects.toThrow("whole film.mov is larger than 512 MB.");
    expect(previs).toEqual(emptyPrevis());
  });

  it("lists a file the store could not keep and says it will be gone once the window closes", async () => {
    (window as { __framewickFailMediaStore?: boolean }).__framewickFailMediaStore = true;
    const asset = await uploadMedia(file("temp.mp4", "x"), update);
    expect(previs.media).toEqual([asset]);
    expect(await storedIds()).toEqual([]);
    expect(notices).toEqual([notKept("temp.mp4")]);
    expect(notKept("temp.mp4")).toBe("temp.mp4 could not be kept on this device: it will be gone once this window closes.");
  });
});
