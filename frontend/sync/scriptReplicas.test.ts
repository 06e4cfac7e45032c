// Three replicas editing one script through the hub: typing, scene and block moves, splits, joins,
// inserts and deletes, over a network that reorders and duplicates messages, with reconnects and
// restarts from each replica's stored updates. Every replica must end equal, and every typed word
// whose block survives must still be in the script. SCRIPT_SYNC_SEEDS=n runs n more seeds.
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { makeBlock, validateDocument, type Block } from "../model";
import { seededRandom } from "../model/generated-scripts";
import type { WireMessage } from "./messages";
import { hostPeerId, Replica, type Peer } from "./replica";
import { readScriptDoc, scriptDocName, writeScriptDoc } from "./scriptDoc";
import { MemoryUpdateLog } from "./updateLog";

interface Connection {
  open: boolean;
  hubSide: Peer;
  deviceSide: Peer;
}

interface InFlight {
  to: Replica;
  from: string;
  message: WireMessage;
  connection: Connection;
}

const local = "local";
// Each typed word is one letter of its own, so the check sees what sync keeps or drops, not how two
// concurrent text changes interleave the letters of longer words.
const tokenPattern = /[\u4e00-\u9fff]/g;
const tokensOf = (text: string): string[] => text.match(tokenPattern) ?? [];
const words = (text: string): string[] => text.split(" ").filter(Boolean);

interface Outcome {
  typed: number;
  lost: string[];
}

class ScriptSimulation {
  readonly random: () => number;
  readonly stores = new Map<string, MemoryUpdateLog>();
  hub!: Replica;
  devices: Replica[] = [];
  readonly connections = new Map<string, Connection>();
  pending: InFlight[] = [];
  clients = 0;
  ids = 0;
  // Where each typed word lives as far as the replicas that moved it knew, and the words erased on purpose.
  readonly home = new Map<string, string>();
  readonly erased = new Set<string>();

  constructor(readonly seed: number) {
    this.random = seededRandom(seed);
  }

  pick<T>(list: readonly T[]): T {
    return list[Math.floor(this.random() * list.length)];
  }

  async replica(deviceId: string, role: "owner" | "writer"): Promise<Replica> {
    let store = this.stores.get(deviceId);
    if (!store) this.stores.set(deviceId, (store = new MemoryUpdateLog()));
    const replica = new Replica({ deviceId, projectId: "doc_p", role, store, docNames: [scriptDocName] });
    const doc = await replica.open(scriptDocName);
    // A fresh client id per start, derived from the seed, so a seed replays exactly.
    doc.clientID = this.seed * 1000 + ++this.clients;
    return replica;
  }

  async start(): Promise<void> {
    this.hub = await this.replica("hub", "owner");
    this.devices = [await this.replica("dev_0", "writer"), await this.replica("dev_1", "writer")];
    const blocks: Block[] = [];
    for (let s = 0; s < 4; s++) {
      blocks.push(makeBlock("scene_heading", `INT. ROOM ${"ABCD"[s]} - DAY`, { id: `s${s}` }));
      for (let k = 0; k < 3; k++) blocks.push(makeBlock("action", "Rain falls on the roof", { id: `a${s}_${k}` }));
    }
    writeScriptDoc(this.doc(this.hub), { id: "doc_p", format: "feature", titlePage: { title: "T" }, blocks }, local);
    for (const device of this.devices) this.connect(device);
  }

  doc(replica: Replica): Y.Doc {
    return replica.docs.get(scriptDocName)!;
  }

  connect(device: Replica): void {
    const connection = { open: true } as Connection;
    const queue = (to: Replica, from: string) => (message: WireMessage) => this.pending.push({ to, from, message, connection });
    connection.hubSide = { id: device.deviceId, role: device.role, send: queue(device, hostPeerId) };
    connection.deviceSide = { id: hostPeerId, role: "owner", send: queue(this.hub, device.deviceId) };
    const old = this.connections.get(device.deviceId);
    this.connections.set(device.deviceId, connection);
    this.hub.connect(connection.hubSide);
    device.connect(connection.deviceSide);
    if (old) {
      old.open = false;
      this.hub.disconnect(device.deviceId, old.hubSide);
      device.disconnect(hostPeerId, old.deviceSide);
    }
  }

  /** Stops a replica, dropping what is in flight to and from it, and starts it again from its store. */
  async restart(which: number): Promise<void> {
    if (which === 0) {
      for (const connection of this.connections.values()) connection.open = false;
      this.connections.clear();
      this.hub = await this.replica("hub", "owner");
      for (const device of this.devices) this.connect(device);
      return;
    }
    const old = this.devices[which - 1];
    const connection = this.connections.get(old.deviceId);
    if (connection) {
      connection.open = false;
      this.hub.disconnect(old.deviceId, connection.hubSide);
      this.connections.delete(old.deviceId);
    }
    const fresh = await this.replica(old.deviceId, "writer");
    this.devices[which - 1] = fresh;
    this.connect(fresh);
  }

  async deliver(lossy: boolean): Promise<void> {
    const i = lossy ? Math.floor(this.random() * this.pending.length) : 0;
    const item = this.pending[i];
    // One message in ten is delivered now and again later.
    if (!lossy || this.random() >= 0.1) this.pending.splice(i, 1);
    if (item.connection.open) await item.to.receive(item.from, item.message);
  }

  freshId(): string {
    return `n${this.ids++}`;
  }

  edit(replica: Replica): void {
    const doc = this.doc(replica);
    const record = readScriptDoc(doc);
    const blocks = this.editBlocks([...record.blocks]);
    if (blocks) writeScriptDoc(doc, { ...record, blocks }, local);
  }

