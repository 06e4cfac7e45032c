import { describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { generateScript } from "../model/generated-scripts";
import { deviceMac, newProjectSecret, openBox, toBase64Url } from "../sync/boxes";
import { DeviceRegistry, type PairingCode } from "../sync/devices";
import { joinLabel, lanFrameContext } from "../sync/labels";
import type { WireMessage } from "../sync/messages";
import { Replica } from "../sync/replica";
import { readScriptDoc, writeScriptDoc } from "../sync/scriptDoc";
import { FrameCipher, decodeFrame, encodeFrame, frameLimit, handshakeFrameLimit, lanBaseLabel, lanSessionKey } from "./lanFrames";
import { DeviceHandshake, HostHandshake, anotherProject, type FrameSocket } from "./lanSession";
import { serialQueue } from "./serialQueue";

const projectId = "proj1";

interface Wire {
  socket: FrameSocket & { frames: Uint8Array[]; closes: number };
  target?: { receive(bytes: Uint8Array): void };
  /** When false, frames are only recorded. */
  deliver: boolean;
}

function wire(log: string[], name: string): Wire {
  const w: Wire = {
    deliver: true,
    socket: {
      frames: [],
      closes: 0,
      send(bytes) {
        w.socket.frames.push(bytes);
        log.push(`${name}:${bytes[0] === 123 ? "plain" : "sealed"}`);
        if (w.deliver) queueMicrotask(() => w.target?.receive(bytes));
      },
      close() {
        w.socket.closes++;
      },
    },
  };
  return w;
}

async function fixture(role: "writer" | "crew" | "read_only" = "writer") {
  let now = 1_000_000;
  const registry = new DeviceRegistry([], () => now);
  const pairing = await registry.pair({ role, name: "Phone", projectId, projectName: "Show", projectSecret: newProjectSecret() });
  const hubReplica = new Replica({ deviceId: "desktop", projectId, role: "owner" });
  const script = await hubReplica.open("script:main");
  script.getText("t").insert(0, "INT. HOUSE");
  await hubReplica.open("production");
  return { registry, pairing, hubReplica, advance: (ms: number) => (now += ms) };
}

type Fixture = Awaited<ReturnType<typeof fixture>>;

/** A real hub and a real device joined in memory. */
function joined(f: Fixture, connectionId = 1) {
  const log: string[] = [];
  const toDevice = wire(log, "hub");
  const toHub = wire(log, "device");
  const deviceReplica = new Replica({ deviceId: f.pairing.deviceId, projectId, role: f.pairing.role, docNames: ["script:main", "production"] });
  const device = DeviceHandshake({ socket: toHub.socket, replica: deviceReplica, pairing: f.pairing });
  const authenticated: string[] = [];
  toDevice.target = { receive: (b) => (log.push("device<-"), device.receive(b)) };
  const hub = HostHandshake({
    connectionId,
    socket: toDevice.socket,
    replica: f.hubReplica,
    registry: f.registry,
    onAuthenticated: (id, r) => authenticated.push(`${id}:${r}`),
  });
  toHub.target = hub;
  return { log, toDevice, toHub, device, hub, deviceReplica, authenticated };
}

const text = (replica: Replica, name = "script:main") => replica.docs.get(name)?.getText("t").toString();

/** A hand-driven device: answers the challenge itself and seals what the test chooses. */
async function manualDevice(f: Fixture, options: { auth?: Partial<{ deviceId: string; mac: Uint8Array }>; delay?: number } = {}) {
  const socket = wire([], "hub");
  socket.deliver = false;
  const hub = HostHandshake({ connectionId: 7, socket: socket.socket, replica: f.hubReplica, registry: f.registry });
  const challenge = decodeFrame(socket.socket.frames[0]);
  if (challenge?.t !== "challenge") throw new Error("no challenge");
  if (options.delay) f.advance(options.delay);
  const mac = await deviceMac(f.pairing.deviceSecret, challenge.nonce);
  const key = await lanSessionKey(f.pairing.deviceSecret, challenge.nonce);
  const cipher = new FrameCipher(key, lanBaseLabel(projectId, f.pairing.deviceId), "to-hub");
  const auth = { t: "auth" as const, deviceId: f.pairing.deviceId, mac, ...options.auth };
  return { hub, socket: socket.socket, cipher, key, auth, nonce: challenge.nonce };
}

// A generous ceiling: opening an 11 MB frame on a busy machine takes seconds.
const settled = (connection: { isClosed: boolean }) => vi.waitFor(() => expect(connection.isClosed).toBe(true), { timeout: 60_000, interval: 20 });
const hello: WireMessage = { t: "presence", deviceId: "x", state: null };

describe("frames", () => {
  it("carries binary fields as base64url text and reads them back", () => {
    const mac = Uint8Array.from({ length: 32 }, (_, i) => 250 - i);
    const bytes = encodeFrame({ t: "auth", deviceId: "dev_1", mac });
    const json = JSON.parse(new TextDecoder().decode(bytes));
    expect(json.mac).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(decodeFrame(bytes)).toEqual({ t: "auth", deviceId: "dev_1", mac });
  });

  it("writes the JSON of the message with each binary field as base64url text", () => {
    const json = (message: WireMessage) =>
      JSON.stringify(Object.fromEntries(Object.entries(message).map(([k, v]) => [k, v instanceof Uint8Array ? toBase64Url(v) : v])));
    const bytes = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i * 97 + 251) & 255);
    const messages: WireMessage[] = [0, 1, 2, 3, 4, 5, 62].flatMap((n) => [
      { t: "sync2", doc: "script:main", update: bytes(n) },
      { t: "auth", deviceId: 'dév "1"\u0000', mac: bytes(n) },
    ]);
    messages.push({ t: "presence", deviceId: "x", state: { user: "Ann", color: "#f00", offset: undefined } }, { t: "presence", deviceId: "x", state: null });
    for (const message of messages) expect(new TextDecoder().decode(encodeFrame(message))).toBe(json(message));
  });

  it.each([
    ["bad UTF-8", Uint8Array.of(0x7b, 0xff, 0x7d)],
    ["bad JSON", new TextEncoder().encode("{\"t\":")],
    ["a base64url error", new TextEncoder().encode('{"t":"challenge","nonce":"ab+/"}')],
    ["a message that does not validate", new TextEncoder().encode('{"t":"challenge","nonce":"AAAA"}')],
    ["an array", new TextEncoder().encode("[]")],
  ])("answers null for %s", (_, bytes) => {
    expect(decodeFrame(bytes)).toBeNull();
  });

  it("seals with the base label, the direction tag and the counter in decimal", async () => {
    const key = await lanSessionKey("A".repeat(43), new Uint8Array(32));
    const cipher = new FrameCipher(key, lanBaseLabel(projectId, "dev_1"), "to-hub");
    await cipher.seal(hello);
    const second = await cipher.seal(hello);
    expect(second[0]).toBe(1);
    const plain = await openBox(key, second, joinLabel(lanFrameContext(projectId, "dev_1", "to-hub"), 1));
    expect(decodeFrame(plain)).toEqual(hello);
  });

  it("keeps the limits", () => {
    expect(handshakeFrameLimit).toBe(1_024);
    expect(frameLimit).toBe(11_748_148);
  });
});

