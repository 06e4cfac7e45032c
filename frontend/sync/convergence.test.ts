// Replicas of every role editing through the writers over a network that reorders, duplicates,
// delays and drops messages, with reconnects whose old close arrives late; after a reconnect and a
// lossless drain every device must read what the hub reads.
import { describe, expect, it } from "vitest";
import { seededRandom } from "../model/generated-scripts";
import * as Y from "yjs";
import { makeBlock, makeDocument, validateDocument, type Block, type ScriptDocument } from "../model";
import { emptyBudget, type BudgetLine } from "../production/budget";
import { readBudgetDoc, writeBudgetDoc } from "./budgetDoc";
import type { WireMessage } from "./messages";
import { readProductionDoc, writeProductionDoc, type SyncedCollection } from "./productionDoc";
import { hostPeerId, projectDocNames, Replica, type Peer } from "./replica";
import { mayRead, mayWrite, type Role } from "./roles";
import { readScriptDoc, writeScriptDoc } from "./scriptDoc";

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
const chars = ["a", "b", " ", "😀", "é", "Z"];
const lists: SyncedCollection[] = ["schedules", "contacts", "shots"];

class Simulation {
  readonly random: () => number;
  readonly hub: Replica;
  readonly devices: Replica[];
  readonly connections = new Map<Replica, Connection>();
  pending: InFlight[] = [];
  lossy = true;
  idCounter = 0;

  constructor(seed: number, roles: Role[]) {
    this.random = seededRandom(seed);
    this.hub = new Replica({ deviceId: "hub", projectId: "doc_p", role: "owner" });
    this.devices = roles.map((role, i) => new Replica({ deviceId: `dev_${i}`, projectId: "doc_p", role }));
  }

  pick<T>(list: readonly T[]): T {
    return list[Math.floor(this.random() * list.length)];
  }

  async start(): Promise<void> {
    for (const r of [this.hub, ...this.devices]) {
      for (const name of projectDocNames) if (mayRead(r.role, name)) await r.open(name);
    }
    const blocks = Array.from({ length: 6 }, (_, i) => makeBlock("action", `Block ${i}`, { id: `b${i}` }));
    writeScriptDoc(this.hub.docs.get("script:main")!, { ...makeDocument("feature", blocks, { title: "T" }), id: "doc_p" }, local);
    writeBudgetDoc(this.hub.docs.get("budget")!, emptyBudget(), local);
    for (const device of this.devices) this.connect(device);
  }

  connect(device: Replica): void {
    const connection = {} as Connection;
    connection.open = true;
    const queue = (to: Replica, from: string) => (message: WireMessage) => this.pending.push({ to, from, message, connection });
    connection.hubSide = { id: device.deviceId, role: device.role, send: queue(device, hostPeerId) };
    connection.deviceSide = { id: hostPeerId, role: "owner", send: queue(this.hub, device.deviceId) };
    const old = this.connections.get(device);
    this.connections.set(device, connection);
    this.hub.connect(connection.hubSide);
    device.connect(connection.deviceSide);
    // The old connection's close arrives after the new connection.
    if (old) {
      old.open = false;
      this.hub.disconnect(device.deviceId, old.hubSide);
      device.disconnect(hostPeerId, old.deviceSide);
    }
  }

  async deliver(): Promise<void> {
    const i = this.lossy ? Math.floor(this.random() * this.pending.length) : 0;
    const item = this.pending[i];
    const roll = this.random();
    if (this.lossy && roll < 0.1) {
      // Duplicated: delivered now and again later.
    } else this.pending.splice(i, 1);
    if (this.lossy && roll > 0.92) return; // dropped
    if (!item.connection.open) return;
    await item.to.receive(item.from, item.message);
  }

  edit(replica: Replica): void {
    const writable = projectDocNames.filter((name) => mayWrite(replica.role, name));
    if (!writable.length) return;
    const name = this.pick(writable);
    const doc = replica.docs.get(name)!;
    if (name === "script:main") writeScriptDoc(doc, this.editScript(readScriptDoc(doc)), local);
    else if (name === "production") this.editProduction(doc);
    else this.editBudget(doc);
  }

  editScript(record: ScriptDocument): ScriptDocument {
    const blocks = [...record.blocks];
    if (!blocks.length) return { ...record, blocks: [makeBlock("action", "new", { id: this.freshId("b") })] };
    const roll = this.random();
    // Half the typing goes to the first block, so two devices type in one block.
    const at = this.random() < 0.5 ? 0 : Math.floor(this.random() * blocks.length);
    const block = blocks[at];
    if (roll < 0.45) {
      const points = [...block.text];
      points.splice(Math.floor(this.random() * (points.length + 1)), 0, this.pick(chars));
      blocks[at] = { ...block, text: points.join("") };
    } else if (roll < 0.6) {
      const points = [...block.text];
      if (points.length) points.splice(Math.floor(this.random() * points.length), 1);
      blocks[at] = { ...block, text: points.join("") };
    } else if (roll < 0.75) {
      const [moved] = blocks.splice(at, 1);
      blocks.splice(Math.floor(this.random() * (blocks.length + 1)), 0, moved);
    } else if (roll < 0.87) {
      blocks.splice(Math.floor(this.random() * (blocks.length + 1)), 0, makeBlock("dialogue", "Hi", { id: this.freshId("b") }));
    } else if (roll < 0.95 && blocks.length > 1) {
      blocks.splice(at, 1);
    } else {
      blocks[at] = { ...block, dual: block.dual ? undefined : true } as Block;
      if (!blocks[at].dual) delete blocks[at].dual;
    }
    return { ...record, blocks };
  }

