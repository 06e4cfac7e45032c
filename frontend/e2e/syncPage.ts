// The sync layer's page script for browser and real-app runs: the calls a test makes on the page's
// real IndexedDB, WebCrypto and, inside the app, the host's keychain.
import * as Y from "yjs";
import { bytesToBase64 } from "../app/base64";
import { FrameCipher, decodeFrame, encodeFrame, lanBaseLabel, lanSessionKey } from "../collab/lanFrames";
import { HostHandshake } from "../collab/lanSession";
import { deviceMac, fromBase64Url, newProjectSecret, openBox, sealBox, toBase64Url } from "../sync/boxes";
import { DeviceRegistry } from "../sync/devices";
import { Replica } from "../sync/replica";
import { readScriptDoc, writeScriptDoc } from "../sync/scriptDoc";
import { SyncStore } from "../sync/syncStore";
import type { ScriptDocument } from "../model";
import { clearAccountSession, loadAccountSession, saveAccountSession } from "../sync/account";
import { deleteSecret, installSecretStore, readSecret, writeSecret } from "../sync/secrets";

function rawDb(): Promise<IDBDatabase> {
  return new Promise((ok, fail) => {
    const request = indexedDB.open("quillary-sync", 1);
    request.onsuccess = () => ok(request.result);
    request.onerror = () => fail(request.error);
  });
}

async function rows(projectId: string, name: string): Promise<Uint8Array[]> {
  const db = await rawDb();
  const request = db.transaction("updates").objectStore("updates").index("doc").getAll(`${projectId}/${name}`);
  const result = await new Promise<{ update: Uint8Array }[]>((ok, fail) => {
    request.onsuccess = () => ok(request.result);
    request.onerror = () => fail(request.error);
  });
  db.close();
  return result.map((r) => r.update);
}

async function deleteRows(projectId: string, name: string, keep: (update: Uint8Array) => boolean): Promise<void> {
  const db = await rawDb();
  const tx = db.transaction("updates", "readwrite");
  const store = tx.objectStore("updates");
  const cursor = store.index("doc").openCursor(`${projectId}/${name}`);
  cursor.onsuccess = () => {
    const c = cursor.result;
    if (!c) return;
    if (!keep((c.value as { update: Uint8Array }).update)) c.delete();
    c.continue();
  };
  await new Promise((ok) => (tx.oncomplete = ok));
  db.close();
}

/** A hub serving a script, and a paired read-only device that floods it with requests for all of it. */
interface Flood {
  sealedBytes: number;
  sealedFrames: number;
  delivered: number;
  done: boolean;
  startedAt: number;
  endedAt: number;
}
let flooding: Flood | null = null;
let startFlooding = (): void => {};