describe("serialQueue", () => {
  it("runs one input at a time in arrival order and carries on after a failure", async () => {
    const seen: string[] = [];
    const failures: unknown[] = [];
    const push = serialQueue<number>(async (n) => {
      seen.push(`start ${n}`);
      await new Promise((r) => setTimeout(r, 3 - n));
      if (n === 1) throw new Error("one");
      seen.push(`end ${n}`);
    }, (e) => failures.push(e));
    push(0);
    push(1);
    push(2);
    await vi.waitFor(() => expect(seen).toHaveLength(5));
    expect(seen).toEqual(["start 0", "end 0", "start 1", "start 2", "end 2"]);
    expect(failures).toEqual([new Error("one")]);
  });
});

describe("a LAN session between a hub and a device", () => {
  it("authenticates, trusts before connecting and syncs both ways", async () => {
    const f = await fixture();
    const s = joined(f);
    await vi.waitFor(() => expect(text(s.deviceReplica)).toBe("INT. HOUSE"));
    expect(s.authenticated).toEqual([`${f.pairing.deviceId}:writer`]);
    expect(s.hub.deviceId).toBe(f.pairing.deviceId);
    expect(s.hub.role).toBe("writer");
    // Only the first frame each way is plain.
    expect(s.toDevice.socket.frames.slice(1).every((b) => b[0] === 1)).toBe(true);
    expect(s.toHub.socket.frames.slice(1).every((b) => b[0] === 1)).toBe(true);
    // The writer's role never receives production.
    expect(s.deviceReplica.docs.has("production")).toBe(false);

    s.deviceReplica.docs.get("script:main")!.getText("t").insert(10, " - NIGHT");
    await vi.waitFor(() => expect(text(f.hubReplica)).toBe("INT. HOUSE - NIGHT"));
    expect(s.hub.isClosed).toBe(false);
    expect(s.device.isClosed).toBe(false);
  });

  it("holds the device's sealed frames until the hub's first sealed frame has opened", async () => {
    const f = await fixture();
    const s = joined(f);
    await vi.waitFor(() => expect(text(s.deviceReplica)).toBe("INT. HOUSE"));
    const firstSealedFromDevice = s.log.indexOf("device:sealed");
    const firstSealedToDevice = s.log.findIndex((e, i) => e === "device<-" && i > s.log.indexOf("hub:sealed"));
    expect(s.log.slice(0, 2)).toEqual(["hub:plain", "device<-"]);
    expect(firstSealedToDevice).toBeGreaterThan(0);
    expect(firstSealedFromDevice).toBeGreaterThan(firstSealedToDevice);
  });

  it("refuses a pairing for another project before sending anything", async () => {
    const f = await fixture();
    const socket = wire([], "device");
    const other = new Replica({ deviceId: "d", projectId: "projB", role: "writer" });
    expect(() => DeviceHandshake({ socket: socket.socket, replica: other, pairing: f.pairing })).toThrow(anotherProject);
    expect(socket.socket.frames).toEqual([]);
  });

  it("keeps a reconnected device's new peer when the old connection closes late", async () => {
    const f = await fixture();
    const first = joined(f, 1);
    await vi.waitFor(() => expect(text(first.deviceReplica)).toBe("INT. HOUSE"));
    const second = joined(f, 2);
    await vi.waitFor(() => expect(text(second.deviceReplica)).toBe("INT. HOUSE"));
    const current = f.hubReplica.peers.get(f.pairing.deviceId);
    first.hub.closed();
    expect(f.hubReplica.peers.get(f.pairing.deviceId)).toBe(current);
    second.hub.closed();
    expect(f.hubReplica.peers.has(f.pairing.deviceId)).toBe(false);
  });
});

