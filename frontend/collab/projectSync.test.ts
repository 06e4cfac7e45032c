import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { base64ToBytes, bytesToBase64 } from "../app/base64";
import { makeBlock, makeDocument, type ScriptDocument } from "../model/document";
import { emptyBudget } from "../production/budget";
import type { Budget } from "../production/budget";
import { CloudDeviceUnreadable, forgetUnreadableCloudDevice, saveAccountSession, unreadableCloudDevice } from "../sync/account";
import { fromBase64Url, toBase64Url } from "../sync/boxes";
import type { PairingCode } from "../sync/devices";
import { emptyProductionDoc, type SyncedProduction } from "../sync/productionDoc";
import { Replica } from "../sync/replica";
import { blockMaps, blockOrderMap, readScriptDoc, writeScriptDoc } from "../sync/scriptDoc";
import { installSecretStore, memorySecrets } from "../sync/secrets";
import { CloudStandIn, standInOrigin } from "../e2e/cloudStandIn";
import { serveStandInWire } from "../e2e/cloudWire";
import { liveConvexClient, oneShotConvexClient } from "./convexAdapter";
import { accountApi } from "./cloudFunctions";
import { DeviceHandshake, type LanSession } from "./lanSession";
import { presenceColor } from "./presence";
import { ProjectSync, cloudTimedOut, hubOutsideApp, secretLimit, type SyncEnv, type SyncHooks } from "./projectSync";

// Taken before any test fakes the timers.
const realTimeout = globalThis.setTimeout;
const realPause = (ms: number) => new Promise((r) => realTimeout(r, ms));

/** Waits in real time, with the timers faked, until `ready` holds (a minute at most). */
async function realUntil(ready: () => boolean): Promise<void> {
  // The fake timers leave Date alone.
  const end = Date.now() + 60_000;
  while (!ready()) {
    if (Date.now() > end) throw new Error("Timed out waiting in real time");
    await realPause(2);
  }
}

function world() {
  const cloud = new CloudStandIn();
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const devices = new Map<number, LanSession>();
  const trusted: number[] = [];
  const closed: number[] = [];
  let next = 0;
  const emit = (event: string, payload: unknown) => queueMicrotask(() => handlers.get(event)?.forEach((h) => h(payload)));
  const env: SyncEnv = {
    isNative: () => true,
    lanStart: async (port) => port,
    lanStop: async () => null,
    lanAddress: async () => "127.0.0.1",
    lanSend: async (conn, data) => {
      const device = devices.get(conn);
      if (!device) throw new Error("Not connected");
      queueMicrotask(() => device.receive(base64ToBytes(data)));
      return null;
    },
    lanClose: async (conn) => {
      closed.push(conn);
      devices.get(conn)?.closed();
      if (devices.delete(conn)) emit("lan-close", { conn });
      return null;
    },
    lanTrust: async (conn) => void trusted.push(conn),
    listen: (event, handler) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => set.delete(handler);
    },
    liveClient: () => cloud.client(),
    oneShotClient: () => cloud.client(),
    fetch: cloud.fetch,
    settings: () => ({ convexUrl: standInOrigin, readerUrl: standInOrigin }),
    store: () => null,
  };
  /** A device on the LAN: its own replica behind a real DeviceHandshake. */
  const connect = (pairing: PairingCode, docNames = ["script:main", "production", "budget"]) => {
    const conn = ++next;
    const replica = new Replica({ deviceId: pairing.deviceId, projectId: pairing.projectId, role: pairing.role, docNames });
    const session = DeviceHandshake({
      socket: {
        send: (bytes) => emit("lan-frame", { conn, data: bytesToBase64(bytes) }),
        close: () => {
          if (devices.delete(conn)) emit("lan-close", { conn });
        },
      },
      replica,
      pairing,
    });
    devices.set(conn, session);
    emit("lan-open", { conn });
    return { conn, replica, session };
  };
  return { cloud, env, connect, trusted, closed };
}

