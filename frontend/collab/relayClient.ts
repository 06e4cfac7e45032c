// Moves one replica's updates and presence through the cloud relay, sealed with the project's keys.
import * as Y from "yjs";
import { boxEpoch, deriveRoleKeys, fromBase64Url, openBox, sealBox, toBase64Url, type KeyKind, type RoleKeySet } from "../sync/boxes";
import { joinLabel, mediaBoxContext, presenceBoxContext, updateBoxContext } from "../sync/labels";
import { validateMessage, type PresenceState } from "../sync/messages";
import type { Replica } from "../sync/replica";
import { docKind, isDocName, syncLimits } from "../sync/roles";
import { presenceMaxAge, presenceStateLimit, type RelayApi, type RelayEnvelope } from "./cloudFunctions";
import type { Unsubscribe } from "./cloudClient";

export interface CloudOrigin {
  cloud: true;
  by: string | null;
}

export const isCloudOrigin = (origin: unknown): origin is CloudOrigin =>
  typeof origin === "object" && origin !== null && (origin as { cloud?: unknown }).cloud === true;

export interface CloudPresence {
  deviceId: string;
  name: string;
  state: PresenceState;
}

export const noKeyForDocument = "This device has no key for that document";
const utf8 = new TextEncoder();
const utf8Decoder = new TextDecoder();

const presenceContext = (projectId: string, doc: string, deviceId: string) => joinLabel(presenceBoxContext(projectId), doc, deviceId);

function decodeKeys(keys: RoleKeySet): Map<KeyKind, Uint8Array> {
  const out = new Map<KeyKind, Uint8Array>();
  for (const [kind, text] of Object.entries(keys)) if (typeof text === "string") out.set(kind as KeyKind, fromBase64Url(text));
  return out;
}

export class RelayClient {
  deviceId: string;
  readonly cursors: Map<string, number>;
  readonly keyring = new Map<number, Map<KeyKind, Uint8Array>>();
  current = 0;
  readonly detach = new Map<string, () => void>();
  readonly watching = new Map<string, Unsubscribe>();
  readonly pulling = new Map<string, Promise<{ applied: number; rejected: number }>>();
  readonly again = new Set<string>();
  chain: Promise<void> = Promise.resolve();
  /** Documents whose last push failed: their next successful push is followed by a whole-state one. */
  readonly failed = new Set<string>();
  /** Hears every push that failed; the chain itself carries on. */
  onPushFailed?: (doc: string, error: unknown) => void;

  constructor(
    readonly api: RelayApi,
    readonly replica: Replica,
    keys: RoleKeySet,
    positions: Readonly<Record<string, number>> = {},
    epoch = 0,
  ) {
    this.deviceId = replica.deviceId;
    this.cursors = new Map(Object.entries(positions).filter(([, seq]) => Number.isFinite(seq)));
    this.addKeys(epoch, keys);
  }

  get epoch(): number {
    return this.current;
  }

  addKeys(epoch: number, keys: RoleKeySet): void {
    this.keyring.set(epoch, decodeKeys(keys));
    this.current = Math.max(this.current, epoch);
  }

  currentKeys(): RoleKeySet {
    const out: RoleKeySet = {};
    for (const [kind, key] of this.keyring.get(this.current) ?? []) out[kind] = toBase64Url(key);
    return out;
  }

  positions(): Record<string, number> {
    return Object.fromEntries(this.cursors);
  }

  key(doc: string, epoch = this.current): Uint8Array {
    const key = isDocName(doc) ? this.keyring.get(epoch)?.get(docKind(doc)) : undefined;
    if (!key) throw new Error(noKeyForDocument);
    return key;
  }

  async attach(doc: string): Promise<void> {
    if (this.detach.has(doc)) return;
    this.detach.set(doc, () => {});
    const ydoc = await this.replica.open(doc);
    const listener = (update: Uint8Array, origin: unknown) => {
      if (isCloudOrigin(origin)) return;
      this.chain = this.chain.then(() => this.pushInOrder(doc, update));
    };
    ydoc.on("update", listener);
    this.detach.set(doc, () => ydoc.off("update", listener));
  }

  async live(doc: string, onError: (error: unknown) => void): Promise<void> {
    await this.attach(doc);
    if (!this.api.watch || this.watching.has(doc)) return;
    const stop = this.api.watch(
      doc,
      (seq) => {
        if (seq > (this.cursors.get(doc) ?? 0)) this.catchUp(doc).catch(onError);
      },
      onError,
    );
    this.watching.set(doc, stop);
  }

  catchUp(doc: string): Promise<{ applied: number; rejected: number }> {
    const running = this.pulling.get(doc);
    if (running) {
      this.again.add(doc);
      return running;
    }
    const run = (async () => {
      let total = { applied: 0, rejected: 0 };
      do {
        this.again.delete(doc);
        const counts = await this.pull(doc);
        total = { applied: total.applied + counts.applied, rejected: total.rejected + counts.rejected };
      } while (this.again.has(doc));
      return total;
    })().finally(() => {
      this.pulling.delete(doc);
      this.again.delete(doc);
    });
    this.pulling.set(doc, run);
    return run;
  }

