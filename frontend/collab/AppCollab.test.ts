// The application's remote road through the real engine: what a remote budget takes away, what stays
// this Mac's, and the call sheets' scenes a phone without the script reads.
import { beforeEach, describe, expect, it } from "vitest";
import * as Y from "yjs";
import type { ProjectParts } from "../app/projectFile";
import { makeBlock, makeDocument } from "../model/document";
import { emptyBudget, type Budget } from "../production/budget";
import { emptyPrevis } from "../production/previs";
import { emptyProduction, type CallSheet } from "../production/production";
import { readBudgetDoc, writeBudgetDoc } from "../sync/budgetDoc";
import { readProductionDoc } from "../sync/productionDoc";
import { Replica } from "../sync/replica";
import { memorySecrets } from "../sync/secrets";
import { appSyncHooks, type AppCollabOptions } from "./AppCollab";
import { ProjectSync, type SyncEnv } from "./projectSync";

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