function app(initial: ScriptDocument = makeDocument("feature", [makeBlock("scene_heading", "INT. BOAT - NIGHT", { id: "b1" })])) {
  const state = { script: initial, production: emptyProductionDoc() as SyncedProduction, budget: emptyBudget() as Budget };
  const remote: { script: [ScriptDocument, string][]; production: SyncedProduction[]; budget: Budget[]; cursors: unknown[]; notices: string[] } = {
    script: [],
    production: [],
    budget: [],
    cursors: [],
    notices: [],
  };
  const hooks: SyncHooks = {
    script: () => state.script,
    production: () => state.production,
    budget: () => state.budget,
    onRemoteScript: (doc, by) => remote.script.push([doc, by]),
    onRemoteProduction: (p) => remote.production.push(p),
    onRemoteBudget: (b) => remote.budget.push(b),
    onPresence: (c) => remote.cursors.push(c),
    onChange: () => {},
    onNotice: (t) => remote.notices.push(t),
  };
  return { state, remote, hooks };
}

async function signIn(cloud: CloudStandIn) {
  const session = await accountApi.signUp(cloud.client(), "d@x.io", "Dana", "long enough pass");
  await saveAccountSession(standInOrigin, { ...session, email: "d@x.io", name: "Dana" });
}

const scriptText = (replica: Replica) => replica.docs.get("script:main") && readScriptDoc(replica.docs.get("script:main")!).blocks.map((b) => b.text);

beforeEach(() => memorySecrets.clear());

describe("the LAN hub", () => {
  it("refuses to start outside the app", async () => {
    const w = world();
    const engine = new ProjectSync("doc1", app().hooks, { ...w.env, isNative: () => false });
    await expect(engine.start()).rejects.toThrow(hubOutsideApp);
  });

  it("gives a crew phone the production, never the script or the budget, and denies its script update", async () => {
    const w = world();
    const a = app();
    a.state.production = { ...a.state.production, contacts: [{ id: "c1", name: "Rae", role: "Gaffer" }] };
    const engine = new ProjectSync("doc1", a.hooks, w.env);
    await engine.start();
    const code = await engine.pair("", "crew", "Night Ferry");
    const phone = w.connect(code);
    await vi.waitFor(() => expect(phone.replica.docs.get("production")?.getMap("r:contacts").size).toBe(1));
    expect(w.trusted).toEqual([phone.conn]);
    expect(engine.devices).toEqual([expect.objectContaining({ name: "Phone", role: "crew", connected: true })]);
    expect(phone.replica.docs.has("script:main")).toBe(false);
    expect(phone.replica.docs.has("budget")).toBe(false);
    const denied: unknown[] = [];
    const hub = phone.replica.peers.get("host")!;
    const send = hub.send;
    const script = new Replica({ deviceId: "x", projectId: "doc1", role: "owner" });
    const doc = await script.open("script:main");
    writeScriptDoc(doc, makeDocument("feature", [makeBlock("action", "HIJACK", { id: "z" })]), null);
    const original = phone.replica.receive.bind(phone.replica);
    phone.replica.receive = async (peer, message) => (denied.push(message), original(peer, message));
    const { encodeStateAsUpdate } = await import("yjs");
    send({ t: "update", doc: "script:main", update: encodeStateAsUpdate(doc) });
    await vi.waitFor(() => expect(denied).toContainEqual(expect.objectContaining({ t: "denied", doc: "script:main" })));
    expect(scriptText(engine.replica)).toEqual(["INT. BOAT - NIGHT"]);
    expect(a.remote.script).toEqual([]);
  });

  it("syncs a co-writer both ways and names its edits after the pairing", async () => {
    const w = world();
    const a = app();
    const engine = new ProjectSync("doc1", a.hooks, w.env);
    await engine.start();
    const mac = w.connect(await engine.pair(" Sam's Mac ", "writer", "Night Ferry"), ["script:main"]);
    await vi.waitFor(() => expect(scriptText(mac.replica)).toEqual(["INT. BOAT - NIGHT"]));
    const shared = mac.replica.docs.get("script:main")!;
    writeScriptDoc(shared, { ...readScriptDoc(shared), blocks: [...readScriptDoc(shared).blocks, makeBlock("action", "Rain.", { id: "b2" })] }, null);
    await vi.waitFor(() => expect(a.remote.script.at(-1)?.[0].blocks.map((b) => b.text)).toEqual(["INT. BOAT - NIGHT", "Rain."]));
    expect(a.remote.script.at(-1)?.[1]).toBe("Sam's Mac");
    engine.push({ ...a.state.script, blocks: [makeBlock("scene_heading", "EXT. DOCK - DAY", { id: "b1" })] });
    // The application's whole record wins: its script has no "Rain." since this stand-in app ignores remote scripts.
    await vi.waitFor(() => expect(scriptText(mac.replica)).toEqual(["EXT. DOCK - DAY"]));
    await engine.stop();
    expect(engine.running).toBe(false);
    expect(engine.conns.size).toBe(0);
  });

  it("reads past what a hostile co-writer puts in the script and keeps its connection", async () => {
    const w = world();
    const a = app();
    const engine = new ProjectSync("doc1", a.hooks, w.env);
    await engine.start();
    const mac = w.connect(await engine.pair("Sam", "writer", "Night Ferry"), ["script:main"]);
    await vi.waitFor(() => expect(scriptText(mac.replica)).toEqual(["INT. BOAT - NIGHT"]));
    const shared = mac.replica.docs.get("script:main")!;
    shared.transact(() => {
      blockMaps(shared).set("x", 5);
      blockOrderMap(shared).set("x", null);
      shared.getMap("comments").set("n1", JSON.stringify({ id: "n1", blockId: 7, at: { toString: 1 } }));
    });
    await vi.waitFor(() => expect(a.remote.script).toHaveLength(1));
    expect(a.remote.script[0][0].blocks.map((b) => b.text)).toEqual(["INT. BOAT - NIGHT"]);
    expect(a.remote.script[0][0].comments).toBeUndefined();
    // The session goes on: the next real edit arrives.
    writeScriptDoc(shared, { ...readScriptDoc(shared), blocks: [...readScriptDoc(shared).blocks, makeBlock("action", "Rain.", { id: "b2" })] }, null);
    await vi.waitFor(() => expect(a.remote.script.at(-1)?.[0].blocks.map((b) => b.text)).toEqual(["INT. BOAT - NIGHT", "Rain."]));
    expect(mac.session.isClosed).toBe(false);
    await engine.stop();
  });

  it("closes a removed device's connection at once, and it cannot authenticate again", async () => {
    const w = world();
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    await engine.start();
    const code = await engine.pair("Tab", "crew", "P");
    const first = w.connect(code);
    await vi.waitFor(() => expect(engine.devices[0]?.connected).toBe(true));
    await engine.remove(code.deviceId);
    expect(w.closed).toContain(first.conn);
    expect(engine.devices).toEqual([]);
    expect(memorySecrets.get("rekey-pending:doc1")).toBe("1");
    const again = w.connect(code);
    await vi.waitFor(() => expect(again.session.isClosed).toBe(true));
    const conn = [...engine.conns.values()].at(-1);
    expect(conn?.role ?? null).toBeNull();
  });
});