  /** One edit of the list, or nothing when the edit picked does not apply. */
  editBlocks(blocks: Block[]): Block[] | undefined {
    if (!blocks.length) return [makeBlock("action", "New", { id: this.freshId() })];
    const roll = this.random();
    const at = Math.floor(this.random() * blocks.length);
    const block = blocks[at];
    if (roll < 0.4) {
      const token = String.fromCharCode(0x4e00 + this.home.size);
      const list = words(block.text);
      list.splice(Math.floor(this.random() * (list.length + 1)), 0, token);
      this.home.set(token, block.id);
      blocks[at] = { ...block, text: list.join(" ") };
    } else if (roll < 0.525) {
      const [moved] = blocks.splice(at, 1);
      blocks.splice(Math.floor(this.random() * (blocks.length + 1)), 0, moved);
    } else if (roll < 0.65) {
      const starts = blocks.flatMap((b, i) => (b.type === "scene_heading" ? [i] : []));
      if (starts.length < 2) return undefined;
      const from = this.pick(starts);
      const next = starts.find((i) => i > from) ?? blocks.length;
      const scene = blocks.splice(from, next - from);
      const rest = [...blocks.flatMap((b, i) => (b.type === "scene_heading" ? [i] : [])), blocks.length];
      blocks.splice(this.pick(rest), 0, ...scene);
    } else if (roll < 0.75) {
      // Split at a word boundary: the words after it go to a new block after this one.
      const list = words(block.text);
      if (list.length < 2) return undefined;
      const cut = 1 + Math.floor(this.random() * (list.length - 1));
      const fresh = makeBlock("action", list.slice(cut).join(" "), { id: this.freshId() });
      for (const token of tokensOf(fresh.text)) this.home.set(token, fresh.id);
      blocks.splice(at, 1, { ...block, text: list.slice(0, cut).join(" ") }, fresh);
    } else if (roll < 0.85) {
      // Join with the next block, which goes.
      const next = blocks[at + 1];
      if (!next || next.type === "scene_heading") return undefined;
      for (const token of tokensOf(next.text)) this.home.set(token, block.id);
      blocks.splice(at, 2, { ...block, text: [...words(block.text), ...words(next.text)].join(" ") });
    } else if (roll < 0.9) {
      const list = words(block.text);
      const i = list.findIndex((w) => tokensOf(w).length > 0);
      if (i < 0) return undefined;
      for (const token of tokensOf(list[i])) this.erased.add(token);
      list.splice(i, 1);
      blocks[at] = { ...block, text: list.join(" ") };
    } else if (roll < 0.95) {
      blocks.splice(at + 1, 0, makeBlock("dialogue", "Hi there", { id: this.freshId() }));
    } else {
      if (blocks.length < 4 || block.type === "scene_heading") return undefined;
      blocks.splice(at, 1);
    }
    return blocks;
  }

  async run(steps: number): Promise<void> {
    for (let step = 0; step < steps; step++) {
      const roll = this.random();
      if (roll < 0.35) this.edit(this.pick([this.hub, ...this.devices]));
      else if (roll < 0.36) this.connect(this.pick(this.devices));
      else if (roll < 0.365) await this.restart(Math.floor(this.random() * 3));
      else if (this.pending.length) await this.deliver(true);
    }
    for (const device of this.devices) this.connect(device);
    let guard = 0;
    while (this.pending.length) {
      await this.deliver(false);
      if (++guard > 500_000) throw new Error("the network never drained");
    }
  }

  outcome(): Outcome {
    const script = readScriptDoc(this.doc(this.hub));
    for (const device of this.devices) {
      expect(Y.encodeStateVector(this.doc(device))).toEqual(Y.encodeStateVector(this.doc(this.hub)));
      expect(readScriptDoc(this.doc(device))).toEqual(script);
    }
    expect(() => validateDocument(script)).not.toThrow();
    const ids = new Set(script.blocks.map((b) => b.id));
    expect(ids.size).toBe(script.blocks.length);
    const present = new Set(script.blocks.flatMap((b) => tokensOf(b.text)));
    const lost: string[] = [];
    for (const [token, home] of this.home) {
      if (!this.erased.has(token) && ids.has(home) && !present.has(token)) lost.push(token);
    }
    return { typed: this.home.size, lost };
  }
}

async function simulate(seed: number, steps: number): Promise<Outcome> {
  const sim = new ScriptSimulation(seed);
  await sim.start();
  await sim.run(steps);
  return sim.outcome();
}

describe("three replicas editing one script", () => {
  it.each([1, 2, 3, 7, 42, 2026])("end equal and lose no typed word (seed %i)", async (seed) => {
    const { typed, lost } = await simulate(seed, 2_400);
    expect(typed).toBeGreaterThan(200);
    expect(lost).toEqual([]);
  });

  const more = Number(process.env.SCRIPT_SYNC_SEEDS ?? 0);
  it.runIf(more > 0)(`end equal and lose no typed word over ${more} more seeds`, async () => {
    const failures: string[] = [];
    let typed = 0;
    for (let seed = 1000; seed < 1000 + more; seed++) {
      const outcome = await simulate(seed, 2_400);
      typed += outcome.typed;
      if (outcome.lost.length) failures.push(`seed ${seed}: ${outcome.lost.length} of ${outcome.typed} lost`);
    }
    console.log(`${more} seeds, ${typed} words typed, ${failures.length} seeds lost words`);
    expect(failures).toEqual([]);
  }, 600_000);
});
