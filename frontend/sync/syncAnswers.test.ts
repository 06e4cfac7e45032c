import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import type { WireMessage } from "./messages";
import { Replica, type Peer } from "./replica";

const empty = Y.encodeStateVector(new Y.Doc());
const sync1 = (stateVector = empty): WireMessage => ({ t: "sync1", doc: "script:main", stateVector });

/** A peer that keeps the answers it gets; while `hold` is on, what it was sent has not left. */
function answered(id = "phone") {
  const answers: Uint8Array[] = [];
  let held: { promise: Promise<void>; release: () => void } | null = null;
  const peer: Peer = {
    id,
    role: "read_only",
    send: (m) => void (m.t === "sync2" && answers.push(m.update)),
    flushed: () => held?.promise ?? Promise.resolve(),
  };
  return {
    peer,
    answers,
    hold() {
      let release = () => {};
      const promise = new Promise<void>((ok) => (release = ok));
      held = { promise, release };
    },
    release() {
      held?.release();
      held = null;
    },
    /** Every answer applied in order to an empty document. */
    copy() {
      const doc = new Y.Doc();
      for (const update of answers) Y.applyUpdate(doc, update);
      return doc.getText("t").toString();
    },
  };
}

async function hubWith(text: string) {
  const hub = new Replica({ deviceId: "mac", projectId: "p", role: "owner" });
  const doc = await hub.open("script:main");
  doc.getText("t").insert(0, text);
  return { hub, doc };
}

const typeAt = (doc: Y.Doc, text: string) => doc.getText("t").insert(doc.getText("t").length, text);
const clientsOf = (update: Uint8Array) => new Set(Y.decodeUpdate(update).structs.map((s) => s.id.client));

describe("answers to a state vector", () => {
  it("sends a peer that floods empty state vectors the document once, then only what changed", async () => {
    const { hub, doc } = await hubWith("INT. HOUSE - DAY ".repeat(500));
    const phone = answered();
    hub.connect(phone.peer);
    for (let i = 0; i < 100; i++) {
      if (i % 25 === 24) typeAt(doc, ` edit ${i}`);
      await hub.receive("phone", sync1());
    }
    const full = Y.encodeStateAsUpdate(doc).length;
    expect(phone.answers).toHaveLength(100);
    expect(phone.answers.filter((a) => a.length > full / 2)).toHaveLength(1);
    expect(phone.answers.slice(1).every((a) => a.length < 100)).toBe(true);
    // An honest peer is served: each answer after real changes carries them.
    expect(phone.copy()).toBe(doc.getText("t").toString());
  });

  it("gives an honest peer's own state vector the changes it lacks, and a new connection everything", async () => {
    const { hub, doc } = await hubWith("FADE IN:");
    const first = answered();
    hub.connect(first.peer);
    await hub.receive("phone", sync1());
    const mirror = new Y.Doc();
    Y.applyUpdate(mirror, first.answers[0]);
    typeAt(doc, " A ferry.");
    await hub.receive("phone", sync1(Y.encodeStateVector(mirror)));
    expect(first.copy()).toBe("FADE IN: A ferry.");
    expect(clientsOf(first.answers[1])).toEqual(new Set([doc.clientID]));

    // The same device on a new connection holds nothing it was sent before.
    const again = answered();
    hub.connect(again.peer);
    await hub.receive("phone", sync1());
    expect(again.copy()).toBe("FADE IN: A ferry.");
  });

  it("still sends a peer whose state vector is up to date the deletions it lacks", async () => {
    const { hub, doc } = await hubWith("FADE IN: rain");
    const device = new Y.Doc();
    Y.applyUpdate(device, Y.encodeStateAsUpdate(doc));
    doc.getText("t").delete(8, 5);
    expect(Y.encodeStateVector(device)).toEqual(Y.encodeStateVector(doc));
    const phone = answered();
    hub.connect(phone.peer);
    await hub.receive("phone", sync1(Y.encodeStateVector(device)));
    Y.applyUpdate(device, phone.answers[0]);
    expect(device.getText("t").toString()).toBe("FADE IN:");
  });

  it("passes on an update still waiting for what it builds on, to every asking", async () => {
    const { hub, doc } = await hubWith("");
    const writer = new Y.Doc();
    typeAt(writer, "ab");
    const first = Y.encodeStateAsUpdate(writer);
    const before = Y.encodeStateVector(writer);
    typeAt(writer, "c");
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(writer, before));
    expect(doc.store.pendingStructs).not.toBeNull();
    const phone = answered();
    hub.connect(phone.peer);
    await hub.receive("phone", sync1());
    await hub.receive("phone", sync1());
    for (const answer of phone.answers) {
      const device = new Y.Doc();
      Y.applyUpdate(device, answer);
      Y.applyUpdate(device, first);
      expect(device.getText("t").toString()).toBe("abc");
    }
  });

  it("encodes equal answers once per document state", async () => {
    const { hub, doc } = await hubWith("FADE IN:");
    const [a, b, c] = ["a", "b", "c"].map(answered);
    for (const p of [a, b, c]) hub.connect(p.peer);
    await hub.receive("a", sync1());
    await hub.receive("b", sync1());
    expect(b.answers[0]).toBe(a.answers[0]);
    typeAt(doc, "!");
    await hub.receive("c", sync1());
    expect(c.answers[0]).not.toBe(a.answers[0]);
    expect(c.copy()).toBe("FADE IN:!");
  });

  it("refuses a state vector it cannot read, so the transport can close", async () => {
    const { hub } = await hubWith("x");
    hub.connect(answered().peer);
    await expect(hub.receive("phone", sync1(Uint8Array.of(5, 1)))).rejects.toThrow();
  });
});