/** The host's hub slot as lan_start and lan_stop keep it: a start takes the slot and serves only if no
 * stop took the slot meanwhile. While `held`, a start waits for `open()`; with `late` the host begins
 * it only then, after a stop sent meanwhile has already arrived. */
function heldHost(late: boolean) {
  const log: string[] = [];
  let slot = 0;
  let starts = 0;
  const host = { log, serving: false, held: true, open: () => {} };
  const lanStart = (port: number) =>
    new Promise<number>((resolve, reject) => {
      log.push("lan_start");
      const begin = () => (slot = ++starts);
      const finish = (mine: number) => {
        if (slot !== mine) return reject(new Error("On-set sync was stopped before it could start"));
        host.serving = true;
        resolve(port);
      };
      if (!host.held) return finish(begin());
      const mine = late ? 0 : begin();
      host.open = () => finish(late ? begin() : mine);
    });
  const lanStop = async () => {
    log.push("lan_stop");
    slot = 0;
    host.serving = false;
    return null;
  };
  return { host, lanStart, lanStop };
}

describe("a stop while the hub starts", () => {
  it.each([
    ["before the host is asked", "early", [] as string[]],
    ["while the host starts", "host", ["lan_start", "lan_stop"]],
    ["that reaches the host before the start does", "late", ["lan_start", "lan_stop", "lan_stop"]],
  ] as const)("%s: nothing is left serving, nothing ever shows live, and the next start serves", async (_name, when, told) => {
    const w = world();
    const { host, lanStart, lanStop } = heldHost(when === "late");
    const shown: boolean[] = [];
    const a = app();
    const engine: ProjectSync = new ProjectSync("doc1", { ...a.hooks, onChange: () => shown.push(engine.running) }, { ...w.env, lanStart, lanStop });
    const starting = engine.start();
    if (when !== "early") await vi.waitFor(() => expect(host.log).toEqual(["lan_start"]));
    const stopping = engine.stop();
    expect(engine.running).toBe(false);
    // The host hears of the stop while its start is still held open.
    if (when !== "early") await vi.waitFor(() => expect(host.log).toEqual(["lan_start", "lan_stop"]));
    host.open();
    await expect(starting).resolves.toBeUndefined();
    await stopping;
    expect(host.log).toEqual(told);
    expect(host.serving).toBe(false);
    expect(engine.running).toBe(false);
    expect(shown).not.toContain(true);

    host.held = false;
    await engine.start();
    expect(engine.running).toBe(true);
    expect(host.serving).toBe(true);
    expect(host.log).toEqual([...told, "lan_start"]);
    // A device can pair and connect to the new hub.
    const phone = w.connect(await engine.pair("", "crew", "Night Ferry"));
    await vi.waitFor(() => expect(engine.devices[0]?.connected).toBe(true));
    expect(phone.session.isClosed).toBe(false);
    await engine.stop();
    expect(host.serving).toBe(false);
  });

  it("a start asked for while a stop is still telling the host waits for it, and serves", async () => {
    const w = world();
    const { host, lanStart, lanStop } = heldHost(true);
    const engine = new ProjectSync("doc1", app().hooks, { ...w.env, lanStart, lanStop });
    const first = engine.start();
    await vi.waitFor(() => expect(host.log).toEqual(["lan_start"]));
    const stopping = engine.stop();
    const again = engine.start();
    host.held = false;
    host.open();
    await Promise.all([first, stopping, again]);
    // The late stop of the first start came before the second start, never after it.
    expect(host.log).toEqual(["lan_start", "lan_stop", "lan_stop", "lan_start"]);
    expect(host.serving).toBe(true);
    expect(engine.running).toBe(true);
  });

  it("a start that fails on its own still says why", async () => {
    const w = world();
    const engine = new ProjectSync("doc1", app().hooks, { ...w.env, lanStart: () => Promise.reject(new Error("Could not open the network port")) });
    await expect(engine.start()).rejects.toThrow("Could not open the network port");
    expect(engine.running).toBe(false);
    await expect(new ProjectSync("doc2", app().hooks, w.env).start()).resolves.toBeUndefined();
  });
});