describe("the hub closes the connection", () => {
  const padded = (message: WireMessage, size: number) => {
    const bytes = encodeFrame(message);
    const out = new Uint8Array(size).fill(0x20);
    out.set(bytes.subarray(0, bytes.length - 1));
    out[size - 1] = 0x7d;
    return out;
  };

  it.each<[string, (d: Awaited<ReturnType<typeof manualDevice>>, f: Fixture) => Promise<Uint8Array> | Uint8Array, string, { delay?: number; revoke?: boolean; auth?: object }]>([
    ["a first frame of 1,025 bytes", (d) => padded(d.auth, 1_025), "Handshake too large", {}],
    ["a first frame of 1,024 bytes is decoded (wrong MAC)", (d) => padded({ ...d.auth, mac: new Uint8Array(32) }, 1_024), "Not paired", {}],
    ["anything but auth", () => encodeFrame({ t: "challenge", nonce: new Uint8Array(32) }), "Expected auth", {}],
    ["bytes that are no message", () => Uint8Array.of(1, 2, 3), "Expected auth", {}],
    ["an auth 30,001 ms after the challenge", (d) => encodeFrame(d.auth), "Not paired", { delay: 30_001 }],
    ["an auth from a revoked device", (d) => encodeFrame(d.auth), "Not paired", { revoke: true }],
    ["an auth for an unknown device", (d) => encodeFrame(d.auth), "Not paired", { auth: { deviceId: "dev_nobody" } }],
    ["a sealed auth after authentication", (d) => d.cipher.seal(d.auth), "Bad frame", {}],
    ["a sealed challenge after authentication", (d) => d.cipher.seal({ t: "challenge", nonce: d.nonce }), "Bad frame", {}],
    ["a first sealed frame under counter 1", async (d) => (await d.cipher.seal(hello), d.cipher.seal(hello)), "Decryption failed: wrong key or tampered data", {}],
    ["a reflected frame (the hub-to-device tag)", (d) => new FrameCipher(d.key, d.cipher.base, "to-device").seal(hello), "Decryption failed: wrong key or tampered data", {}],
    ["a sealed frame of 11,748,149 bytes", () => new Uint8Array(frameLimit + 1).fill(1), "Frame too large", {}],
    ["a sealed frame of exactly 11,748,148 bytes is opened", () => new Uint8Array(frameLimit).fill(1), "Decryption failed: wrong key or tampered data", {}],
  ])("on %s", async (name, frame, reason, setup) => {
    const f = await fixture();
    if (setup.revoke) f.registry.revoke(f.pairing.deviceId);
    const d = await manualDevice(f, { delay: setup.delay, auth: setup.auth as never });
    const afterAuth = /after authentication|sealed frame|reflected/.test(name);
    if (afterAuth) {
      d.hub.receive(encodeFrame(d.auth));
      await vi.waitFor(() => expect(d.hub.role).toBe("writer"));
    }
    d.hub.receive(await frame(d, f));
    await settled(d.hub);
    expect(d.hub.closeReason).toBe(reason);
    expect(d.socket.closes).toBe(1);
    expect(f.hubReplica.peers.has(f.pairing.deviceId)).toBe(false);
  });

  it("counts a frame that fails to open, so a replayed frame never opens", async () => {
    const f = await fixture();
    const d = await manualDevice(f);
    d.hub.receive(encodeFrame(d.auth));
    await vi.waitFor(() => expect(d.hub.role).toBe("writer"));
    const first = await d.cipher.seal({ t: "presence", deviceId: "x", state: { user: "A", color: "#f00" } });
    d.hub.receive(first);
    await vi.waitFor(() => expect(f.hubReplica.presence.size).toBe(1));
    d.hub.receive(first);
    await settled(d.hub);
    expect(d.hub.closeReason).toBe("Decryption failed: wrong key or tampered data");
  });

  it("closes once and ignores the frames still queued", async () => {
    const f = await fixture();
    const d = await manualDevice(f);
    d.hub.receive(encodeFrame(d.auth));
    await vi.waitFor(() => expect(d.hub.role).toBe("writer"));
    const receive = vi.spyOn(f.hubReplica, "receive");
    d.hub.receive(Uint8Array.of(9));
    d.hub.receive(await d.cipher.seal(hello));
    d.hub.closed();
    d.hub.closed();
    await new Promise((r) => setTimeout(r, 20));
    expect(receive).not.toHaveBeenCalled();
    expect(d.socket.closes).toBe(1);
  });

  it("sends nothing once closed", async () => {
    const f = await fixture();
    const s = joined(f);
    await vi.waitFor(() => expect(text(s.deviceReplica)).toBe("INT. HOUSE"));
    s.hub.closed();
    const sent = s.toDevice.socket.frames.length;
    f.hubReplica.docs.get("script:main")!.getText("t").insert(0, "X");
    await new Promise((r) => setTimeout(r, 20));
    expect(s.toDevice.socket.frames.length).toBe(sent);
  });
});

