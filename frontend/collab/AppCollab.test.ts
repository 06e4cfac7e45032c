// The application's remote road through the real engine: what a remote budget takes away, what stays
// this Mac's, and the call sheets' scenes a phone without the script reads, after script changes too.
import { beforeEach, describe, expect, it } from "vitest";
import * as Y from "yjs";
import type { ProjectParts } from "../app/projectFile";
import { createProjectStore, newestParts } from "../app/projectStore";
import { makeBlock, makeDocument } from "../model/document";
import { emptyBudget, type Budget } from "../production/budget";
import { emptyPrevis } from "../production/previs";
import { emptyProduction, type CallSheet } from "../production/production";
import { readBudgetDoc, writeBudgetDoc } from "../sync/budgetDoc";
import { readProductionDoc, writeProductionDoc } from "../sync/productionDoc";
import { Replica } from "../sync/replica";
import { memorySecrets } from "../sync/secrets";
import { appSyncHooks, type AppCollabOptions } from "./AppCollab";
import { ProjectSync, localOrigin, type SyncEnv } from "./projectSync";

const offline = () => Promise.reject(new Error("not in this test"));
const env: SyncEnv = {
  isNative: () => false,
  lanStart: offline,
  lanStop: offline,
  lanAddress: offline,
  lanSend: offline,
  lanClose: offline,
  lanTrust: offline,
  listen: () => () => {},
  liveClient: () => {
    throw new Error("not in this test");
  },
  oneShotClient: () => {
    throw new Error("not in this test");
  },
  settings: () => null,
  store: () => null,
};

const sheet: CallSheet = { id: "cs1", dayId: "d1", generalCall: "7:00 AM", locationIds: [], sceneIds: ["h2", "gone"], people: [] };

/** The application component's side: its parts, and the setters the remote road calls. */
function app(budget: Budget) {
  const document = makeDocument(
    "feature",
    [
      makeBlock("scene_heading", "INT. BOAT - NIGHT", { id: "h1" }),
      makeBlock("scene_heading", "EXT. DOCK - DAY", { id: "h2" }),
      makeBlock("character", "RAE", { id: "c" }),
      makeBlock("dialogue", "Cast off.", { id: "d" }),
    ],
    { title: "Night Ferry" },
  );
  const parts = { current: { document, production: { ...emptyProduction(), callSheets: [sheet] }, previs: emptyPrevis(), budget, later: [] } as ProjectParts };
  const options: AppCollabOptions = {
    parts,
    commitRemote: (doc) => void (parts.current = { ...parts.current, document: doc }),
    setProduction: (production, previs) => void (parts.current = { ...parts.current, production, previs }),
    setBudget: (next) => void (parts.current = { ...parts.current, budget: next }),
    setNotice: () => {},
    panel: { name: null, open() {}, toggle() {}, offer() {}, close() {} },
  };
  const hooks = appSyncHooks({ current: options }, () => {});
  const engine = new ProjectSync("doc1", { ...hooks, onPresence() {}, onChange() {} }, env);
  return { parts, hooks, engine };
}

beforeEach(() => memorySecrets.clear());

