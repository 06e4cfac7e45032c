// One device's copy of a project's shared documents: opened on demand from an update store, every
// change kept in that store, and sync messages exchanged with role-checked peers.
import * as Y from "yjs";
import { deniedRead, deniedWrite, validateMessage, type PresenceState, type WireMessage } from "./messages";
import { isDocName, mayRead, mayWrite, type Role } from "./roles";
import { SyncAnswers } from "./syncAnswers";
import { MemoryUpdateLog, type UpdateStore } from "./updateLog";

export const hostPeerId = "host";

/** The origin of updates applied from the store when a document is loaded. */
export const remoteOrigin: unique symbol = Symbol("stored updates");

export interface Peer {
  id: string;
  role: Role;
  send(message: WireMessage): void;
  /** Settles once every message sent so far has left; the peer's next answer waits for it. */
  flushed?(): Promise<void>;
}

/** The documents a project's hub serves: the script, the production and the budget. */
export const projectDocNames: readonly string[] = ["script:main", "production", "budget"];

export interface ReplicaOptions {
  deviceId: string;
  projectId: string;
  role: Role;
  store?: UpdateStore;
  /** The names this replica opens; messages for any other name are dropped unanswered. */
  docNames?: readonly string[];
}

export class Replica {
  readonly deviceId: string;
  readonly projectId: string;
  readonly role: Role;
  readonly store: UpdateStore;
  readonly docNames: ReadonlySet<string>;
  readonly docs = new Map<string, Y.Doc>();
  readonly opening = new Map<string, Promise<Y.Doc>>();
  readonly peers = new Map<string, Peer>();
  readonly presence = new Map<string, PresenceState>();
  readonly presenceListeners = new Set<(presence: ReadonlyMap<string, PresenceState>) => void>();
  own: PresenceState | null = null;
  nameOf?: (deviceId: string) => string | undefined;
  /**
   * Called with a document's name just before an update from a peer or the cloud is applied to it:
   * the moment to write what this device holds and has not written yet, so the two are merged.
   */
  beforeRemote?: (name: string) => void;
  readonly answers = new SyncAnswers((peer) => this.peers.get(peer.id) === peer);

  constructor(options: ReplicaOptions) {
    this.deviceId = options.deviceId;
    this.projectId = options.projectId;
    this.role = options.role;
    this.store = options.store ?? new MemoryUpdateLog();
    this.docNames = new Set(options.docNames ?? projectDocNames);
  }

  /** Whether this replica serves the name. */
  serves(name: unknown): name is string {
    return isDocName(name) && this.docNames.has(name);
  }

  open(name: string): Promise<Y.Doc> {
    if (!this.serves(name)) return Promise.reject(new Error("Unknown document name"));
    const doc = this.docs.get(name);
    if (doc) return Promise.resolve(doc);
    let pending = this.opening.get(name);
    if (!pending) {
      pending = this.load(name).finally(() => this.opening.delete(name));
      this.opening.set(name, pending);
    }
    return pending;
  }

  async load(name: string): Promise<Y.Doc> {
    const updates = await this.store.load(name);
    const doc = new Y.Doc();
    for (const update of updates) Y.applyUpdate(doc, update, remoteOrigin);
    doc.on("update", (update: Uint8Array, origin: unknown) => {
      this.store.append(name, update).catch(() => {});
      for (const peer of this.peers.values()) {
        if (peer.id !== origin && mayRead(peer.role, name)) peer.send({ t: "update", doc: name, update });
      }
    });
    this.docs.set(name, doc);
    return doc;
  }

  connect(peer: Peer): void {
    this.peers.set(peer.id, peer);
    const readable = [...this.docs.keys()].filter((name) => mayRead(peer.role, name));
    peer.send({ t: "hello", deviceId: this.deviceId, deviceName: this.deviceId, projectId: this.projectId, role: this.role, docs: readable });
    for (const name of readable) peer.send({ t: "sync1", doc: name, stateVector: Y.encodeStateVector(this.docs.get(name)!) });
    if (this.own && this.mayShow(peer, this.own)) peer.send({ t: "presence", deviceId: this.deviceId, state: this.own });
    for (const [deviceId, state] of this.presence) {
      if (deviceId !== peer.id && this.mayShow(peer, state)) peer.send({ t: "presence", deviceId, state });
    }
  }

