// The desktop's sync engine for one project: its keys, one replica of the three shared documents,
// the paired devices, the LAN hub and the cloud side, all feeding the same replica.
import { base64ToBytes, bytesToBase64 } from "../app/base64";
import * as native from "../app/native";
import type { ScriptDocument } from "../model/document";
import { platformWords } from "../model/platformWords";
import type { Budget } from "../production/budget";
import { sanitizeProduction } from "../production/sanitizeProduction";
import { ensureCloudDevice, type CloudDevice } from "../sync/account";
import { fromBase64Url, hashToken, newProjectSecret, relayToken, toBase64Url, deriveRoleKeys } from "../sync/boxes";
import { readBudgetDoc, writeBudgetDoc } from "../sync/budgetDoc";
import { DeviceRegistry, type PairedDevice, type PairingCode } from "../sync/devices";
import type { PresenceState } from "../sync/messages";
import { readProductionDoc, syncedCollections, writeProductionDoc, type SyncedProduction } from "../sync/productionDoc";
import { Replica } from "../sync/replica";
import { syncLimits, type Role } from "../sync/roles";
import { readScriptDoc, scriptBlockIds, writeScriptDoc } from "../sync/scriptDoc";
import { deleteSecret, readSecret, secretLimit, secretNames, writeSecret } from "../sync/secrets";
import { hasIndexedDb, SyncStore } from "../sync/syncStore";
import type { CloudClient } from "./cloudClient";
import { liveCloudClient, oneShotCloudClient } from "./convexLoader";
import { devicesApi, relayApi, type FetchLike } from "./cloudFunctions";
import { cloudSettings, type CloudSettings } from "./cloudSettings";
import { HostHandshake, type HostConnection } from "./lanSession";
import { dayMs, inviteUrl, sealInvite } from "./links";
import { presenceColor, scriptCursors, type CoWriterCursor } from "./presence";
import { RelayClient, isCloudOrigin } from "./relayClient";
import { serialRunner } from "./serialQueue";
import { projectRegistrar } from "./shareLinks";

export const localOrigin: unique symbol = Symbol("this Mac's records");
export const desktopDeviceId = "desktop";
export const syncDocNames = ["script:main", "production", "budget"] as const;
export const hubOutsideApp = `On-set sync runs in the Framewick Studio ${platformWords().desktopApp}.`;
export const cloudTimedOut = "The cloud didn't answer.";
export const tooLargeToShare = "Part of this project is too large to share live; large pictures are the usual cause.";
export const cloudStartLimitMs = 15_000;
export const cloudStopWaitMs = 5_000;
export const positionsEveryMs = 5_000;
export const caretEveryMs = 250;
export { secretLimit };

export type CloudStatus = "off" | "connecting" | "live" | "offline";

export interface SyncHooks {
  script(): ScriptDocument;
  production(): SyncedProduction;
  budget(): Budget;
  onRemoteScript(doc: ScriptDocument, by: string): void;
  onRemoteProduction(record: SyncedProduction): void;
  onRemoteBudget(budget: Budget): void;
  onPresence(cursors: CoWriterCursor[]): void;
  onChange(): void;
  /** A sentence to show once, such as an update too large to share live. */
  onNotice?(text: string): void;
}

/** What the engine needs from outside: the host's LAN relay and the cloud's clients. */
export interface SyncEnv {
  isNative(): boolean;
  lanStart(port: number): Promise<number>;
  lanStop(): Promise<unknown>;
  lanAddress(): Promise<string | null>;
  lanSend(conn: number, data: string): Promise<unknown>;
  lanClose(conn: number): Promise<unknown>;
  lanTrust(conn: number): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  liveClient(address: string): CloudClient;
  oneShotClient(address: string): CloudClient;
  fetch?: FetchLike;
  settings(): CloudSettings | null;
  store(projectId: string): SyncStore | null;
}