describe("the remote road", () => {
  it("takes away the bond, the credits and the header a peer removed, and keeps this Mac's deals and expenses", async () => {
    const budget: Budget = {
      ...emptyBudget(),
      bondPct: 2,
      credits: [{ id: "cr1", name: "Fund", amount: 500 }],
      header: { director: "Ann" },
      lines: [{ id: "l1", account: "1100", description: "Writer", quantity: 1, units: "flat", rate: 100 }],
      deals: [{ contactId: "k1", rate: 300, unit: "day" }],
      expenses: [{ id: "e1", kind: "receipt", date: "2026-03-01", account: "1100", vendor: "Shop", description: "Pens", amount: 4, paid: true }],
    };
    const { parts, engine } = app(budget);
    await engine.ensureDocs();
    const shared = engine.replica.docs.get("budget")!;
    // A producer's phone removes the bond, the credits and the header.
    const peer = new Y.Doc();
    Y.applyUpdate(peer, Y.encodeStateAsUpdate(shared));
    const { bondPct: _b, credits: _c, header: _h, ...rest } = readBudgetDoc(peer);
    writeBudgetDoc(peer, rest as Budget, "phone");
    Y.applyUpdate(shared, Y.encodeStateAsUpdate(peer, Y.encodeStateVector(shared)), "phone");

    const now = parts.current.budget;
    expect(now).not.toHaveProperty("bondPct");
    expect(now).not.toHaveProperty("credits");
    expect(now).not.toHaveProperty("header");
    expect(now.lines).toEqual(budget.lines);
    expect(now.deals).toBe(budget.deals);
    expect(now.expenses).toBe(budget.expenses);
    // This Mac's next write keeps them removed.
    engine.pushBudget(now);
    expect(readBudgetDoc(shared)).not.toHaveProperty("bondPct");
  });

  it("takes a peer's new contact into the production and keeps every part of it the shared record does not carry", async () => {
    const { parts, hooks, engine } = app(emptyBudget());
    const elements = [{ id: "el1", category: "props", name: "Lantern" }];
    parts.current = { ...parts.current, production: { ...parts.current.production, elements } };
    await engine.ensureDocs();
    engine.pushProduction(() => hooks.synced(parts.current.production, parts.current.previs));
    const shared = engine.replica.docs.get("production")!;
    const peer = new Y.Doc();
    Y.applyUpdate(peer, Y.encodeStateAsUpdate(shared));
    writeProductionDoc(peer, { contacts: [{ id: "k1", name: "Ida", role: "Gaffer" }] }, "phone");
    Y.applyUpdate(shared, Y.encodeStateAsUpdate(peer, Y.encodeStateVector(shared)), "phone");

    const now = parts.current.production;
    expect(now.contacts.map((c) => c.name)).toEqual(["Ida"]);
    expect(now.elements).toEqual(elements);
    expect(now.callSheets.map((c) => c.id)).toEqual(["cs1"]);
  });

  it("hands the engine each call sheet with its day's scenes, which a crew phone reads without the script", async () => {
    const { parts, hooks, engine } = app(emptyBudget());
    await engine.ensureDocs();
    const expected = [{ id: "h2", number: "2", heading: "EXT. DOCK - DAY", eighths: expect.any(Number), cast: ["RAE"] }];
    expect(readProductionDoc(engine.replica.docs.get("production")!).callSheets[0].scenes).toEqual(expected);
    // The same sheet goes out on each later push, and comes back unchanged.
    const pushed = hooks.synced(parts.current.production, parts.current.previs);
    expect(hooks.synced(parts.current.production, parts.current.previs).callSheets[0]).toBe(pushed.callSheets[0]);

    const phone = new Replica({ deviceId: "phone", projectId: "doc1", role: "crew" });
    const production = await phone.open("production");
    Y.applyUpdate(production, Y.encodeStateAsUpdate(engine.replica.docs.get("production")!));
    expect(readProductionDoc(production).callSheets[0].scenes).toEqual(expected);
  });
});

/** The application's side with its real store, told as the application tells the engine: each
 * recorded part at once, the typed script once the frame shows it. The script's rest is run by hand. */
