import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { emptyBudget } from "../production/budget";
import { emptyProduction, type Production } from "../production/production";
import type { WriteTimer } from "./batchedWrites";
import { partCeilingMs, partRestMs, startPartWrites, type OtherPartName } from "./partWrites";
import { makePersistence } from "./persistence";
import { emptyPrevis, type ProjectParts } from "./projectFile";
import { createProjectStore } from "./projectStore";
import { partKeys, type PartName } from "./startup";
import { MemoryKeychain, MemoryStorage, memorySecureStorage } from "./testStorage";

const timer: WriteTimer = { set: (fn, ms) => setTimeout(fn, ms), clear: (h) => clearTimeout(h as number) };
const start = (): ProjectParts => ({
  document: makeDocument("feature", []),
  previs: emptyPrevis(),
  production: { ...emptyProduction(), contacts: [{ id: "person_0", name: "Mara", role: "Actor" }] },
  budget: emptyBudget(),
  later: [],
});
const named = (name: string) => (p: Production): Production => ({ ...p, contacts: [{ ...p.contacts[0], name }] });

interface RigOptions {
  native?: boolean;
  unwritten?: PartName[];
  readBack?: Partial<Record<PartName, string>>;
  canWrite?: () => boolean;
  /** A stale start held as the app holds it: let go by the writer's first change. */
  held?: { current: boolean };
}

async function rig({ native = false, unwritten = [], readBack = {}, held, canWrite = held ? () => !held.current : () => true }: RigOptions = {}) {
  const storage = new MemoryStorage();
  const secure = memorySecureStorage(storage, new MemoryKeychain(), native);
  await secure.openSecureStorage();
  const persistence = makePersistence(secure, () => storage, () => native);
  const store = createProjectStore(start(), held && { recorded: () => void (held.current = false) });
  const written: string[] = [];
  const set = storage.setItem.bind(storage);
  storage.setItem = (key, value) => (key.startsWith("quillary.") && key !== "quillary.stale" && written.push(key), set(key, value));
  const writes = startPartWrites({ store, save: persistence.saveStored, canWrite, timer }, unwritten, readBack);
  const stored = (): Production => JSON.parse(storage.getItem("quillary.production") ?? "null") as Production;
  return { storage, persistence, store, written, writes, stored };
}

