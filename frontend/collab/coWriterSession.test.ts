import { beforeEach, describe, expect, it, vi } from "vitest";
import { base64ToBytes, bytesToBase64 } from "../app/base64";
import { makeBlock, makeDocument, type ScriptDocument } from "../model/document";
import { newProjectSecret } from "../sync/boxes";
import { DeviceRegistry, type PairingCode } from "../sync/devices";
import { Replica } from "../sync/replica";
import { readScriptDoc, writeScriptDoc } from "../sync/scriptDoc";
import { memorySecrets } from "../sync/secrets";
import { CoWriterSession, LanJoin, needHost, needWriterRole, type JoinEnv } from "./coWriterSession";
import { HostHandshake, type HostConnection } from "./lanSession";
import { presenceColor, presenceColors, scriptCursors } from "./presence";

function events() {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  return {
    emit: (event: string, payload: unknown) => handlers.get(event)?.forEach((h) => h(payload)),
    listen: (event: string, handler: (payload: unknown) => void) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => set.delete(handler);
    },
  };
}

/** A hub Mac in memory: each lan_join reaches a real HostHandshake, whose challenge beats the answer. */
async function hubMac() {
  const registry = new DeviceRegistry();
  const hub = new Replica({ deviceId: "desktop", projectId: "doc1", role: "owner" });
  const script = await hub.open("script:main");
  const original = makeDocument("feature", [makeBlock("action", "The ferry horn.", { id: "b1" })]);
  writeScriptDoc(script, { ...original, id: "doc1" }, null);
  const code = await registry.pair({ role: "writer", name: "Sam", projectId: "doc1", projectName: "Night Ferry", projectSecret: newProjectSecret(), host: "127.0.0.1:7420" });
  const bus = events();
  const conns = new Map<number, HostConnection>();
  let next = 0;
  const env: JoinEnv = {
    listen: bus.listen,
    lanJoin: async () => {
      const conn = ++next;
      conns.set(
        conn,
        HostHandshake({
          connectionId: conn,
          socket: { send: (bytes) => queueMicrotask(() => bus.emit("join-frame", { conn, data: bytesToBase64(bytes) })), close: () => queueMicrotask(() => bus.emit("join-close", { conn })) },
          replica: hub,
          registry,
        }),
      );
      await new Promise((r) => setTimeout(r, 5));
      return conn;
    },
    lanSend: async (conn, data) => void conns.get(conn)?.receive(base64ToBytes(data)),
    lanClose: async (conn) => void conns.get(conn)?.closed(),
  };
  return { hub, code, env, script };
}

function hooks() {
  const seen = { scripts: [] as [ScriptDocument, string][], cursors: [] as unknown[], changes: 0 };
  return {
    seen,
    hooks: { onRemoteScript: (d: ScriptDocument, by: string) => seen.scripts.push([d, by]), onPresence: (c: unknown[]) => seen.cursors.push(c), onChange: () => seen.changes++ },
  };
}

beforeEach(() => memorySecrets.clear());

describe("joining a co-writer's Mac", () => {
  it.each<[string, Partial<PairingCode>, string]>([
    ["a producer code", { role: "producer" }, needWriterRole],
    ["a code without host", { host: undefined }, needHost],
  ])("refuses %s and saves nothing", async (_, change, sentence) => {
    const { code, env } = await hubMac();
    const bad = { ...code, ...change } as PairingCode;
    if (change.host === undefined && "host" in change) delete bad.host;
    await expect(CoWriterSession.join(JSON.stringify(bad), hooks().hooks, env)).rejects.toThrow(sentence);
    expect(memorySecrets.has("cowrite-pairing")).toBe(false);
  });

  it("takes the hub's script under the project's name, sends edits only after it, and shows each other's carets", async () => {
    const mac = await hubMac();
    const h = hooks();
    const session = await CoWriterSession.join(`  ${JSON.stringify(mac.code)}  `, h.hooks, mac.env);
    expect(await CoWriterSession.saved()).toEqual(mac.code);
    await vi.waitFor(() => expect(h.seen.scripts[0]?.[1]).toBe("Night Ferry"));
    expect(session.status).toBe("connected");
    const mine = h.seen.scripts[0][0];
    session.push({ ...mine, blocks: [...mine.blocks, makeBlock("action", "She runs.", { id: "b2" })] });
    await vi.waitFor(() => expect(readScriptDoc(mac.script).blocks.map((b) => b.text)).toEqual(["The ferry horn.", "She runs."]));
    session.push({ ...mine, id: "other" });
    session.setCaret("Sam", { blockId: "b2", offset: 3 });
    await vi.waitFor(() => expect(scriptCursors(mac.hub.presence)).toEqual([{ id: mac.code.deviceId, name: "Sam", color: presenceColor(mac.code.deviceId), blockId: "b2", offset: 3 }]));
    mac.hub.setPresence({ user: "Dana", color: "#000", doc: "script:main", blockId: "b1" });
    await vi.waitFor(() => expect(h.seen.cursors.at(-1)).toEqual([{ id: "desktop", name: "Dana", color: presenceColor("desktop"), blockId: "b1" }]));
    writeScriptDoc(mac.script, { ...readScriptDoc(mac.script), blocks: [makeBlock("action", "Fog.", { id: "b3" })] }, null);
    await vi.waitFor(() => expect(h.seen.scripts.at(-1)?.[0].blocks.map((b) => b.text)).toEqual(["Fog."]));
    expect(h.seen.scripts.at(-1)?.[1]).toBe("Dana");
    await session.leave();
    expect(memorySecrets.get("cowrite-pairing")).toBe("");
    expect(h.seen.cursors.at(-1)).toEqual([]);
  });

  it("sends nothing before the first script arrived", async () => {
    const mac = await hubMac();
    const session = new CoWriterSession(mac.code, hooks().hooks, { ...mac.env, lanJoin: () => new Promise(() => {}) });
    await session.start();
    session.push(makeDocument("feature", [makeBlock("action", "early", { id: "e" })]));
    expect(readScriptDoc(session.replica.docs.get("script:main")!).blocks).toEqual([]);
    session.off();
  });
});