export const nativeSyncEnv: SyncEnv = {
  isNative: native.isNativeApp,
  lanStart: native.lanStart,
  lanStop: native.lanStop,
  lanAddress: native.lanAddress,
  lanSend: native.lanSend,
  lanClose: native.lanClose,
  lanTrust: native.lanTrust,
  listen: native.listen,
  liveClient: (address) => liveCloudClient(address),
  oneShotClient: (address) => oneShotCloudClient(address),
  settings: () => cloudSettings(),
  store: (projectId) => (hasIndexedDb() ? new SyncStore(projectId) : null),
};

export interface SyncDevice {
  deviceId: string;
  name: string;
  role: Role;
  pairedAt: string;
  connected: boolean;
}

const cut = (text: string, max: number) => (text.length > max ? text.slice(0, max) : text);

/** Rejects after `ms` with the sentence unless the work settles first. */
function within<T>(work: Promise<T>, deadline: Promise<never>): Promise<T> {
  return Promise.race([work, deadline]);
}

function timeLimit(ms: number, message: string): { promise: Promise<never>; cancel: () => void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const promise = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  promise.catch(() => {});
  return { promise, cancel: () => clearTimeout(timer) };
}

/** A limit on silence: it fails once `ms` pass without `heard` being called, and restarts at each call. */
function silenceLimit(ms: number, message: string): { promise: Promise<never>; heard: () => void; cancel: () => void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let fail: (error: Error) => void = () => {};
  let over = false;
  const promise = new Promise<never>((_, reject) => {
    fail = reject;
  });
  promise.catch(() => {});
  const heard = () => {
    if (over) return;
    clearTimeout(timer);
    timer = setTimeout(() => fail(new Error(message)), ms);
  };
  heard();
  return {
    promise,
    heard,
    cancel: () => {
      over = true;
      clearTimeout(timer);
    },
  };
}

/** The client with every answer it brings reported to `heard`. */
function listenedTo(client: CloudClient, heard: () => void): CloudClient {
  const note = <T>(answer: T): T => (heard(), answer);
  return {
    query: (name, args) => client.query(name, args).then(note),
    mutation: (name, args) => client.mutation(name, args).then(note),
    watch: client.watch?.bind(client),
    connected: client.connected?.bind(client),
    close: () => client.close(),
  };
}

/** Waits at most `ms`, whatever the work does. */
const bounded = (work: Promise<unknown>, ms: number): Promise<void> =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    work.then(
      () => (clearTimeout(timer), resolve()),
      () => (clearTimeout(timer), resolve()),
    );
  });

export class ProjectSync {
  registry = new DeviceRegistry();
  secret: Uint8Array | null = null;
  epoch = 0;
  oldSecrets: Record<string, string> = {};
  readonly replica: Replica;
  readonly store: SyncStore | null;
  ready: Promise<void> | null = null;
  cloud: RelayClient | null = null;
  cloudMe: CloudDevice | null = null;
  convex: CloudClient | null = null;
  cloudPresence: { deviceId: string; name: string; state: PresenceState }[] = [];
  readonly cloudNames = new Map<string, string>();
  cloudStops: (() => void)[] = [];
  caretTimer: ReturnType<typeof setTimeout> | null = null;
  pendingCaret: PresenceState | null = null;
  cloudStatus: CloudStatus = "off";
  docsReady = false;
  readonly conns = new Map<number, HostConnection>();
  unlisten: (() => void)[] = [];
  port: number | null = null;
  address: string | null = null;
  /** Counts hub starts and stops: a start goes on only while no stop has come since. */
  private hubRun = 0;
  /** The start under way, until it is live, fails or a stop ends it. */
  private hubStart: { run: number; done: Promise<void>; asked: boolean } | null = null;
  /** A stop still telling the host, which a later start waits for. */
  private hubStopping: Promise<void> | null = null;
  readonly onChange: () => void;
  private noticed = false;
  /** The script the shared document last took from the application, or read back into it. */
  private written: ScriptDocument | null = null;
  /** Counts cloud starts and stops: a start goes on only while no stop or later start has come. */
  private cloudRun = 0;
  /** Loading the keys and changing the devices, one at a time: a load never replaces a registry being changed. */
  private readonly keyWork = serialRunner();
  /** Why the last cloud start failed; null once a start is under way again. */
  cloudFailure: Error | null = null;