describe("the project's parts in browser storage", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("writes back at start only the parts storage does not hold as they are", async () => {
    const loaded = await rig();
    vi.advanceTimersByTime(60_000);
    expect(loaded.written).toEqual([]);
    expect(loaded.writes.pending()).toBe(false);

    const missing = await rig({ unwritten: ["document", "production", "later"] });
    vi.advanceTimersByTime(partRestMs);
    expect(missing.written).toEqual(["quillary.production", "quillary.later"]);
    expect(missing.stored().contacts[0].name).toBe("Mara");
  });

  it("writes back, once, a part read back at start whose reader tidied it, and only that one", async () => {
    const parts = start();
    const r = await rig({
      readBack: {
        // as the app writes them
        previs: JSON.stringify(parts.previs),
        later: "[]",
        // a field its reader dropped, and a part changed before it is checked
        production: JSON.stringify({ ...parts.production, retired: true }),
        budget: JSON.stringify({ ...parts.budget, retired: true }),
      },
    });
    r.store.onBudget((b) => ({ ...b, lines: [] }));
    vi.advanceTimersByTime(partRestMs * 10);
    expect(r.written.sort()).toEqual(["quillary.budget", "quillary.production"]);
    expect(r.stored()).toEqual(parts.production);
    vi.advanceTimersByTime(partCeilingMs * 2);
    expect(r.written).toHaveLength(2);
  });

  it("writes a burst of edits once, after they rest, holding the last", async () => {
    const r = await rig();
    for (const name of ["M", "Ma", "Mar", "Mara", "Mara V", "Mara Ve", "Mara Vell"]) {
      r.store.onProduction(named(name));
      vi.advanceTimersByTime(40);
      expect(r.written).toEqual([]);
    }
    vi.advanceTimersByTime(partRestMs);
    expect(r.written).toEqual(["quillary.production"]);
    expect(r.stored().contacts[0].name).toBe("Mara Vell");
    vi.advanceTimersByTime(partCeilingMs * 2);
    expect(r.written).toHaveLength(1);
  });

  it.each([
    ["a close or a hidden page (flush)", (w: { flush(): void }) => w.flush()],
    ["the page taken down (stop)", (w: { stop(): void }) => w.stop()],
  ])("keeps an edit made just before %s, with no time passing", async (_what, leave) => {
    const r = await rig();
    r.store.onProduction(named("Mara Vell-Okafor"));
    leave(r.writes);
    expect(r.stored().contacts[0].name).toBe("Mara Vell-Okafor");
    expect(r.writes.pending()).toBe(false);
    vi.advanceTimersByTime(partCeilingMs);
    expect(r.written).toEqual(["quillary.production"]);
  });

  it("writes nothing while a stale start is held, and what changes once it is let go", async () => {
    let hold = true;
    const r = await rig({ unwritten: ["budget"], canWrite: () => !hold });
    r.store.onProduction(named("Held"));
    vi.advanceTimersByTime(partCeilingMs);
    r.writes.flush();
    expect(r.written).toEqual([]);
    hold = false;
    r.store.onProduction(named("Let go"));
    r.writes.flush();
    expect(r.written).toEqual(["quillary.production"]);
    expect(r.stored().contacts[0].name).toBe("Let go");
  });

  // Changes that are not the writer's, as live sharing brings them in.
  it.each<[OtherPartName, (p: ProjectParts) => Partial<ProjectParts>]>([
    ["production", (p) => ({ production: named("Remote")(p.production), previs: emptyPrevis() })],
    ["budget", (p) => ({ budget: { ...p.budget, currency: "EUR" } })],
    ["later", () => ({ later: [{ id: "l1", text: "A parked idea.", done: false, at: 0 }] })],
  ])("a %s change that arrives while a stale start is held is written once the writer's first edit lets it go", async (_what, remote) => {
    const held = { current: true };
    const r = await rig({ held });
    r.store.setOthers(remote(r.store.get()));
    vi.advanceTimersByTime(partCeilingMs);
    r.writes.flush();
    expect(r.written).toEqual([]);
    r.store.commit({ ...r.store.get().document, blocks: [makeBlock("action", "A line.")] });
    expect(held.current).toBe(false);
    vi.advanceTimersByTime(partRestMs);
    const changed = Object.keys(remote(start())) as OtherPartName[];
    expect([...r.written].sort()).toEqual(changed.map((n) => partKeys[n]).sort());
    for (const n of changed) expect(r.storage.getItem(partKeys[n])).toBe(JSON.stringify(r.store.get()[n]));
  });

  it.each([false, true])("reports a write that failed and marks the copy stale (inside the app: %s)", async (native) => {
    const r = await rig({ native });
    const trouble = vi.fn();
    r.persistence.onStorageTrouble(trouble);
    r.storage.refuse = (key) => key === "quillary.production";
    r.store.onProduction(named("Lost?"));
    r.store.onProduction(named("Not lost"));
    expect(trouble).not.toHaveBeenCalled();
    vi.advanceTimersByTime(partRestMs);
    await vi.waitFor(() => expect(trouble).toHaveBeenCalledWith({ kind: "write-failed", key: "quillary.production" }));
    expect(trouble).toHaveBeenCalledTimes(1);
    expect(r.persistence.isStale("quillary.production")).toBe(true);
    // The next write that goes through clears the mark.
    r.storage.refuse = null;
    r.store.onProduction(named("Kept"));
    r.writes.flush();
    await vi.waitFor(() => expect(r.persistence.isStale("quillary.production")).toBe(false));
  });
});
