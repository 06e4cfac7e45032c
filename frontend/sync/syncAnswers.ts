// The answers to peers' state vectors. A peer gets only what it lacks: what it says it has and,
// on this connection, what it was already answered. One answer per peer and document is in flight
// at a time; requests that come meanwhile fold into the newest. Equal answers on one document state
// are encoded once.
import * as Y from "yjs";
import type { WireMessage } from "./messages";

/** The side of a peer the answers need; `flushed` settles once what was sent so far has left. */
export interface AnswerPeer {
  id: string;
  send(message: WireMessage): void;
  flushed?(): Promise<void>;
}

type Clocks = Map<number, number>;

interface Slot {
  flying: boolean;
  /** The newest request that came while an answer was in flight. */
  pending: Clocks | null;
  /** The document's state vector at this peer's last answer: the peer holds all of it. */
  answered: Clocks | null;
}

/** How many answers a document keeps until it next changes. */
const cachedAnswers = 4;

export class SyncAnswers {
  private readonly slots = new WeakMap<AnswerPeer, Map<string, Slot>>();
  private readonly caches = new WeakMap<Y.Doc, Map<string, Uint8Array>>();

  /** `live` tells whether a peer still takes answers (a folded request waits for its turn). */
  constructor(private readonly live: (peer: AnswerPeer) => boolean) {}

  /** Answers the peer's `sync1` for the document, now or once its answer in flight has left. */
  request(peer: AnswerPeer, name: string, doc: Y.Doc, stateVector: Uint8Array): void {
    const wanted = Y.decodeStateVector(stateVector);
    const slot = this.slot(peer, name);
    if (slot.flying) slot.pending = wanted;
    else this.answer(peer, name, doc, slot, wanted);
  }

  private slot(peer: AnswerPeer, name: string): Slot {
    let slots = this.slots.get(peer);
    if (!slots) this.slots.set(peer, (slots = new Map()));
    let slot = slots.get(name);
    if (!slot) slots.set(name, (slot = { flying: false, pending: null, answered: null }));
    return slot;
  }

  private answer(peer: AnswerPeer, name: string, doc: Y.Doc, slot: Slot, wanted: Clocks): void {
    const current = Y.decodeStateVector(Y.encodeStateVector(doc));
    const update = this.encode(doc, wanted, slot.answered, current);
    slot.answered = current;
    peer.send({ t: "sync2", doc: name, update });
    if (!peer.flushed) return;
    slot.flying = true;
    void peer.flushed().then(() => {
      slot.flying = false;
      const next = slot.pending;
      slot.pending = null;
      if (next && this.live(peer)) this.answer(peer, name, doc, slot, next);
    });
  }

  private encode(doc: Y.Doc, wanted: Clocks, answered: Clocks | null, current: Clocks): Uint8Array {
    // Updates waiting for what they build on are answered too, and filtered by the full vector.
    if (doc.store.pendingStructs || doc.store.pendingDs) {
      return Y.encodeStateAsUpdate(doc, Y.encodeStateVector(answered ? atLeast(wanted, answered) : wanted));
    }
    // Only the document's own clients, each up to its clock, shape the answer.
    const shaping: Clocks = new Map();
    for (const [client, clock] of current) {
      const has = Math.min(Math.max(wanted.get(client) ?? 0, answered?.get(client) ?? 0), clock);
      if (has > 0) shaping.set(client, has);
    }
    const key = [...shaping].sort((a, b) => a[0] - b[0]).join(";");
    const cache = this.cacheOf(doc);
    let update = cache.get(key);
    if (!update) {
      update = Y.encodeStateAsUpdate(doc, Y.encodeStateVector(shaping));
      if (cache.size >= cachedAnswers) cache.delete(cache.keys().next().value!);
      cache.set(key, update);
    }
    return update;
  }

  private cacheOf(doc: Y.Doc): Map<string, Uint8Array> {
    let cache = this.caches.get(doc);
    if (!cache) {
      const answers = new Map<string, Uint8Array>();
      doc.on("afterTransaction", () => answers.clear());
      this.caches.set(doc, (cache = answers));
    }
    return cache;
  }
}

/** Each client's larger clock of the two vectors. */
function atLeast(a: Clocks, b: Clocks): Clocks {
  const out = new Map(a);
  for (const [client, clock] of b) if (clock > (out.get(client) ?? 0)) out.set(client, clock);
  return out;
}