  async pull(doc: string): Promise<{ applied: number; rejected: number }> {
    if (!isDocName(doc)) throw new Error("Unknown document name");
    this.key(doc);
    const ydoc = await this.replica.open(doc);
    let applied = 0;
    let rejected = 0;
    for (;;) {
      const page = await this.api.pull(doc, this.cursors.get(doc) ?? 0);
      for (const entry of page.updates) {
        try {
          const epoch = boxEpoch(entry.box);
          if (epoch === null) throw new Error("Not a sealed box");
          const update = await openBox(this.key(doc, epoch), entry.box, updateBoxContext(this.replica.projectId, doc));
          this.replica.applyRemote(doc, ydoc, update, { cloud: true, by: entry.by ?? null } satisfies CloudOrigin);
          applied++;
        } catch {
          rejected++;
        }
        this.cursors.set(doc, Math.max(this.cursors.get(doc) ?? 0, entry.seq));
      }
      if (!page.more || page.updates.length === 0) break;
    }
    return { applied, rejected };
  }

  async push(doc: string, update: Uint8Array, snapshot = false): Promise<void> {
    if (update.length > syncLimits.maxUpdateBytes) throw new Error("Update too large for the relay");
    const box = await sealBox(this.key(doc), update, updateBoxContext(this.replica.projectId, doc), this.current);
    await this.api.push(doc, box, snapshot || undefined);
  }

  /**
   * One push of the chain. A lost update leaves every later one pending on other devices, so after
   * a failure the document's next successful push is followed by its whole state.
   */
  async pushInOrder(doc: string, update: Uint8Array): Promise<void> {
    try {
      await this.push(doc, update);
      if (this.failed.delete(doc)) await this.compact(doc);
    } catch (error) {
      this.failed.add(doc);
      this.onPushFailed?.(doc, error);
    }
  }

  async compact(doc: string): Promise<void> {
    const ydoc = await this.replica.open(doc);
    await this.push(doc, Y.encodeStateAsUpdate(ydoc), true);
  }

  stop(): void {
    for (const remove of this.detach.values()) remove();
    this.detach.clear();
    for (const stop of this.watching.values()) stop();
    this.watching.clear();
  }

  async setPresence(state: PresenceState | null, doc: string | undefined = state?.doc): Promise<void> {
    if (!doc) return;
    if (!state) {
      await this.api.setPresence(doc, null);
      return;
    }
    const plain = utf8.encode(JSON.stringify({ ...state, doc }));
    if (plain.length > presenceStateLimit) throw new Error("Cursor state too large");
    const box = await sealBox(this.key(doc), plain, presenceContext(this.replica.projectId, doc, this.deviceId), this.current);
    await this.api.setPresence(doc, box);
  }

  watchPresence(onList: (list: CloudPresence[]) => void, onError: (error: unknown) => void, now: () => number = Date.now): Unsubscribe {
    if (!this.api.watchPresence) return () => {};
    let latest = 0;
    return this.api.watchPresence((entries) => {
      const round = ++latest;
      void (async () => {
        const kept: CloudPresence[] = [];
        for (const entry of entries) {
          if (now() - entry.updatedAt > presenceMaxAge || entry.deviceId === this.deviceId || !entry.box) continue;
          try {
            const epoch = boxEpoch(entry.box);
            if (epoch === null) continue;
            const plain = await openBox(this.key(entry.doc, epoch), entry.box, presenceContext(this.replica.projectId, entry.doc, entry.deviceId));
            const message = validateMessage({ t: "presence", deviceId: entry.deviceId, state: JSON.parse(utf8Decoder.decode(plain)) });
            const state = message?.t === "presence" ? message.state : null;
            if (!state || state.doc !== entry.doc || typeof state.color !== "string") continue;
            const name = entry.name || "Co-writer";
            kept.push({ deviceId: entry.deviceId, name, state: { ...state, user: name } });
          } catch {
            // An entry that cannot be read is left out.
          }
        }
        if (round === latest) onList(kept);
      })();
    }, onError);
  }

  flush(): Promise<void> {
    return this.chain;
  }

  async uploadMedia(assetId: string, bytes: Uint8Array): Promise<void> {
    if (bytes.length > syncLimits.maxMediaBytes) throw new Error("File is larger than the 512 MB limit");
    const key = this.keyring.get(this.current)?.get("media");
    if (!key) throw new Error("This device cannot upload media");
    await this.api.putMedia(assetId, await sealBox(key, bytes, mediaBoxContext(this.replica.projectId, assetId), this.current));
  }

  async downloadMedia(assetId: string): Promise<Uint8Array | null> {
    const box = await this.api.getMedia(assetId);
    const epoch = box ? boxEpoch(box) : null;
    const key = epoch === null ? undefined : this.keyring.get(epoch)?.get("media");
    if (!box || !key) return null;
    return openBox(key, box, mediaBoxContext(this.replica.projectId, assetId));
  }

  async rotate(epoch: number, secret: Uint8Array, envelopes: readonly RelayEnvelope[], docs: readonly string[]): Promise<void> {
    if (!this.api.rotate) throw new Error("This relay cannot rotate keys");
    if (epoch <= this.current) throw new Error("Key epochs only move forward");
    await this.flush();
    await this.api.rotate(epoch, envelopes);
    this.addKeys(epoch, await deriveRoleKeys(secret, this.replica.projectId, "owner", epoch));
    for (const doc of docs) await this.compact(doc);
  }

  async refreshKeys(open: (envelope: { epoch: number; box: Uint8Array }) => Promise<{ epoch: number; keys: RoleKeySet }>): Promise<boolean> {
    const envelope = await this.api.rekey(this.current);
    if (!envelope) return false;
    const { epoch, keys } = await open(envelope);
    this.addKeys(epoch, keys);
    return true;
  }
}
