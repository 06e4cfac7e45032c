import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { deniedRead, deniedWrite, type WireMessage } from "./messages";
import { hostPeerId, Replica, type Peer } from "./replica";
import type { Role } from "./roles";
import { SyncStore } from "./syncStore";
import { MemoryUpdateLog } from "./updateLog";

function peer(id: string, role: Role): Peer & { inbox: WireMessage[] } {
  const inbox: WireMessage[] = [];
  return { id, role, inbox, send: (m) => inbox.push(m) };
}

function updateOf(edit: (doc: Y.Doc) => void): Uint8Array {
  const doc = new Y.Doc();
  edit(doc);
  return Y.encodeStateAsUpdate(doc);
}

const typed = (text: string) => updateOf((d) => d.getText("t").insert(0, text));
const hub = (role: Role = "owner") => new Replica({ deviceId: "mac", projectId: "p", role });

describe("Replica rights", () => {
  // role × document × message: denied with its sentence, applied, or ignored.
  it.each<[Role, string, "sync1" | "update" | "sync2", "applied" | "served" | typeof deniedRead | typeof deniedWrite]>([
    ["crew", "script:main", "sync1", deniedRead],
    ["crew", "production", "sync1", "served"],
    ["crew", "production", "update", deniedWrite],
    ["read_only", "script:main", "update", deniedWrite],
    ["read_only", "budget", "sync1", deniedRead],
    ["writer", "script:main", "update", "applied"],
    ["writer", "production", "sync2", deniedWrite],
    ["writer", "budget", "sync1", deniedRead],
    ["producer", "script:main", "update", deniedWrite],
    ["producer", "budget", "sync2", "applied"],
    ["assistant_director", "budget", "update", deniedWrite],
    ["assistant_director", "production", "update", "applied"],
  ])("%s sends %s a %s: %s", async (role, doc, t, outcome) => {
    const replica = hub();
    const p = peer("phone", role);
    replica.connect(p);
    p.inbox.length = 0;
    const message = t === "sync1" ? { t, doc, stateVector: Y.encodeStateVector(new Y.Doc()) } : { t, doc, update: typed("hi") };
    await replica.receive("phone", message);
    const text = replica.docs.get(doc)?.getText("t").toString() ?? "";
    if (outcome === "applied") {
      expect(text).toBe("hi");
      expect(p.inbox).toEqual([]);
    } else if (outcome === "served") {
      expect(p.inbox.map((m) => m.t)).toEqual(["sync2"]);
    } else {
      expect(p.inbox).toEqual([{ t: "denied", doc, reason: outcome }]);
      expect(text).toBe("");
    }
  });

  it("ignores an update for a document its own role may not read, without a word", async () => {
    const crewReplica = new Replica({ deviceId: "phone", projectId: "p", role: "crew" });
    const p = peer(hostPeerId, "owner");
    crewReplica.connect(p);
    p.inbox.length = 0;
    await crewReplica.receive(hostPeerId, { t: "update", doc: "script:main", update: typed("x") });
    expect(p.inbox).toEqual([]);
    expect(crewReplica.docs.has("script:main")).toBe(false);
  });

  it("drops messages for names it does not serve, and from unknown peers, unanswered", async () => {
    const replica = hub();
    const p = peer("phone", "writer");
    replica.connect(p);
    p.inbox.length = 0;
    await replica.receive("phone", { t: "update", doc: "script:x1", update: typed("x") });
    await replica.receive("phone", { t: "sync1", doc: "notes", stateVector: new Uint8Array([0]) });
    await replica.receive("phone", { t: "hello", deviceId: "phone", deviceName: "P", projectId: "p", role: "owner", docs: ["script:x2"] });
    await replica.receive("stranger", { t: "update", doc: "script:main", update: typed("x") });
    expect(p.inbox).toEqual([]);
    expect([...replica.docs.keys()]).toEqual([]);
    await expect(replica.open("script:x1")).rejects.toThrow("Unknown document name");
    await expect(replica.open("scripts")).rejects.toThrow("Unknown document name");
  });

  it("takes a peer's role from connect, never from its hello", async () => {
    const replica = hub();
    const p = peer("phone", "crew");
    replica.connect(p);
    await replica.receive("phone", { t: "hello", deviceId: "phone", deviceName: "P", projectId: "p", role: "owner", docs: [] });
    p.inbox.length = 0;
    await replica.receive("phone", { t: "update", doc: "production", update: typed("x") });
    expect(p.inbox).toEqual([{ t: "denied", doc: "production", reason: deniedWrite }]);
  });

  it("rejects bytes that yjs cannot read, so the transport can close", async () => {
    const replica = hub();
    replica.connect(peer("phone", "writer"));
    await expect(replica.receive("phone", { t: "update", doc: "script:main", update: Uint8Array.of(1, 2, 3) })).rejects.toThrow();
  });
});