async function storeApp(withSheet = true) {
  const document = makeDocument("feature", [
    makeBlock("scene_heading", "INT. BOAT - NIGHT", { id: "h1" }),
    makeBlock("action", "Fog.", { id: "a1" }),
    makeBlock("scene_heading", "EXT. DOCK - DAY", { id: "h2" }),
    makeBlock("character", "RAE", { id: "c" }),
    makeBlock("dialogue", "Cast off.", { id: "d" }),
  ]);
  const production = { ...emptyProduction(), callSheets: withSheet ? [sheet] : [] };
  const store = createProjectStore({ document, production, previs: emptyPrevis(), budget: emptyBudget(), later: [] } as ProjectParts, { later: (tell) => tell(), pause: () => {} });
  const parts = newestParts(store);
  const options: AppCollabOptions = {
    parts,
    commitRemote: (doc) => void store.commit(doc),
    setProduction: (p, previs) => store.setOthers({ production: p, previs }),
    setBudget: (b) => store.setOthers({ budget: b }),
    setNotice: () => {},
    panel: { name: null, open() {}, toggle() {}, offer() {}, close() {} },
  };
  let rested: (() => void) | null = null;
  const rests = { asked: 0 };
  const hooks = appSyncHooks({ current: options }, () => {}, (tell) => {
    rests.asked++;
    rested = tell;
  });
  const engine = new ProjectSync("doc1", { ...hooks, onPresence() {}, onChange() {} }, env);
  store.listen((changed) => {
    const now = store.get();
    if (changed.includes("document")) {
      engine.push(now.document);
      hooks.scriptChanged((record) => engine.pushProduction(record));
    }
    if (changed.includes("production") || changed.includes("previs")) engine.pushProduction(hooks.synced(now.production, now.previs));
  });
  await engine.ensureDocs();
  const shared = engine.replica.docs.get("production")!;
  const written = { count: 0 };
  shared.on("update", (_u: Uint8Array, origin: unknown) => void (origin === localOrigin && written.count++));
  // A crew phone, which has no script, reads the call sheet from the shared production.
  const phone = new Replica({ deviceId: "phone", projectId: "doc1", role: "crew" });
  const phoneDoc = await phone.open("production");
  const phoneScenes = () => {
    Y.applyUpdate(phoneDoc, Y.encodeStateAsUpdate(shared, Y.encodeStateVector(phoneDoc)));
    return readProductionDoc(phoneDoc).callSheets[0]?.scenes;
  };
  const type = (id: string, text: string) => {
    for (let i = 1; i <= text.length; i++) {
      const doc = store.get().document;
      store.edit({ ...doc, blocks: doc.blocks.map((b) => (b.id === id ? { ...b, text: text.slice(0, i) } : b)) }, true);
    }
  };
  const rest = () => {
    const tell = rested;
    rested = null;
    tell?.();
  };
  return { store, engine, written, rests, phoneScenes, type, rest };
}

describe("the call sheets' scenes after a script change", () => {
  it.each([
    ["a new heading for a scene on the sheet", (a: Awaited<ReturnType<typeof storeApp>>) => a.type("h2", "EXT. PIER - DUSK"), { number: "2", heading: "EXT. PIER - DUSK" }],
    [
      "a scene before it taken out, so it is numbered anew",
      (a: Awaited<ReturnType<typeof storeApp>>) => {
        const doc = a.store.get().document;
        a.store.commit({ ...doc, blocks: doc.blocks.filter((b) => b.id !== "h1" && b.id !== "a1") });
      },
      { number: "1", heading: "EXT. DOCK - DAY" },
    ],
  ])("%s reaches the phone once the script rests, in one write", async (_name, change, shown) => {
    const a = await storeApp();
    expect(a.phoneScenes()).toEqual([expect.objectContaining({ number: "2", heading: "EXT. DOCK - DAY" })]);
    change(a);
    // Typing writes nothing to the production; it only waits for the rest.
    expect(a.written.count).toBe(0);
    a.rest();
    expect(a.written.count).toBe(1);
    expect(a.phoneScenes()).toEqual([expect.objectContaining({ ...shown, cast: ["RAE"] })]);
    // Resting again with nothing changed writes nothing.
    a.type("d", "Cast off!");
    a.rest();
    a.rest();
    expect(a.written.count).toBe(1);
  });

  it("leaves the production alone for a change the sheet's scenes don't show, and waits for nothing without a sheet", async () => {
    const a = await storeApp();
    a.type("a1", "Fog rolls in.");
    a.rest();
    expect(a.written.count).toBe(0);
    const bare = await storeApp(false);
    bare.type("h2", "EXT. PIER - DUSK");
    expect(bare.rests.asked).toBe(0);
    expect(bare.written.count).toBe(0);
  });
});