  constructor(
    readonly projectId: string,
    readonly hooks: SyncHooks,
    readonly env: SyncEnv = nativeSyncEnv,
  ) {
    this.store = env.store(projectId);
    this.replica = new Replica({ deviceId: desktopDeviceId, projectId, role: "owner", store: this.store ?? undefined, docNames: syncDocNames });
    this.replica.nameOf = (deviceId) => this.registry.devices.get(deviceId)?.name;
    this.replica.onPresence(() => this.emitPresence());
    // A keystroke the application holds back reaches the shared script before a remote update does.
    this.replica.beforeRemote = (name) => {
      if (name === "script:main") this.push(this.hooks.script());
    };
    this.onChange = () => hooks.onChange();
  }

  get running(): boolean {
    return this.port !== null;
  }

  get devices(): SyncDevice[] {
    const connected = new Set([...this.conns.values()].filter((c) => !c.isClosed && c.deviceId).map((c) => c.deviceId));
    return this.registry
      .list()
      .filter((d) => !d.revoked)
      .map((d) => ({ deviceId: d.deviceId, name: d.name, role: d.role, pairedAt: d.pairedAt, connected: connected.has(d.deviceId) }));
  }

  // ---- keys ----

  loadSecrets(): Promise<void> {
    return this.keyWork(() => this.readKeys());
  }