describe("the connection loop", () => {
  const code = { v: 2, projectId: "doc1", projectName: "P", deviceId: "dev_1", role: "writer", deviceSecret: "A".repeat(43), keys: {}, host: "127.0.0.1:7420" } as PairingCode;

  it("feeds the first eight frames that beat lan_join's answer, in order, and loses the ninth", async () => {
    const bus = events();
    let answer: (conn: number) => void = () => {};
    const fed: number[] = [];
    const env: JoinEnv = {
      listen: bus.listen,
      lanJoin: () => new Promise((resolve) => (answer = resolve)),
      lanSend: async () => null,
      lanClose: async () => null,
      handshake: () => ({ receive: (b: Uint8Array) => void fed.push(b[0]), closed: () => {}, isClosed: false, closeReason: null }),
    };
    const stop = LanJoin(code, new Replica({ deviceId: "dev_1", projectId: "doc1", role: "writer" }), () => {}, env);
    for (let i = 1; i <= 9; i++) bus.emit("join-frame", { conn: 4, data: bytesToBase64(Uint8Array.of(i)) });
    answer(4);
    await vi.waitFor(() => expect(fed).toEqual([1, 2, 3, 4, 5, 6, 7, 8]));
    bus.emit("join-frame", { conn: 4, data: bytesToBase64(Uint8Array.of(10)) });
    expect(fed.at(-1)).toBe(10);
    stop();
  });

  it("backs off 1, 2, 4, 8, 16, 30, 30 seconds, and retries when a close beat the answer", async () => {
    vi.useFakeTimers();
    try {
      const bus = events();
      const attempts: number[] = [];
      const statuses: string[] = [];
      let fail = true;
      const env: JoinEnv = {
        listen: bus.listen,
        lanJoin: async () => {
          attempts.push(Date.now());
          if (fail) throw new Error("Couldn't reach your co-writer's computer");
          bus.emit("join-close", { conn: 9 });
          return 9;
        },
        lanSend: async () => null,
        lanClose: async () => null,
        handshake: () => ({ receive: () => {}, closed: () => {}, isClosed: false, closeReason: null }),
      };
      const start = Date.now();
      const stop = LanJoin(code, new Replica({ deviceId: "dev_1", projectId: "doc1", role: "writer" }), (s) => statuses.push(s), env);
      await vi.advanceTimersByTimeAsync(1_000 + 2_000 + 4_000 + 8_000 + 16_000 + 30_000 + 30_000 + 10);
      expect(attempts.map((t) => t - start)).toEqual([0, 1_000, 3_000, 7_000, 15_000, 31_000, 61_000, 91_000]);
      fail = false;
      await vi.advanceTimersByTimeAsync(30_000);
      // The answer named a connection already closed: the loop goes on instead of hanging.
      expect(statuses.at(-1)).toBe("offline");
      await vi.advanceTimersByTimeAsync(30_000);
      expect(attempts).toHaveLength(10);
      stop();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("cursor colours", () => {
  // Worked out by hand: hash = hash × 31 + the first UTF-16 unit of each code point, in signed 32 bits;
  // the colour is |hash| mod 6.
  it.each([
    ["", "#3f7fbf"], // 0
    ["a", "#8a5cc2"], // 97
    ["b", "#2f9e8f"], // 98
    ["c", "#c27c2c"], // 99
    ["d", "#b8578f"], // 100
    ["e", "#5c7f2f"], // 101
    ["desktop", "#3f7fbf"], // 1,557,106,716
    ["dev_AAAAAAAAAAAAAAAA", "#2f9e8f"], // wraps to −662,877,206
    ["😃", "#8a5cc2"], // the high surrogate only: 55,357
  ])("gives %j the colour %s", (id, color) => {
    expect(presenceColor(id)).toBe(color);
    expect(presenceColors).toContain(color);
  });
});