async function floodHub(script: ScriptDocument, frames: number, perTenMs: number): Promise<void> {
  const projectId = "flood";
  const hub = new Replica({ deviceId: "desktop", projectId, role: "owner" });
  writeScriptDoc(await hub.open("script:main"), script, "me");
  const registry = new DeviceRegistry();
  const pairing = await registry.pair({ role: "read_only", name: "Phone", projectId, projectName: "Show", projectSecret: newProjectSecret() });
  const flood: Flood = { sealedBytes: 0, sealedFrames: 0, delivered: 0, done: false, startedAt: 0, endedAt: 0 };
  const outgoing: Uint8Array[] = [];
  // As the app's hub: each frame crosses the bridge as base64, and the host takes it later.
  const connection = HostHandshake({
    connectionId: 1,
    socket: {
      send: (bytes) => {
        outgoing.push(bytes);
        flood.sealedBytes += bytes.length;
        flood.sealedFrames++;
        const text = bytesToBase64(bytes);
        return new Promise((ok) => setTimeout(() => ok(text.length), 0));
      },
      close: () => {},
    },
    replica: hub,
    registry,
  });
  const challenge = decodeFrame(outgoing[0]);
  if (challenge?.t !== "challenge") throw new Error("no challenge");
  const mac = await deviceMac(pairing.deviceSecret, challenge.nonce);
  const cipher = new FrameCipher(await lanSessionKey(pairing.deviceSecret, challenge.nonce), lanBaseLabel(projectId, pairing.deviceId), "to-hub");
  connection.receive(encodeFrame({ t: "auth", deviceId: pairing.deviceId, mac }));
  while (connection.role === null) await new Promise((r) => setTimeout(r, 1));
  // What the hub sends while connecting is not the flood's.
  await new Promise((r) => setTimeout(r, 50));
  Object.assign(flood, { sealedBytes: 0, sealedFrames: 0 });
  const request = encodeFrame({ t: "sync1", doc: "script:main", stateVector: Y.encodeStateVector(new Y.Doc()) });
  flooding = flood;
  const sealed: Uint8Array[] = [];
  for (let i = 0; i < frames; i++) sealed.push(await cipher.seal(decodeFrame(request)!));
  sealed.push(await cipher.seal({ t: "presence", deviceId: "x", state: { user: "Phone", color: "#f00" } }));
  startFlooding = () => void (async () => {
    flood.startedAt = performance.now();
    // At the relay's rate: a few frames every 10 ms.
    for (let i = 0; i < sealed.length; i += perTenMs) {
      for (const frame of sealed.slice(i, i + perTenMs)) connection.receive(frame);
      flood.delivered = Math.min(frames, i + perTenMs);
      if (i + perTenMs < sealed.length) await new Promise((r) => setTimeout(r, 10));
    }
    while (!hub.presence.size) await new Promise((r) => setTimeout(r, 1));
    // The hub is done once its answers have left and no other follows.
    const peer = hub.peers.get(pairing.deviceId)!;
    for (let seen = -1; seen !== flood.sealedFrames; ) {
      seen = flood.sealedFrames;
      await peer.flushed?.();
      await new Promise((r) => setTimeout(r, 20));
    }
    flood.endedAt = performance.now();
    flood.done = true;
  })();
}

type Bridge = { invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> };