  editProduction(doc: Y.Doc): void {
    const record = readProductionDoc(doc);
    const name = this.pick(lists);
    const list = [...(record[name] as unknown as { id: string; name?: string }[])];
    const roll = this.random();
    if (roll < 0.4 || list.length < 2) list.push({ id: this.freshId(name), name: "new" });
    else if (roll < 0.8) {
      const [moved] = list.splice(Math.floor(this.random() * list.length), 1);
      list.splice(Math.floor(this.random() * (list.length + 1)), 0, moved);
    } else if (roll < 0.9) list.splice(Math.floor(this.random() * list.length), 1);
    else {
      const i = Math.floor(this.random() * list.length);
      list[i] = { ...list[i], name: `renamed ${this.idCounter++}` };
    }
    writeProductionDoc(doc, { [name]: list }, local);
  }

  editBudget(doc: Y.Doc): void {
    const budget = readBudgetDoc(doc);
    const lines = [...budget.lines];
    const roll = this.random();
    if (roll < 0.4 || !lines.length) {
      const line: BudgetLine = { id: this.freshId("l"), account: "1100", description: "Line", quantity: 1, units: "flat", rate: 100 };
      lines.splice(Math.floor(this.random() * (lines.length + 1)), 0, line);
    } else if (roll < 0.7) {
      const i = Math.floor(this.random() * lines.length);
      lines[i] = { ...lines[i], rate: Math.floor(this.random() * 10_000) };
    } else if (roll < 0.9) {
      const [moved] = lines.splice(Math.floor(this.random() * lines.length), 1);
      lines.splice(Math.floor(this.random() * (lines.length + 1)), 0, moved);
    } else lines.splice(Math.floor(this.random() * lines.length), 1);
    writeBudgetDoc(doc, { ...budget, lines, contingencyPct: roll < 0.5 ? 10 : 12 }, local);
  }

  freshId(prefix: string): string {
    return `${prefix}_${this.idCounter++}_${Math.floor(this.random() * 1e6)}`;
  }

  async run(steps: number): Promise<void> {
    const everyone = [this.hub, ...this.devices];
    for (let step = 0; step < steps; step++) {
      const roll = this.random();
      if (roll < 0.35) this.edit(this.pick(everyone));
      else if (roll < 0.37) this.connect(this.pick(this.devices));
      else if (this.pending.length) await this.deliver();
    }
    // Reconnect everyone, then drain without loss.
    this.lossy = false;
    for (const device of this.devices) this.connect(device);
    let guard = 0;
    while (this.pending.length) {
      await this.deliver();
      if (++guard > 200_000) throw new Error("the network never drained");
    }
  }

  check(): void {
    for (const device of this.devices) {
      for (const name of projectDocNames) {
        if (!mayRead(device.role, name)) {
          expect(device.docs.has(name)).toBe(false);
          continue;
        }
        const mine = device.docs.get(name)!;
        const theirs = this.hub.docs.get(name)!;
        expect(Y.encodeStateVector(mine), `${device.role} ${name}`).toEqual(Y.encodeStateVector(theirs));
        if (name === "script:main") {
          const script = readScriptDoc(mine);
          expect(script).toEqual(readScriptDoc(theirs));
          expect(() => validateDocument(script)).not.toThrow();
          expect(script.blocks.map((b) => b.text).join("")).not.toContain("\ufffd");
        } else if (name === "production") expect(readProductionDoc(mine)).toEqual(readProductionDoc(theirs));
        else expect(readBudgetDoc(mine)).toEqual(readBudgetDoc(theirs));
      }
    }
  }
}

describe("convergence over a lossy network", () => {
  const seeds = [1, 2, 3, 17, 99, 2026, 31337, 424242];
  it.each(seeds)("owner, writer and producer converge (seed %i)", async (seed) => {
    const sim = new Simulation(seed, ["writer", "producer"]);
    await sim.start();
    await sim.run(1_500);
    sim.check();
  });

  it.each(seeds)("owner, crew and read_only converge (seed %i)", async (seed) => {
    const sim = new Simulation(seed, ["crew", "read_only"]);
    await sim.start();
    await sim.run(1_000);
    sim.check();
  });

  it("converges a device that edited while its messages were all lost", async () => {
    const sim = new Simulation(7, ["writer", "assistant_director"]);
    await sim.start();
    for (let i = 0; i < 50; i++) for (const r of [sim.hub, ...sim.devices]) sim.edit(r);
    sim.pending = [];
    await sim.run(0);
    sim.check();
  });
});