  private async readKeys(): Promise<void> {
    const stored = await readSecret(secretNames.projectSecret(this.projectId));
    const epochText = await readSecret(secretNames.projectEpoch(this.projectId));
    const epoch = Number(epochText);
    this.epoch = epochText && Number.isInteger(epoch) && epoch >= 0 ? epoch : 0;
    try {
      const parsed: unknown = JSON.parse((await readSecret(secretNames.projectOldSecrets(this.projectId))) ?? "{}");
      this.oldSecrets = typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, string>) : {};
    } catch {
      this.oldSecrets = {};
    }
    // A key change writes its fresh secret under its epoch first: the stored epoch's entry wins.
    const filed = this.oldSecrets[String(this.epoch)];
    if (typeof filed === "string") this.secret = fromBase64Url(filed);
    else if (stored) this.secret = fromBase64Url(stored);
    else {
      this.secret = newProjectSecret();
      await writeSecret(secretNames.projectSecret(this.projectId), toBase64Url(this.secret));
    }
    const devicesText = await readSecret(secretNames.devices(this.projectId));
    const list: unknown = devicesText ? JSON.parse(devicesText) : [];
    if (!Array.isArray(list)) throw new Error("The paired devices of this project can't be read.");
    this.registry = new DeviceRegistry(list.filter((d) => typeof d?.deviceId === "string" && typeof d?.secret === "string") as PairedDevice[]);
  }

  /** Writes every device back; the oldest removed ones are left out when the list outgrows the keychain. */
  async saveDevices(): Promise<void> {
    const list = this.registry.list();
    const size = (t: string) => new TextEncoder().encode(t).length;
    let text = JSON.stringify(list);
    if (size(text) > secretLimit) {
      const revoked = list.filter((d) => d.revoked).sort((a, b) => (a.pairedAt < b.pairedAt ? -1 : a.pairedAt > b.pairedAt ? 1 : 0));
      const dropped = new Set<string>();
      let kept = list;
      while (size(text) > secretLimit && revoked.length) {
        dropped.add(revoked.shift()!.deviceId);
        kept = list.filter((d) => !dropped.has(d.deviceId));
        text = JSON.stringify(kept);
      }
      for (const id of dropped) this.registry.devices.delete(id);
    }
    await writeSecret(secretNames.devices(this.projectId), text);
  }

  // ---- documents ----

  ensureDocs(): Promise<void> {
    if (!this.ready) {
      this.ready = this.openDocs().catch((error: unknown) => {
        this.ready = null;
        throw error;
      });
    }
    return this.ready;
  }

  private async openDocs(): Promise<void> {
    await this.loadSecrets();
    const script = await this.replica.open("script:main");
    const production = await this.replica.open("production");
    const budget = await this.replica.open("budget");
    const fresh = script.store.clients.size === 0;
    let tookCloud = false;
    if (fresh && this.cloud) {
      for (const name of syncDocNames) await this.cloud.catchUp(name);
      tookCloud = scriptBlockIds(script).length > 0;
    }
    if (tookCloud) {
      this.hooks.onRemoteScript(readScriptDoc(script), "the cloud");
      this.written = this.hooks.script();
      this.hooks.onRemoteProduction(this.overlayProduction(readProductionDoc(production)));
      this.hooks.onRemoteBudget(readBudgetDoc(budget));
    } else {
      this.written = this.hooks.script();
      writeScriptDoc(script, this.written, localOrigin);
      writeProductionDoc(production, this.hooks.production(), localOrigin);
      writeBudgetDoc(budget, this.hooks.budget(), localOrigin);
    }
    this.docsReady = true;
    script.on("update", (update: Uint8Array, origin: unknown) => {
      this.checkSize(update);
      if (origin === localOrigin) return;
      this.hooks.onRemoteScript(readScriptDoc(script), this.nameFor(origin));
      this.written = this.hooks.script();
    });
    production.on("update", (update: Uint8Array, origin: unknown) => {
      this.checkSize(update);
      if (origin !== localOrigin) this.hooks.onRemoteProduction(this.overlayProduction(readProductionDoc(production)));
    });
    budget.on("update", (update: Uint8Array, origin: unknown) => {
      this.checkSize(update);
      if (origin !== localOrigin) this.hooks.onRemoteBudget(readBudgetDoc(budget));
    });
  }

  /** Only the synced lists come from the shared document; the rest of the record stays this Mac's. */
  overlayProduction(remote: SyncedProduction): SyncedProduction {
    const merged: Record<string, unknown> = { ...this.hooks.production() };
    for (const name of syncedCollections) merged[name] = remote[name];
    return { ...sanitizeProduction(merged), media: remote.media, frames: remote.frames };
  }

  private checkSize(update: Uint8Array): void {
    if (update.length <= syncLimits.maxUpdateBytes || this.noticed) return;
    this.noticed = true;
    this.hooks.onNotice?.(tooLargeToShare);
  }

  nameFor(origin: unknown): string {
    if (typeof origin === "string") return this.registry.devices.get(origin)?.name ?? "Co-writer";
    if (isCloudOrigin(origin) && origin.by) return this.cloudNames.get(origin.by) ?? "Co-writer";
    return "Co-writer";
  }

  push(doc: ScriptDocument): void {
    const shared = this.docsReady ? this.replica.docs.get("script:main") : undefined;
    if (!shared || doc === this.written) return;
    writeScriptDoc(shared, doc, localOrigin);
    this.written = doc;
  }

  /** Writes the production into the shared document; given a function, it is made only when shared. */
  pushProduction(record: SyncedProduction | (() => SyncedProduction)): void {
    const shared = this.docsReady ? this.replica.docs.get("production") : undefined;
    if (shared) writeProductionDoc(shared, typeof record === "function" ? record() : record, localOrigin);
  }

  pushBudget(budget: Budget): void {
    const shared = this.docsReady ? this.replica.docs.get("budget") : undefined;
    if (shared) writeBudgetDoc(shared, budget, localOrigin);
  }

  // ---- presence ----

  emitPresence(): void {
    const all = new Map(this.replica.presence);
    for (const entry of this.cloudPresence) all.set(`cloud:${entry.deviceId}`, entry.state);
    this.hooks.onPresence(scriptCursors(all));
  }

  setCaret(name: string, caret: { blockId: string; offset?: number; end?: number } | null): void {
    const state: PresenceState | null = caret
      ? { user: name, color: presenceColor(desktopDeviceId), doc: "script:main", blockId: caret.blockId, offset: caret.offset, end: caret.end }
      : null;
    if (state) for (const key of ["offset", "end"] as const) if (state[key] === undefined) delete state[key];
    if (this.running) this.replica.setPresence(state);
    if (!this.cloud) return;
    this.pendingCaret = state;
    if (this.caretTimer) return;
    this.caretTimer = setTimeout(() => {
      this.caretTimer = null;
      this.cloud?.setPresence(this.pendingCaret, "script:main").catch(() => {});
    }, caretEveryMs);
  }

  // ---- the LAN hub ----

  /** Starts the hub; a start already under way answers for this one too. */
  start(): Promise<void> {
    if (this.running) return Promise.resolve();
    if (this.hubStart) return this.hubStart.done;
    const run = ++this.hubRun;
    const started = { run, done: Promise.resolve(), asked: false };
    this.hubStart = started;
    started.done = this.startHub(started).finally(() => {
      if (this.hubStart === started) this.hubStart = null;
    });
    return started.done;
  }

  private async startHub(started: { run: number; asked: boolean }): Promise<void> {
    const { run } = started;
    // A stop still telling the host goes first, so that it cannot end this start's hub.
    await this.hubStopping;
    if (!this.env.isNative()) throw new Error(hubOutsideApp);
    await this.ensureDocs();
    const current = () => run === this.hubRun;
    if (!current()) return;
    const { env } = this;
    // Listening from before the host starts: a connection can open before lan_start answers.
    this.unlisten = [
      env.listen("lan-open", (payload) => {
        const event = native.lanEvent(payload);
        if (!event) return;
        const conn = event.conn;
        const connection = HostHandshake({
          connectionId: conn,
          socket: {
            send: (bytes) => env.lanSend(conn, bytesToBase64(bytes)).catch(() => {}),
            close: () => void env.lanClose(conn).catch(() => {}),
          },
          replica: this.replica,
          registry: this.registry,
          onAuthenticated: () => {
            void env.lanTrust(conn).catch(() => {});
            this.onChange();
          },
        });
        this.conns.set(conn, connection);
      }),
      env.listen("lan-frame", (payload) => {
        const event = native.lanEvent(payload);
        const connection = event ? this.conns.get(event.conn) : undefined;
        if (!connection || !event) return;
        let bytes: Uint8Array;
        try {
          bytes = base64ToBytes(event.data);
        } catch {
          connection.closed();
          return;
        }
        connection.receive(bytes);
      }),
      env.listen("lan-close", (payload) => {
        const event = native.lanEvent(payload);
        const connection = event ? this.conns.get(event.conn) : undefined;
        if (!connection || !event) return;
        connection.closed();
        this.conns.delete(event.conn);
        this.onChange();
      }),
    ];
    let port: number;
    try {
      started.asked = true;
      port = await env.lanStart(native.lanPort);
    } catch (error) {
      // Stopped meanwhile: the host's "stopped before it could start" is the stop's own doing.
      if (!current()) return;
      this.endHub();
      throw error;
    }
    if (!current()) {
      // The stop reached the host before this start did, so the host went on to serve: end it too.
      await env.lanStop().catch(() => {});
      return;
    }
    this.port = port;
    const address = await env.lanAddress().catch(() => null);
    if (!current()) return;
    this.address = address;
    this.onChange();
  }

  /** Stops the hub, or a start still under way: the host is told at once and no hub is left running. */
  stop(): Promise<void> {
    const pending = this.hubStart;
    if (!this.running && !pending) return this.hubStopping ?? Promise.resolve();
    this.hubRun++;
    this.hubStart = null;
    // A start that has not asked the host yet never will; one that has is ended there.
    const tellHost = this.running || pending!.asked;
    const previous = this.hubStopping;
    const stopping = (async () => {
      this.endHub();
      this.onChange();
      await previous;
      if (tellHost) await this.env.lanStop().catch(() => {});
      // A start the host had not begun when the stop came serves after all; it ends itself once it hears.
      await pending?.done.catch(() => {});
    })();
    this.hubStopping = stopping;
    const settled = () => {
      if (this.hubStopping === stopping) this.hubStopping = null;
    };
    stopping.then(settled, settled);
    return stopping;
  }

  /** Leaves the hub's events and connections and forgets its port. */
  private endHub(): void {
    for (const stop of this.unlisten) stop();
    this.unlisten = [];
    for (const connection of this.conns.values()) connection.closed();
    this.conns.clear();
    this.port = null;
    this.address = null;
  }

  // ---- the cloud ----

  async startCloud(convexUrl: string, ownerName?: string): Promise<void> {
    if (this.cloud || this.cloudStatus === "connecting") return;
    const run = ++this.cloudRun;
    const current = () => run === this.cloudRun;
    this.cloudFailure = null;
    this.cloudStatus = "connecting";
    this.onChange();
    // The registration has its 15 s; after it, the start gives up only when the cloud falls silent
    // for as long, so a first catch-up that is still bringing pages goes on.
    let registration: ReturnType<typeof timeLimit> | null = null;
    let silence: ReturnType<typeof silenceLimit> | null = null;
    try {
      await this.loadSecrets();
      if (!current()) return;
      const client = this.env.liveClient(convexUrl);
      this.convex = client;
      registration = timeLimit(cloudStartLimitMs, cloudTimedOut);
      const me = await within(ensureCloudDevice(projectRegistrar(client), convexUrl, this.projectId, ownerName), registration.promise);
      registration.cancel();
      if (!current()) return;
      const limit = silenceLimit(cloudStartLimitMs, cloudTimedOut);
      silence = limit;
      const fetcher = this.env.fetch ?? fetch;
      const heardFetch: FetchLike = (input, init) => fetcher(input, init).then((answer) => (limit.heard(), answer));
      const positions = await this.readPositions(me.projectId);
      const relay = new RelayClient(
        relayApi(listenedTo(client, limit.heard), { token: me.token, projectId: me.projectId }, heardFetch),
        this.replica,
        await deriveRoleKeys(this.secret!, this.projectId, "owner", this.epoch),
        positions,
        this.epoch,
      );
      for (const [epochText, secret] of Object.entries(this.oldSecrets)) {
        const epoch = Number(epochText);
        // Earlier epochs only: an entry above the current one is a key change that never finished.
        if (Number.isInteger(epoch) && epoch >= 0 && epoch < this.epoch) {
          relay.addKeys(epoch, await deriveRoleKeys(fromBase64Url(secret), this.projectId, "owner", epoch));
        }
      }
      if (!current()) return;
      relay.deviceId = me.deviceId;
      relay.onPushFailed = (_doc, error) => {
        if (error instanceof Error && error.message === "Update too large for the relay") this.checkSize(new Uint8Array(syncLimits.maxUpdateBytes + 1));
      };
      this.cloud = relay;
      this.cloudMe = me;
      await within(this.afterRegistration(relay, me, current), limit.promise);
      limit.cancel();
      if (!current()) return;
      this.cloudStatus = "live";
      if (await readSecret(secretNames.rekeyPending(this.projectId)).catch(() => null)) await this.changeKeys().catch(() => {});
    } catch (error) {
      // A stop that came meanwhile has ended this start and set the status itself.
      if (!current()) return;
      await this.stopCloud();
      this.cloudStatus = "offline";
      this.cloudFailure = error instanceof Error ? error : new Error(String(error));
      this.onChange();
      throw error;
    } finally {
      registration?.cancel();
      silence?.cancel();
    }
    this.onChange();
  }

  private async afterRegistration(relay: RelayClient, me: CloudDevice, current: () => boolean): Promise<void> {
    // A start that timed out or was stopped meanwhile goes no further.
    const gone = () => {
      if (this.cloud === relay && current()) return false;
      relay.stop();
      return true;
    };
    const members = await relay.api.members();
    if (gone()) return;
    for (const member of members) this.cloudNames.set(member.deviceId, member.name);
    // A removal whose cloud revoke failed earlier is made again while the cloud still lists the device.
    const listed = new Set(members.map((m) => m.deviceId));
    const devices = devicesApi(this.convex!, { token: me.token, projectId: me.projectId });
    for (const device of this.registry.list()) {
      if (device.revoked && listed.has(device.deviceId)) await devices.revoke(device.deviceId).catch(() => {});
    }
    // Attached before the documents are seeded, so a first start on an empty cloud uploads them;
    // documents seeded before this cloud knew them go up whole.
    const seededBefore = this.docsReady && Object.keys(relay.positions()).length === 0;
    for (const name of syncDocNames) await relay.attach(name);
    await this.ensureDocs();
    if (seededBefore) for (const name of syncDocNames) await relay.compact(name);
    if (gone()) return;
    const offline = () => {
      this.cloudStatus = "offline";
      this.onChange();
    };
    for (const name of syncDocNames) await relay.live(name, offline);
    if (gone()) return;
    const stopPresence = relay.watchPresence((list) => {
      this.cloudPresence = list;
      if (this.cloudStatus !== "live") {
        this.cloudStatus = "live";
        this.onChange();
      }
      this.emitPresence();
    }, offline);
    const stopOnline = this.convex?.connected?.((online) => {
      if (!online && this.cloud && this.cloudStatus === "live") offline();
      if (online && this.cloud && this.cloudStatus === "offline") {
        this.cloudStatus = "live";
        this.onChange();
      }
    });
    let previous = relay.positions();
    const timer = setInterval(() => {
      void this.store?.setMeta(`cloud-cursors:${me.projectId}`, previous).catch(() => {});
      previous = relay.positions();
    }, positionsEveryMs);
    this.cloudStops.push(stopPresence, () => clearInterval(timer));
    if (stopOnline) this.cloudStops.push(stopOnline);
  }

  private async readPositions(cloudProjectId: string): Promise<Record<string, number>> {
    const value = await this.store?.getMeta(`cloud-cursors:${cloudProjectId}`).catch(() => undefined);
    return typeof value === "object" && value !== null ? (value as Record<string, number>) : {};
  }

  async stopCloud(): Promise<void> {
    // Ends a start still running: it sees the count move and goes no further.
    this.cloudRun++;
    const relay = this.cloud;
    if (relay) {
      await bounded(relay.setPresence(null, "script:main"), cloudStopWaitMs);
      await bounded(relay.flush(), cloudStopWaitMs);
      relay.stop();
    }
    if (this.caretTimer) clearTimeout(this.caretTimer);
    this.caretTimer = null;
    for (const stop of this.cloudStops) stop();
    this.cloudStops = [];
    this.cloudMe = null;
    const client = this.convex;
    this.convex = null;
    await Promise.resolve(client?.close()).catch(() => {});
    this.cloud = null;
    this.cloudPresence = [];
    this.cloudStatus = "off";
    this.emitPresence();
    this.onChange();
  }

  // ---- devices ----

  pair(name: string, role: unknown, projectName: string, options: { cloud?: boolean } = {}): Promise<PairingCode> {
    return this.keyWork(() => this.pairNow(name, role, projectName, options));
  }

  private async pairNow(name: string, role: unknown, projectName: string, options: { cloud?: boolean }): Promise<PairingCode> {
    if (!this.secret) await this.readKeys();
    const host = this.address && this.port ? `${this.address}:${this.port}` : undefined;
    const withCloud = options.cloud && this.cloudMe ? this.cloudMe : null;
    const code = await this.registry.pair({
      role,
      name: name.trim() || "Phone",
      projectId: this.projectId,
      projectName: cut(projectName, 120) || "Untitled",
      projectSecret: this.secret!,
      epoch: this.epoch,
      host,
      relay: withCloud?.convexUrl,
      cloudProject: withCloud?.projectId,
    });
    if (code.cloudProject && this.cloudMe && this.convex) {
      try {
        const device = this.registry.devices.get(code.deviceId)!;
        // bounded: an offline cloud would otherwise hold every later pairing and key load behind this one
        const limit = timeLimit(cloudStartLimitMs, cloudTimedOut);
        try {
          await within(
            devicesApi(this.convex, { token: this.cloudMe.token, projectId: this.cloudMe.projectId }).addDevice({
              deviceId: code.deviceId,
              role: code.role,
              tokenHash: await hashToken(await relayToken(code.deviceSecret)),
              name: device.name,
            }),
            limit.promise,
          );
        } finally {
          limit.cancel();
        }
        this.cloudNames.set(code.deviceId, device.name);
      } catch (error) {
        this.registry.revoke(code.deviceId);
        await this.saveDevices();
        throw error;
      }
    }
    await this.saveDevices();
    this.onChange();
    return code;
  }

  async inviteByLink(invite: {
    name: string;
    role: unknown;
    projectName: string;
    invitedBy: string;
    convexUrl: string;
    webUrl: string;
    days?: number;
  }): Promise<{ url: string; expiresAt: number }> {
    const pairing = await this.pair(invite.name, invite.role, invite.projectName);
    try {
      const client = this.env.oneShotClient(invite.convexUrl);
      const me = await ensureCloudDevice(projectRegistrar(client), invite.convexUrl, this.projectId, invite.invitedBy);
      const invitedBy = cut(invite.invitedBy, 80);
      const sealed = await sealInvite({ pairing, convexUrl: invite.convexUrl, cloudProjectId: me.projectId, invitedBy });
      const name = invite.name.trim() || "Guest";
      const asked = Date.now() + (invite.days ?? 7) * dayMs;
      const expiresAt = await devicesApi(client, { token: me.token, projectId: me.projectId }).create({
        inviteId: sealed.inviteId,
        deviceId: pairing.deviceId,
        role: pairing.role,
        name,
        tokenHash: await hashToken(await relayToken(pairing.deviceSecret)),
        box: sealed.box,
        expiresAt: asked,
      });
      this.cloudNames.set(pairing.deviceId, name);
      return { url: inviteUrl(invite.webUrl, sealed.inviteId, sealed.linkKey), expiresAt: expiresAt ?? asked };
    } catch (error) {
      await this.keyWork(async () => {
        this.registry.revoke(pairing.deviceId);
        await this.saveDevices();
      });
      this.onChange();
      throw error;
    }
  }

  async remove(deviceId: string): Promise<void> {
    await this.keyWork(async () => {
      this.registry.revoke(deviceId);
      await this.saveDevices();
    });
    for (const [conn, connection] of this.conns) {
      if (connection.deviceId !== deviceId) continue;
      connection.closed();
      this.conns.delete(conn);
    }
    const settings = this.env.settings();
    const stored = settings ? await readSecret(secretNames.cloudDevice(this.projectId)).catch(() => null) : null;
    if (settings && stored) {
      try {
        const record = JSON.parse(stored) as CloudDevice;
        const client = this.convex ?? this.env.oneShotClient(record.convexUrl);
        await devicesApi(client, { token: record.token, projectId: record.projectId }).revoke(deviceId);
      } catch {
        // Revoked again at the next cloud start while the cloud still lists it.
      }
    }
    await writeSecret(secretNames.rekeyPending(this.projectId), "1");
    if (this.cloud) await this.changeKeys().catch(() => {});
    this.onChange();
  }

  async changeKeys(): Promise<void> {
    const relay = this.cloud;
    if (!relay || !this.secret) return;
    const next = Math.max(this.epoch, relay.epoch) + 1;
    const fresh = newProjectSecret();
    const envelopes = await this.registry.rekey(this.projectId, fresh, next);
    const before = { secret: this.secret, epoch: this.epoch, oldSecrets: this.oldSecrets };
    const oldSecrets = { ...this.oldSecrets };
    // Entries at or below the current epoch are never replaced; the fresh one is filed first.
    if (oldSecrets[String(this.epoch)] === undefined) oldSecrets[String(this.epoch)] = toBase64Url(this.secret);
    oldSecrets[String(next)] = toBase64Url(fresh);
    const store = async (state: typeof before) => {
      await writeSecret(secretNames.projectOldSecrets(this.projectId), JSON.stringify(state.oldSecrets));
      await writeSecret(secretNames.projectSecret(this.projectId), toBase64Url(state.secret));
      await writeSecret(secretNames.projectEpoch(this.projectId), String(state.epoch));
    };
    await store({ secret: fresh, epoch: next, oldSecrets });
    Object.assign(this, { secret: fresh, epoch: next, oldSecrets });
    try {
      await relay.rotate(
        next,
        fresh,
        envelopes.map((e) => ({ deviceId: e.deviceId, box: e.box })),
        syncDocNames,
      );
    } catch (error) {
      if (relay.epoch < next) {
        Object.assign(this, before);
        await store(before);
      }
      throw error;
    }
    await deleteSecret(secretNames.rekeyPending(this.projectId)).catch(() => {});
  }
}