const syncPage = {
  /** Puts the host's keychain commands behind the secrets facade, as the app does at start-up. */
  useHostKeychain(): void {
    const bridge = (window as unknown as { __framewickBridge: Bridge }).__framewickBridge;
    installSecretStore({
      get: (key) => bridge.invoke("secret_get", { key }) as Promise<string | null>,
      set: (key, value) => bridge.invoke("secret_set", { key, value }),
      delete: (key) => bridge.invoke("secret_delete", { key }),
    });
  },
  readSecret,
  writeSecret,
  deleteSecret,
  saveAccountSession,
  loadAccountSession,
  clearAccountSession,
  /** Types words into a script document kept in the store, one update per word. */
  async typeWords(projectId: string, words: string[]): Promise<number> {
    const replica = new Replica({ deviceId: "page", projectId, role: "owner", store: new SyncStore(projectId) });
    const doc = await replica.open("script:main");
    for (const word of words) doc.getText("t").insert(doc.getText("t").length, word);
    // Appends are not awaited by the replica; give them their transactions.
    while ((await rows(projectId, "script:main")).length < words.length) await new Promise((r) => setTimeout(r, 5));
    return (await rows(projectId, "script:main")).length;
  },
  rowCount: async (projectId: string) => (await rows(projectId, "script:main")).length,
  async openText(projectId: string): Promise<string> {
    const replica = new Replica({ deviceId: "page", projectId, role: "owner", store: new SyncStore(projectId) });
    try {
      return (await replica.open("script:main")).getText("t").toString();
    } catch (error) {
      return `failed: ${(error as Error).message}`;
    }
  },
  /** Opens the document, fails on a damaged row, then retries once the damaged row is gone. */
  async damagedThenRetry(projectId: string): Promise<string[]> {
    const store = new SyncStore(projectId);
    const replica = new Replica({ deviceId: "page", projectId, role: "owner", store });
    const doc = new Y.Doc();
    doc.getText("t").insert(0, "kept");
    await store.append("script:main", Y.encodeStateAsUpdate(doc));
    await store.append("script:main", Uint8Array.of(7, 7, 7));
    const out: string[] = [];
    out.push(await replica.open("script:main").then(() => "opened", (e: Error) => `failed: ${e.message}`));
    out.push(`rows ${(await rows(projectId, "script:main")).length}`);
    await deleteRows(projectId, "script:main", (u) => u.length !== 3);
    out.push(await replica.open("script:main").then((d) => d.getText("t").toString(), (e: Error) => `failed: ${e.message}`));
    return out;
  },
  async seal(key: string, plain: string, context: string, epoch: number): Promise<string> {
    return toBase64Url(await sealBox(fromBase64Url(key), new TextEncoder().encode(plain), context, epoch));
  },
  async open(key: string, box: string, context: string): Promise<string> {
    return new TextDecoder().decode(await openBox(fromBase64Url(key), fromBase64Url(box), context));
  },
  /** Sets up a hub with the script and a read-only device with `frames` requests for all of it, `perTenMs` every 10 ms. */
  prepareFlood: (script: ScriptDocument, frames: number, perTenMs: number) => floodHub(script, frames, perTenMs),
  startFlood: () => startFlooding(),
  flood: () => (flooding ? { ...flooding } : null),
  /** Figures for the benchmarks, measured inside the page. */
  async timings(script: ScriptDocument | null): Promise<Record<string, number>> {
    const out: Record<string, number> = {};
    const key = crypto.getRandomValues(new Uint8Array(32));
    const mib = crypto.getRandomValues(new Uint8Array(65_536));
    const big = new Uint8Array(1_048_576);
    for (let i = 0; i < 16; i++) big.set(mib, i * 65_536);
    const seals: number[] = [];
    const opens: number[] = [];
    for (let i = 0; i < 15; i++) {
      let t = performance.now();
      const box = await sealBox(key, big, "bench", 1);
      seals.push(performance.now() - t);
      t = performance.now();
      await openBox(key, box, "bench");
      opens.push(performance.now() - t);
    }
    const median = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    out.sealMiB = median(seals);
    out.openMiB = median(opens);

    // A 120-page script stored as one row, loaded and read back.
    const project = `bench-${Math.random().toString(36).slice(2)}`;
    if (script) {
      const source = new Y.Doc();
      writeScriptDoc(source, script, "me");
      await new SyncStore(project).append("script:main", Y.encodeStateAsUpdate(source));
      const start = performance.now();
      const replica = new Replica({ deviceId: "page", projectId: project, role: "owner", store: new SyncStore(project) });
      const loaded = readScriptDoc(await replica.open("script:main"));
      out.loadScript = performance.now() - start;
      out.blocks = loaded.blocks.length;
    }

    // 10,000 one-character updates from a peer, validated, applied, stored and forwarded.
    const hub = new Replica({ deviceId: "hub", projectId: `${project}-k`, role: "owner", store: new SyncStore(`${project}-k`) });
    let forwarded = 0;
    hub.connect({ id: "a", role: "writer", send: () => {} });
    hub.connect({ id: "b", role: "writer", send: () => void forwarded++ });
    const author = new Y.Doc();
    const updates: Uint8Array[] = [];
    author.on("update", (u: Uint8Array) => updates.push(u));
    for (let i = 0; i < 10_000; i++) author.getText("t").insert(i, "x");
    await hub.open("script:main");
    const t = performance.now();
    for (const update of updates) await hub.receive("a", { t: "update", doc: "script:main", update });
    out.tenThousandApplied = performance.now() - t;
    while ((await rows(`${project}-k`, "script:main")).length < 10_000) await new Promise((r) => setTimeout(r, 10));
    out.tenThousandStored = performance.now() - t;
    out.forwarded = forwarded;
    return out;
  },
};

Object.assign(globalThis, { syncPage });
export type SyncPage = typeof syncPage;