it("says once when an update is too large to share live", async () => {
  const w = world();
  const a = app();
  const engine = new ProjectSync("doc1", a.hooks, w.env);
  await engine.ensureDocs();
  const picture = "x".repeat(8_400_000);
  engine.pushProduction({ ...a.state.production, media: [{ id: "m1", data: picture }] });
  engine.pushProduction({ ...a.state.production, media: [{ id: "m1", data: picture + "y" }] });
  expect(a.remote.notices).toEqual(["Part of this project is too large to share live; large pictures are the usual cause."]);
});

describe("pairing codes", () => {
  it.each<[string, string, string, string]>([
    ["", "Night Ferry", "Phone", "Night Ferry"],
    ["  Tab  ", "x".repeat(121), "Tab", "x".repeat(120)],
    ["Tab", "", "Tab", "Untitled"],
  ])("name %j and project %j", async (name, project, expectedName, expectedProject) => {
    const w = world();
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    const code = await engine.pair(name, "crew", project, { cloud: true });
    expect(code.projectName).toBe(expectedProject);
    expect(engine.registry.devices.get(code.deviceId)?.name).toBe(expectedName);
    // Hub off and cloud off: no address and no relay.
    expect(code).not.toHaveProperty("host");
    expect(code).not.toHaveProperty("relay");
    expect(JSON.parse(memorySecrets.get("devices:doc1")!)).toHaveLength(1);
  });

  it("leaves the oldest removed devices out when the list outgrows the keychain", async () => {
    const engine = new ProjectSync("doc1", app().hooks, world().env);
    await engine.loadSecrets();
    for (let i = 0; i < 500; i++) {
      engine.registry.devices.set(`d${i}`, { deviceId: `d${i}`, name: "Old phone", role: "crew", secret: "A".repeat(43), pairedAt: new Date(1e12 + i * 1000).toISOString(), revoked: true });
    }
    const live = await engine.pair("Live", "crew", "P");
    await engine.saveDevices();
    const saved = JSON.parse(memorySecrets.get("devices:doc1")!) as { deviceId: string }[];
    expect(memorySecrets.get("devices:doc1")!.length).toBeLessThanOrEqual(secretLimit);
    expect(saved.map((d) => d.deviceId)).toContain(live.deviceId);
    expect(saved.map((d) => d.deviceId)).toContain("d499");
    expect(saved.map((d) => d.deviceId)).not.toContain("d0");
    expect(engine.registry.devices.has("d0")).toBe(false);
  });
});