describe("Replica sync", () => {
  it("connect says hello, asks for each readable open document and passes presence on", async () => {
    const replica = hub();
    await replica.open("budget");
    await replica.open("script:main");
    replica.setPresence({ user: "Ann", color: "red", doc: "script:main" });
    replica.presence.set("tablet", { user: "Tab", color: "blue" });
    replica.presence.set("crewphone", { user: "C", color: "blue" });
    const p = peer("crewphone", "writer");
    replica.connect(p);
    expect(p.inbox.map((m) => m.t)).toEqual(["hello", "sync1", "presence", "presence"]);
    expect(p.inbox[0]).toMatchObject({ deviceId: "mac", deviceName: "mac", projectId: "p", role: "owner", docs: ["script:main"] });
    expect(p.inbox[3]).toMatchObject({ deviceId: "tablet" });
  });

  it("forwards an update from one peer to every other reader, not back, and stores it", async () => {
    const log = new MemoryUpdateLog();
    const replica = new Replica({ deviceId: "mac", projectId: "p", role: "owner", store: log });
    const a = peer("a", "writer");
    const b = peer("b", "read_only");
    const c = peer("c", "crew");
    for (const p of [a, b, c]) replica.connect(p);
    for (const p of [a, b, c]) p.inbox.length = 0;
    await replica.receive("a", { t: "update", doc: "script:main", update: typed("hi") });
    expect(a.inbox).toEqual([]);
    expect(b.inbox.map((m) => m.t)).toEqual(["update"]);
    expect(c.inbox).toEqual([]);
    expect(log.log.get("script:main")).toHaveLength(1);
  });

  it("answers sync1 with what the peer lacks, and a hello's documents with sync1", async () => {
    const replica = hub();
    const doc = await replica.open("script:main");
    doc.getText("t").insert(0, "abc");
    const p = peer("a", "writer");
    replica.connect(p);
    p.inbox.length = 0;
    await replica.receive("a", { t: "sync1", doc: "script:main", stateVector: Y.encodeStateVector(new Y.Doc()) });
    const mirror = new Y.Doc();
    Y.applyUpdate(mirror, (p.inbox[0] as { update: Uint8Array }).update);
    expect(mirror.getText("t").toString()).toBe("abc");
    p.inbox.length = 0;
    await replica.receive("a", { t: "hello", deviceId: "a", deviceName: "A", projectId: "p", role: "writer", docs: ["script:main", "budget"] });
    expect(p.inbox.map((m) => m.t === "sync1" && m.doc)).toEqual(["budget"]);
  });

  it("loads a document once for concurrent opens, and retries after a failed load", async () => {
    let loads = 0;
    let fail = true;
    const store = {
      append: () => Promise.resolve(),
      load: async () => {
        loads++;
        await Promise.resolve();
        if (fail) throw new Error("disk");
        return [];
      },
    };
    const replica = new Replica({ deviceId: "mac", projectId: "p", role: "owner", store });
    await expect(Promise.all([replica.open("budget"), replica.open("budget")])).rejects.toThrow("disk");
    expect(loads).toBe(1);
    fail = false;
    const [x, y] = await Promise.all([replica.open("budget"), replica.open("budget")]);
    expect(x).toBe(y);
    expect(loads).toBe(2);
  });

  it("neither stores again nor sends the updates it loaded", async () => {
    const log = new MemoryUpdateLog();
    await log.append("budget", typed("a"));
    const replica = new Replica({ deviceId: "mac", projectId: "p", role: "owner", store: log });
    const p = peer("a", "producer");
    replica.connect(p);
    p.inbox.length = 0;
    const doc = await replica.open("budget");
    expect(doc.getText("t").toString()).toBe("a");
    expect(log.log.get("budget")).toHaveLength(1);
    expect(p.inbox).toEqual([]);
  });
});