describe("the device closes the connection", () => {
  async function device(pairing: PairingCode) {
    const socket = wire([], "device");
    const replica = new Replica({ deviceId: pairing.deviceId, projectId, role: pairing.role });
    return { socket: socket.socket, session: DeviceHandshake({ socket: socket.socket, replica, pairing }) };
  }

  it.each<[string, (nonce: Uint8Array) => Uint8Array, string]>([
    ["a first frame of 1,025 bytes", () => new Uint8Array(1_025).fill(0x20), "Handshake too large"],
    ["anything but a challenge", () => encodeFrame(hello), "Expected challenge"],
  ])("on %s", async (_, frame, reason) => {
    const f = await fixture();
    const d = await device(f.pairing);
    d.session.receive(frame(new Uint8Array(32)));
    await settled(d.session);
    expect(d.session.closeReason).toBe(reason);
    expect(d.socket.frames).toEqual([]);
  });

  it("on a plain frame after the challenge and on the hub's replayed sealed frame", async () => {
    const f = await fixture();
    const s = joined(f);
    await vi.waitFor(() => expect(text(s.deviceReplica)).toBe("INT. HOUSE"));
    s.device.receive(s.toDevice.socket.frames[1]);
    await settled(s.device);
    expect(s.device.closeReason).toBe("Decryption failed: wrong key or tampered data");
    expect(s.deviceReplica.peers.size).toBe(0);
  });
});