describe("devices changed while the cloud starts", () => {
  /** The keychain, with the next read of `name` held until `release`; it answers what was stored when it was asked. */
  function holdNextRead(name: string) {
    let release!: () => void;
    const released = new Promise<void>((r) => (release = r));
    let asked = false;
    installSecretStore({
      get: async (key) => {
        const value = memorySecrets.get(key) ?? null;
        if (key === name && !asked) {
          asked = true;
          await released;
        }
        return value;
      },
      set: async (key, value) => void memorySecrets.set(key, value),
      delete: async (key) => void memorySecrets.delete(key),
    });
    return { asked: () => asked, release };
  }
  afterEach(() => installSecretStore(null));

  it.each([
    ["a pairing keeps its new device", "pair"],
    ["a removal keeps the device removed", "remove"],
  ] as const)("%s", async (_, change) => {
    const w = world();
    await signIn(w.cloud);
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    // The documents are open already (the hub runs), so the start is the only load of the keys.
    await engine.ensureDocs();
    const before = await engine.pair("Old tab", "crew", "P");
    const read = holdNextRead("devices:doc1");
    const starting = engine.startCloud(standInOrigin, "Dana");
    await vi.waitFor(() => expect(read.asked()).toBe(true));
    // The start has read the keys but not yet the devices when the change comes.
    const changing = change === "pair" ? engine.pair("New tab", "crew", "P") : engine.remove(before.deviceId);
    read.release();
    await Promise.all([starting, changing]);
    const stored = (JSON.parse(memorySecrets.get("devices:doc1")!) as { name: string; revoked?: boolean }[]).map((d) => [d.name, !!d.revoked]);
    const listed = engine.devices.map((d) => d.name);
    if (change === "pair") {
      expect(listed).toEqual(["Old tab", "New tab"]);
      expect(stored).toEqual([["Old tab", false], ["New tab", false]]);
    } else {
      expect(listed).toEqual([]);
      expect(stored).toEqual([["Old tab", true]]);
    }
    await engine.stopCloud();
  });
});

describe("keys", () => {
  it("keeps the stored epoch's secret after a key change that stopped half-way", async () => {
    const old = toBase64Url(new Uint8Array(32).fill(1));
    const fresh = toBase64Url(new Uint8Array(32).fill(2));
    memorySecrets.set("project-old-secrets:doc1", JSON.stringify({ 0: old, 1: fresh }));
    memorySecrets.set("project-secret:doc1", fresh);
    memorySecrets.set("project-epoch:doc1", "0");
    const engine = new ProjectSync("doc1", app().hooks, world().env);
    await engine.loadSecrets();
    expect(engine.epoch).toBe(0);
    expect(engine.secret).toEqual(fromBase64Url(old));
  });

  it("reads a damaged old-secrets entry as empty and fails on a damaged devices list", async () => {
    memorySecrets.set("project-old-secrets:doc1", "{");
    memorySecrets.set("project-epoch:doc1", "x");
    const engine = new ProjectSync("doc1", app().hooks, world().env);
    await engine.loadSecrets();
    expect([engine.epoch, engine.oldSecrets]).toEqual([0, {}]);
    memorySecrets.set("devices:doc1", "{not json");
    await expect(engine.loadSecrets()).rejects.toThrow();
  });
});