describe("Replica presence and peers", () => {
  it("files a phone's presence under its own id, and keeps the id the hub relays", async () => {
    const replica = hub();
    const phone = peer("phone", "crew");
    replica.connect(phone);
    await replica.receive("phone", { t: "presence", deviceId: "tablet", state: { user: "P", color: "red" } });
    expect([...replica.presence.keys()]).toEqual(["phone"]);

    const device = new Replica({ deviceId: "tablet", projectId: "p", role: "crew" });
    device.connect(peer(hostPeerId, "owner"));
    await device.receive(hostPeerId, { t: "presence", deviceId: "phone", state: { user: "P", color: "red", doc: "script:main" } });
    await device.receive(hostPeerId, { t: "presence", deviceId: "tablet", state: { user: "Me", color: "red" } });
    expect([...device.presence.keys()]).toEqual(["phone"]);
  });

  it("ignores presence in a document the sender may not read, and uses nameOf", async () => {
    const replica = hub();
    replica.nameOf = (id) => (id === "phone" ? "Sam's phone" : undefined);
    replica.connect(peer("phone", "crew"));
    await replica.receive("phone", { t: "presence", deviceId: "phone", state: { user: "x", color: "red", doc: "script:main" } });
    expect(replica.presence.size).toBe(0);
    await replica.receive("phone", { t: "presence", deviceId: "phone", state: { user: "x", color: "red" } });
    expect(replica.presence.get("phone")?.user).toBe("Sam's phone");
  });

  it("drops every presence when the hub goes, and tells the others", async () => {
    const device = new Replica({ deviceId: "tablet", projectId: "p", role: "producer" });
    const other = peer("cloud", "producer");
    device.connect(peer(hostPeerId, "owner"));
    device.connect(other);
    await device.receive(hostPeerId, { t: "presence", deviceId: "a", state: { user: "A", color: "red" } });
    await device.receive(hostPeerId, { t: "presence", deviceId: "b", state: { user: "B", color: "red" } });
    let emitted = 0;
    device.onPresence(() => emitted++);
    other.inbox.length = 0;
    device.disconnect(hostPeerId);
    expect(device.presence.size).toBe(0);
    expect(other.inbox).toEqual([
      { t: "presence", deviceId: "a", state: null },
      { t: "presence", deviceId: "b", state: null },
    ]);
    expect(emitted).toBe(1);
  });

  it("keeps syncing a device whose new connection came before its old close", async () => {
    const replica = hub();
    const old = peer("phone", "writer");
    const fresh = peer("phone", "writer");
    replica.connect(old);
    replica.connect(fresh);
    expect(replica.peers.size).toBe(1);
    replica.disconnect("phone", old);
    expect(replica.peers.get("phone")).toBe(fresh);
    await replica.receive("phone", { t: "update", doc: "script:main", update: typed("still here") });
    expect(replica.docs.get("script:main")!.getText("t").toString()).toBe("still here");
    replica.disconnect("phone", fresh);
    expect(replica.peers.size).toBe(0);
    // Without the closing peer, whichever peer holds the id goes.
    replica.connect(old);
    replica.disconnect("phone");
    expect(replica.peers.size).toBe(0);
  });
});

describe("SyncStore", () => {
  it("merges three rows into one, answers the same document, and keeps meta per project", async () => {
    const factory = new IDBFactory();
    const store = new SyncStore("p1", factory);
    const doc = new Y.Doc();
    const appended: Promise<unknown>[] = [];
    doc.on("update", (u: Uint8Array) => void appended.push(store.append("script:main", u)));
    for (const word of ["one ", "two ", "three"]) doc.getText("t").insert(doc.getText("t").length, word);
    await Promise.all(appended);
    await store.append("budget", typed("other doc"));
    const merged = await store.load("script:main");
    expect(merged).toHaveLength(1);
    const again = await store.load("script:main");
    expect(again).toHaveLength(1);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, again[0]);
    expect(copy.getText("t").toString()).toBe("one two three");
    expect(await new SyncStore("p2", factory).load("script:main")).toEqual([]);
    expect(await store.load("budget")).toHaveLength(1);
    await store.setMeta("cloud-cursors:x", { at: 3 });
    expect(await store.getMeta("cloud-cursors:x")).toEqual({ at: 3 });
    expect(await new SyncStore("p2", factory).getMeta("cloud-cursors:x")).toBeUndefined();
  });

  it("sees in a load the appends still on their way, and settles each append", async () => {
    const store = new SyncStore("p1", new IDBFactory());
    const author = new Y.Doc();
    const appends: Promise<void>[] = [];
    author.on("update", (u: Uint8Array) => appends.push(store.append("budget", u)));
    for (let i = 0; i < 50; i++) author.getText("t").insert(i, "x");
    const loaded = await store.load("budget");
    await Promise.all(appends);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, loaded[0]);
    expect(copy.getText("t").length).toBe(50);
  });

  it("rejects a load over a damaged row and leaves every row as it was", async () => {
    const factory = new IDBFactory();
    const store = new SyncStore("p1", factory);
    await store.append("budget", typed("a"));
    await store.append("budget", Uint8Array.of(9, 9, 9));
    await expect(store.load("budget")).rejects.toThrow("A stored update of this document is damaged");
    await expect(store.load("budget")).rejects.toThrow();
    const replica = new Replica({ deviceId: "mac", projectId: "p1", role: "owner", store });
    await expect(replica.open("budget")).rejects.toThrow();
    expect(replica.opening.size).toBe(0);
  });
});