describe("a device that floods the hub with requests for the whole script", () => {
  // Sealing, opening and reading a 6,000-block script take a minute on a busy machine: a ceiling of its own.
  it("gets the 6,000-block script sealed once, and only the newest request answered once that has left", async () => {
    const f = await fixture("read_only");
    writeScriptDoc(f.hubReplica.docs.get("script:main")!, generateScript({ blocks: 6000, seed: 3 }), "me");
    const d = await manualDevice(f);
    // The transport takes nothing until the test lets it.
    let letGo = () => {};
    const taken = new Promise<void>((ok) => (letGo = ok));
    const record = d.socket.send.bind(d.socket);
    d.socket.send = (bytes) => (record(bytes), taken);
    const seen: WireMessage[] = [];
    const answers = async () => {
      for (const frame of d.socket.frames.slice(1 + seen.length)) seen.push((await d.cipher.open(frame))!);
      return seen.flatMap((m) => (m.t === "sync2" ? [m.update] : []));
    };

    d.hub.receive(encodeFrame(d.auth));
    await vi.waitFor(() => expect(d.hub.role).toBe("read_only"));
    const empty = Y.encodeStateVector(new Y.Doc());
    for (let i = 0; i < 100; i++) d.hub.receive(await d.cipher.seal({ t: "sync1", doc: "script:main", stateVector: empty }));
    d.hub.receive(await d.cipher.seal({ t: "presence", deviceId: "x", state: { user: "A", color: "#f00" } }));
    const slow = { timeout: 240_000 };
    await vi.waitFor(() => expect(f.hubReplica.presence.size).toBe(1), slow);
    await vi.waitFor(async () => expect(await answers()).toHaveLength(1), slow);
    letGo();
    await vi.waitFor(async () => expect(await answers()).toHaveLength(2), slow);

    const [whole, newest] = await answers();
    const sealed = d.socket.frames.reduce((sum, frame) => sum + frame.length, 0);
    expect(newest.length).toBeLessThan(100);
    expect(sealed).toBeLessThan(whole.length * 1.4 + 4_096);
    const copy = new Y.Doc();
    for (const update of [whole, newest]) Y.applyUpdate(copy, update);
    expect(readScriptDoc(copy).blocks).toHaveLength(6000);
    expect(d.hub.isClosed).toBe(false);
  }, 300_000);
});