describe("one answer in flight per peer and document", () => {
  it("holds later requests until the answer has left, then answers only the newest", async () => {
    const { hub, doc } = await hubWith("FADE IN:");
    const phone = answered();
    hub.connect(phone.peer);
    phone.hold();
    await hub.receive("phone", sync1());
    // Two writers' changes; the peer then claims one writer's, then the other's.
    const base = Y.encodeStateAsUpdate(doc);
    const writers = ["one", "two"].map((word) => {
      const writer = new Y.Doc();
      Y.applyUpdate(writer, base);
      typeAt(writer, ` ${word}`);
      return writer;
    });
    for (const writer of writers) Y.applyUpdate(doc, Y.encodeStateAsUpdate(writer));
    await hub.receive("phone", sync1(Y.encodeStateVector(writers[0])));
    await hub.receive("phone", sync1(Y.encodeStateVector(writers[1])));
    expect(phone.answers).toHaveLength(1);
    phone.release();
    await expect.poll(() => phone.answers.length).toBe(2);
    // The newest request claimed the second writer's words: only the first's are sent.
    expect(clientsOf(phone.answers[1])).toEqual(new Set([writers[0].clientID]));
    await Promise.resolve();
    expect(phone.answers).toHaveLength(2);
  });

  it("drops the held request of a peer that has gone", async () => {
    const { hub } = await hubWith("FADE IN:");
    const phone = answered();
    hub.connect(phone.peer);
    phone.hold();
    await hub.receive("phone", sync1());
    await hub.receive("phone", sync1());
    hub.disconnect("phone", phone.peer);
    const flushed = phone.peer.flushed!();
    phone.release();
    await flushed;
    await Promise.resolve();
    expect(phone.answers).toHaveLength(1);
  });

  it("answers other peers and documents while one answer is in flight", async () => {
    const { hub } = await hubWith("FADE IN:");
    const [a, b] = ["a", "b"].map(answered);
    for (const p of [a, b]) hub.connect(p.peer);
    a.hold();
    await hub.receive("a", sync1());
    await hub.receive("b", sync1());
    await hub.receive("a", { t: "sync1", doc: "production", stateVector: empty });
    expect(a.answers).toHaveLength(2);
    expect(b.answers).toHaveLength(1);
  });
});