describe("the cloud side", () => {
  it("a new Mac takes the cloud's copy, attributed to the cloud; a Mac with an empty cloud uploads its own", async () => {
    const w = world();
    await signIn(w.cloud);
    const first = app();
    const a = new ProjectSync("doc1", first.hooks, w.env);
    await a.startCloud(standInOrigin, "Dana");
    expect(a.cloudStatus).toBe("live");
    await a.cloud!.flush();
    // An empty production writes nothing; the script and the budget's settings go up.
    expect(w.cloud.log.filter((c) => c.name === "sync:push").map((c) => c.args.doc)).toEqual(["script:main", "budget"]);
    expect(first.remote.script).toEqual([]);
    await a.stopCloud();
    expect(a.cloudStatus).toBe("off");

    // The same keys and registration on another Mac with a fresh replica.
    const second = app(makeDocument("feature", [makeBlock("action", "local only", { id: "q" })]));
    const b = new ProjectSync("doc1", second.hooks, w.env);
    await b.startCloud(standInOrigin, "Dana");
    expect(second.remote.script.at(-1)?.[1]).toBe("the cloud");
    expect(second.remote.script.at(-1)?.[0].blocks.map((x) => x.text)).toEqual(["INT. BOAT - NIGHT"]);
    expect(second.remote.production).toHaveLength(1);
    expect(second.remote.budget).toHaveLength(1);
    await b.stopCloud();
  });

  it("through the shipped client over loopback: a second Mac takes the first's script, and a later edit arrives live", async () => {
    const w = world();
    const wire = await serveStandInWire(w.cloud);
    const env: SyncEnv = { ...w.env, liveClient: () => liveConvexClient(wire.origin), oneShotClient: () => oneShotConvexClient(wire.origin) };
    try {
      await signIn(w.cloud);
      const first = app();
      const a = new ProjectSync("doc1", first.hooks, env);
      await a.startCloud(standInOrigin, "Dana");
      expect(a.cloudStatus).toBe("live");
      await a.cloud!.flush();
      const second = app(makeDocument("feature", [makeBlock("action", "local only", { id: "q" })]));
      const b = new ProjectSync("doc1", second.hooks, env);
      await b.startCloud(standInOrigin, "Dana");
      expect(second.remote.script.at(-1)?.[0].blocks.map((x) => x.text)).toEqual(["INT. BOAT - NIGHT"]);
      first.state.script = { ...first.state.script, blocks: [...first.state.script.blocks, makeBlock("action", "The engine coughs.", { id: "b2" })] };
      a.push(first.state.script);
      await a.cloud!.flush();
      await vi.waitFor(() => expect(second.remote.script.at(-1)?.[0].blocks.map((x) => x.text)).toEqual(["INT. BOAT - NIGHT", "The engine coughs."]));
      expect(wire.received.some((m) => m.type === "ModifyQuerySet")).toBe(true);
      await a.stopCloud();
      await b.stopCloud();
    } finally {
      await wire.close();
    }
  });

  it("pays a key change owed from a removal at the next start, and rolls a failed one back", async () => {
    const w = world();
    await signIn(w.cloud);
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    const code = await engine.pair("Tab", "crew", "P");
    await engine.remove(code.deviceId);
    expect(memorySecrets.get("rekey-pending:doc1")).toBe("1");
    await engine.startCloud(standInOrigin, "Dana");
    expect(engine.epoch).toBe(1);
    expect(memorySecrets.get("project-epoch:doc1")).toBe("1");
    expect(memorySecrets.has("rekey-pending:doc1")).toBe(false);
    const secret = memorySecrets.get("project-secret:doc1");
    w.cloud.errors.set("projects:rotate", "offline");
    await expect(engine.changeKeys()).rejects.toThrow("offline");
    expect([engine.epoch, memorySecrets.get("project-epoch:doc1"), memorySecrets.get("project-secret:doc1")]).toEqual([1, "1", secret]);
    await engine.stopCloud();
  });

  it("keeps why a start failed on an unreadable registration, and goes live once registered again", async () => {
    const w = world();
    await signIn(w.cloud);
    memorySecrets.set("cloud-device:doc1", "{");
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    await expect(engine.startCloud(standInOrigin, "Dana")).rejects.toThrow(unreadableCloudDevice);
    expect(engine.cloudStatus).toBe("offline");
    expect(engine.cloudFailure).toBeInstanceOf(CloudDeviceUnreadable);
    expect(await forgetUnreadableCloudDevice("doc1")).toBe(true);
    await engine.startCloud(standInOrigin, "Dana");
    expect([engine.cloudStatus, engine.cloudFailure]).toEqual(["live", null]);
    expect(w.cloud.projects.size).toBe(1);
    await engine.stopCloud();
  });

  it("revokes a device whose cloud registration failed, for pairing and for invites", async () => {
    const w = world();
    await signIn(w.cloud);
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    await engine.startCloud(standInOrigin, "Dana");
    w.cloud.errors.set("projects:addDevice", "refused");
    await expect(engine.pair("Tab", "crew", "P", { cloud: true })).rejects.toThrow("refused");
    w.cloud.errors.set("invites:create", "refused");
    await expect(
      engine.inviteByLink({ name: "Rae", role: "producer", projectName: "P", invitedBy: "Dana", convexUrl: standInOrigin, webUrl: standInOrigin }),
    ).rejects.toThrow("refused");
    const saved = JSON.parse(memorySecrets.get("devices:doc1")!) as { revoked?: boolean }[];
    expect(saved).toHaveLength(2);
    expect(saved.every((d) => d.revoked)).toBe(true);
    w.cloud.errors.clear();
    const invite = await engine.inviteByLink({ name: " ", role: "producer", projectName: "P", invitedBy: "Dana", convexUrl: standInOrigin, webUrl: `${standInOrigin}/` });
    expect(invite.url).toMatch(new RegExp(`^${standInOrigin}/i/[A-Za-z0-9_-]{22}#[A-Za-z0-9_-]{22}$`));
    // The refused invite went out as Rae; the blank name of the one that worked became "Guest".
    expect(w.cloud.log.filter((c) => c.name === "invites:create").map((c) => c.args.name)).toEqual(["Rae", "Guest"]);
    await engine.stopCloud();
  });

  it("gives up on a cloud that never answers a pairing, so later pairings are not held behind it", async () => {
    const w = world();
    await signIn(w.cloud);
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    await engine.startCloud(standInOrigin, "Dana");
    const call = w.cloud.call.bind(w.cloud);
    let asked = false;
    w.cloud.call = (name, args) => (name === "projects:addDevice" ? ((asked = true), new Promise<never>(() => {})) : call(name, args));
    // The pairing's 15 s pass on the test's clock once the cloud has been asked.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      const pairing = engine.pair("Tab", "crew", "P", { cloud: true });
      pairing.catch(() => {});
      await realUntil(() => asked);
      await vi.advanceTimersByTimeAsync(15_001);
      await expect(pairing).rejects.toThrow("The cloud didn't answer.");
    } finally {
      vi.useRealTimers();
    }
    const code = await engine.pair("Phone", "crew", "P");
    expect(engine.devices.some((d) => d.deviceId === code.deviceId)).toBe(true);
    await engine.stopCloud();
  });

  it("revokes again at start a removed device the cloud still lists", async () => {
    const w = world();
    await signIn(w.cloud);
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    await engine.startCloud(standInOrigin, "Dana");
    const code = await engine.pair("Tab", "crew", "P", { cloud: true });
    await engine.stopCloud();
    w.cloud.errors.set("projects:revoke", "offline");
    await engine.remove(code.deviceId);
    w.cloud.errors.clear();
    await engine.startCloud(standInOrigin, "Dana");
    const revokes = w.cloud.log.filter((c) => c.name === "projects:revoke");
    expect(revokes.map((c) => c.args.deviceId)).toEqual([code.deviceId, code.deviceId]);
    const members = [...w.cloud.projects.values()][0].devices.get(code.deviceId);
    expect(members?.revoked).toBe(true);
    await engine.stopCloud();
  });

  it("sends a caret moved ten times within 250 ms once, with the last position", async () => {
    const w = world();
    await signIn(w.cloud);
    const engine = new ProjectSync("doc1", app().hooks, w.env);
    await engine.startCloud(standInOrigin, "Dana");
    const before = w.cloud.log.filter((c) => c.name === "presence:set").length;
    const sent = vi.spyOn(engine.cloud!, "setPresence");
    for (let i = 0; i < 10; i++) engine.setCaret("Dana", { blockId: "b1", offset: i });
    // the window closes once its one send has gone; the cloud then logs it
    await vi.waitFor(() => expect([engine.caretTimer, sent.mock.calls.length]).toEqual([null, 1]));
    await vi.waitFor(() => expect(w.cloud.log.filter((c) => c.name === "presence:set").length).toBeGreaterThan(before));
    const sets = w.cloud.log.filter((c) => c.name === "presence:set").slice(before);
    expect(sets).toHaveLength(1);
    expect(sent.mock.calls).toEqual([
      [{ user: "Dana", color: presenceColor("desktop"), doc: "script:main", blockId: "b1", offset: 9 }, "script:main"],
    ]);
    await engine.stopCloud();
  });

  it.each([
    ["registration", "projects:create"],
    ["first catch-up", "sync:pull"],
  ])("a stop during the start's %s ends the start: off, with no cloud side", async (_step, slow) => {
    const w = world();
    await signIn(w.cloud);
    if (slow === "sync:pull") {
      // A cloud copy to catch up on, from another Mac.
      const other = new ProjectSync("doc1", app().hooks, w.env);
      await other.startCloud(standInOrigin, "Dana");
      await other.cloud!.flush();
      await other.stopCloud();
    }
    // The slow step answers only once the stop has ended.
    let answer = () => {};
    w.cloud.holds.set(slow, new Promise<void>((r) => (answer = r)));
    const a = app();
    const engine = new ProjectSync(slow === "sync:pull" ? "doc1" : "doc2", a.hooks, w.env);
    const started = engine.startCloud(standInOrigin, "Dana");
    await vi.waitFor(() => expect(w.cloud.waiting).toContain(slow));
    await engine.stopCloud();
    answer();
    await started;
    const calls = w.cloud.log.length;
    await new Promise((r) => setTimeout(r, 700));
    expect([engine.cloudStatus, engine.cloud, engine.cloudMe, engine.convex]).toEqual(["off", null, null, null]);
    // The ended start makes no further cloud calls: no watches, no presence, no pushes.
    expect(w.cloud.log.slice(calls).map((c) => c.name)).toEqual([]);
    // And the next start runs as usual.
    w.cloud.holds.clear();
    await engine.startCloud(standInOrigin, "Dana");
    expect(engine.cloudStatus).toBe("live");
    await engine.stopCloud();
  });

  it("lets a first catch-up that is still bringing pages run past 15 s", async () => {
    const w = world();
    await signIn(w.cloud);
    const first = new ProjectSync("doc1", app().hooks, w.env);
    await first.startCloud(standInOrigin, "Dana");
    await first.cloud!.flush();
    await first.stopCloud();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      // Each page takes 6 s: the three documents' catch-up takes 18 s, every page an answer.
      w.cloud.delays.set("sync:pull", 6_000);
      const second = app(makeDocument("feature", [makeBlock("action", "local only", { id: "q" })]));
      const engine = new ProjectSync("doc1", second.hooks, w.env);
      let outcome: unknown = "running";
      const started = engine.startCloud(standInOrigin, "Dana").then(
        () => (outcome = "done"),
        (error: unknown) => (outcome = error),
      );
      // Fake time moves only while a page is on its way: the real work between answers (opening
      // sealed entries) takes none of it, however long a busy machine takes for it.
      while (outcome === "running") {
        await realUntil(() => outcome !== "running" || w.cloud.waiting.includes("sync:pull"));
        if (outcome === "running") await vi.advanceTimersByTimeAsync(200);
      }
      await started;
      expect(outcome).toBe("done");
      expect(engine.cloudStatus).toBe("live");
      expect(second.remote.script.at(-1)?.[0].blocks.map((x) => x.text)).toEqual(["INT. BOAT - NIGHT"]);
      // A cloud that falls silent for 15 s still ends a start.
      await engine.stopCloud();
      w.cloud.delays.set("projects:members", 16_000);
      const silent = engine.startCloud(standInOrigin, "Dana");
      silent.catch(() => {});
      await realUntil(() => w.cloud.waiting.includes("projects:members"));
      await vi.advanceTimersByTimeAsync(15_001);
      await expect(silent).rejects.toThrow(cloudTimedOut);
      expect([engine.cloudStatus, engine.cloud]).toEqual(["offline", null]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("gives up after 15 s with the cloud's sentence and shows offline", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      const w = world();
      const session = { token: "s_1", expiresAt: Date.now() + 1e9, email: "d@x.io", name: "Dana" };
      w.cloud.sessions.set("s_1", { email: "d@x.io", expiresAt: session.expiresAt });
      await saveAccountSession(standInOrigin, session);
      w.cloud.delays.set("projects:create", 16_000);
      const engine = new ProjectSync("doc1", app().hooks, w.env);
      const started = engine.startCloud(standInOrigin, "Dana");
      started.catch(() => {});
      await realUntil(() => w.cloud.waiting.includes("projects:create"));
      await vi.advanceTimersByTimeAsync(15_001);
      await expect(started).rejects.toThrow(cloudTimedOut);
      expect(engine.cloudStatus).toBe("offline");
      expect(engine.cloud).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});