  /**
   * Removes the peer under that id. Given the closing peer, only while it is still the registered
   * one: a device that reconnected before its old connection's close keeps its new peer.
   */
  disconnect(peerId: string, closing?: Peer): void {
    const current = this.peers.get(peerId);
    if (!current || (closing && current !== closing)) return;
    this.peers.delete(peerId);
    const dropped = peerId === hostPeerId ? [...this.presence.keys()] : this.presence.has(peerId) ? [peerId] : [];
    for (const deviceId of dropped) {
      this.presence.delete(deviceId);
      this.relayPresence(peerId, deviceId, null);
    }
    if (dropped.length) this.emitPresence();
  }

  /** Handles one message; rejects when the peer's bytes cannot be applied (the transport closes). */
  async receive(peerId: string, value: unknown): Promise<void> {
    const peer = this.peers.get(peerId);
    const message = peer ? validateMessage(value) : null;
    if (!peer || !message) return;
    switch (message.t) {
      case "hello":
        for (const name of message.docs) {
          if (this.docs.has(name) || !this.serves(name) || !mayRead(this.role, name)) continue;
          const doc = await this.open(name);
          peer.send({ t: "sync1", doc: name, stateVector: Y.encodeStateVector(doc) });
        }
        return;
      case "sync1": {
        if (!this.serves(message.doc)) return;
        if (!mayRead(peer.role, message.doc)) {
          peer.send({ t: "denied", doc: message.doc, reason: deniedRead });
          return;
        }
        const doc = await this.open(message.doc);
        this.answers.request(peer, message.doc, doc, message.stateVector);
        return;
      }
      case "sync2":
      case "update": {
        if (!this.serves(message.doc)) return;
        if (!mayWrite(peer.role, message.doc)) {
          peer.send({ t: "denied", doc: message.doc, reason: deniedWrite });
          return;
        }
        if (!this.docs.has(message.doc) && !mayRead(this.role, message.doc)) return;
        const doc = await this.open(message.doc);
        this.applyRemote(message.doc, doc, message.update, peer.id);
        return;
      }
      case "presence": {
        // Only the owner hub relays other devices' presence; any other peer speaks for itself.
        const fromHub = peer.id === hostPeerId && peer.role === "owner";
        const device = fromHub ? message.deviceId : peer.id;
        if (device === this.deviceId) return;
        let state = message.state;
        if (state?.doc && !fromHub && !mayRead(peer.role, state.doc)) return;
        if (state) {
          const name = this.nameOf?.(device);
          if (name) state = { ...state, user: name };
          this.presence.set(device, state);
        } else {
          this.presence.delete(device);
        }
        this.relayPresence(peer.id, device, state);
        this.emitPresence();
        return;
      }
      default:
        return;
    }
  }

  /** Applies an update from a peer or the cloud to an open document, after `beforeRemote`. */
  applyRemote(name: string, doc: Y.Doc, update: Uint8Array, origin: unknown): void {
    this.beforeRemote?.(name);
    Y.applyUpdate(doc, update, origin);
  }

  setPresence(state: PresenceState | null): void {
    this.own = state;
    for (const peer of this.peers.values()) {
      if (!state || this.mayShow(peer, state)) peer.send({ t: "presence", deviceId: this.deviceId, state });
    }
  }

  onPresence(listener: (presence: ReadonlyMap<string, PresenceState>) => void): () => void {
    this.presenceListeners.add(listener);
    return () => this.presenceListeners.delete(listener);
  }

  emitPresence(): void {
    for (const listener of this.presenceListeners) listener(this.presence);
  }

  mayShow(peer: Peer, state: PresenceState): boolean {
    return !state.doc || mayRead(peer.role, state.doc);
  }

  relayPresence(from: string, deviceId: string, state: PresenceState | null): void {
    for (const peer of this.peers.values()) {
      if (peer.id === from || peer.id === deviceId) continue;
      if (!state || this.mayShow(peer, state)) peer.send({ t: "presence", deviceId, state });
    }
  }
}
