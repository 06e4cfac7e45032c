// Two and three devices editing the production and the budget at once over a network that reorders
// and repeats updates: every edit (a field set or cleared, an insert, a move, a removal) is kept as
// what its author meant, and after the network drains each must hold unless an edit its author had
// not seen touched the same field, the same item's place, or removed the record.
// RECORD_MERGE_SEEDS=200 runs that many seeds of each size.
import { describe, expect, it } from "vitest";
import { seededRandom } from "../model/generated-scripts";
import * as Y from "yjs";
import type { Budget, BudgetCredit, BudgetLine } from "../production/budget";
import { emptyBudget } from "../production/budget";
import type { Contact, Schedule, ShootDay, Strip } from "../production/production";
import { readBudgetDoc, writeBudgetDoc } from "./budgetDoc";
import { emptyProductionDoc, readProductionDoc, writeProductionDoc, type SyncedProduction } from "./productionDoc";

type DocName = "production" | "budget";
interface Edit {
  id: number;
  doc: DocName;
  client: number;
  clock: number;
  before: Map<number, number>;
}
type Intent =
  | { kind: "field"; record: string; field: string; value: unknown }
  | { kind: "place"; list: string; id: string; prev?: string; next?: string }
  | { kind: "remove"; list: string; id: string };
type Made = Intent & { edit: Edit };

/** A strip's name on its board. */
const stripId = (s: Strip): string => (s.kind === "scene" ? `s:${s.sceneId}` : s.kind === "day_break" ? `d:${s.dayId}` : `b:${s.text}`);

/** Every list of a document as ids in order and records by id; single records by their path. */
function lists(doc: DocName, read: SyncedProduction | Budget): Map<string, { ids: string[]; records: Map<string, Record<string, unknown>> }> {
  const out = new Map<string, { ids: string[]; records: Map<string, Record<string, unknown>> }>();
  const put = (path: string, items: readonly object[], idOf: (item: never) => string) =>
    out.set(path, { ids: items.map((i) => idOf(i as never)), records: new Map(items.map((i) => [idOf(i as never), i as Record<string, unknown>])) });
  const byId = (i: { id: string }) => i.id;
  if (doc === "production") {
    const p = read as SyncedProduction;
    put("contacts", p.contacts, byId);
    put("schedules", p.schedules, byId);
    for (const s of p.schedules) {
      put(`schedules/${s.id}/days`, s.days, byId);
      put(`schedules/${s.id}/strips`, s.strips, stripId);
    }
  } else {
    const b = read as Budget;
    put("lines", b.lines, byId);
    put("credits", b.credits ?? [], byId);
    out.set("", { ids: [], records: new Map([["header", { ...b.header }], ["settings", { bondPct: b.bondPct }]]) });
  }
  return out;
}

class Device {
  docs = new Map<DocName, Y.Doc>();
  inbox: { doc: DocName; update: Uint8Array }[] = [];
  constructor(readonly index: number) {}
}

class World {
  readonly random: () => number;
  readonly devices: Device[];
  readonly made: Made[] = [];
  private counter = 0;
  private edits = 0;

  constructor(seed: number, size: number) {
    this.random = seededRandom(seed);
    this.devices = Array.from({ length: size }, (_, i) => new Device(i));
    for (const device of this.devices) for (const name of ["production", "budget"] as const) this.attach(device, name, this.newDoc());
  }

  /** A document whose client id comes from the seed, so that a seed replays the same merges. */
  private newDoc(): Y.Doc {
    const doc = new Y.Doc();
    doc.clientID = Math.floor(this.random() * 2 ** 31);
    return doc;
  }

  private attach(device: Device, name: DocName, doc: Y.Doc): void {
    device.docs.set(name, doc);
    doc.on("update", (update: Uint8Array, origin: unknown) => {
      if (origin === "wire") return;
      for (const other of this.devices) if (other !== device) other.inbox.push({ doc: name, update });
    });
  }

  pick<T>(list: readonly T[]): T {
    return list[Math.floor(this.random() * list.length)];
  }
  token(): string {
    return `v${this.counter++}`;
  }

  seed(): void {
    const days = (s: string): ShootDay[] => [1, 2, 3].map((n) => ({ id: `${s}d${n}`, label: `Day ${n}` }));
    const strips = (s: string): Strip[] =>
      Array.from({ length: 12 }, (_, i): Strip => (i % 4 === 3 ? { kind: "day_break", dayId: `${s}d${(i + 1) / 4}` } : { kind: "scene", sceneId: `${s}sc${i}` }));
    const production: SyncedProduction = {
      ...emptyProductionDoc(),
      contacts: Array.from({ length: 8 }, (_, i) => ({ id: `c${i}`, name: `Name ${i}`, role: "Crew", phone: `555-${i}` })),
      schedules: ["A", "B"].map((s) => ({ id: s, name: `Board ${s}`, days: days(s), strips: strips(s) })),
    };
    const budget: Budget = {
      ...emptyBudget(),
      bondPct: 2,
      header: { director: "Ann", producers: "Bo" },
      credits: [{ id: "cr0", name: "Grant", amount: 100 }],
      lines: Array.from({ length: 10 }, (_, i) => ({ id: `l${i}`, account: "1100", description: `Line ${i}`, quantity: 1, units: "flat", rate: 100 * i })),
    };
    writeProductionDoc(this.devices[0].docs.get("production")!, production, "local");
    writeBudgetDoc(this.devices[0].docs.get("budget")!, budget, "local");
    this.drain();
  }

  /** One edit on a device: read, change, write, and what the change meant. */
  edit(device: Device): void {
    const name: DocName = this.random() < 0.55 ? "production" : "budget";
    const doc = device.docs.get(name)!;
    const before = Y.decodeStateVector(Y.encodeStateVector(doc));
    let intents: Intent[] = [];
    // A tick beside the records marks the edit in the document's clock, removals included.
    doc.transact(() => {
      intents = name === "production" ? this.editProduction(doc) : this.editBudget(doc);
      if (intents.length) doc.getMap("ticks").set(String(doc.clientID), this.edits);
    }, "local");
    const clock = Y.decodeStateVector(Y.encodeStateVector(doc)).get(doc.clientID) ?? 0;
    if (!intents.length) return;
    const edit: Edit = { id: this.edits++, doc: name, client: doc.clientID, clock, before };
    for (const intent of intents) this.made.push({ ...intent, edit });
  }

  /** A list changed by one insert, move or removal, or one field of an item set or cleared. */
  changeList<T extends object>(path: string, items: readonly T[], idOf: (item: T) => string, make: () => T, fields: [string, () => unknown][]): [T[], Intent[]] {
    const list = [...items];
    const roll = this.random();
    const place = (at: number): Intent => ({
      kind: "place",
      list: path,
      id: idOf(list[at]),
      ...(at > 0 ? { prev: idOf(list[at - 1]) } : {}),
      ...(at < list.length - 1 ? { next: idOf(list[at + 1]) } : {}),
    });
    if (roll < 0.2 || list.length < 3) {
      const at = this.random() < 0.4 ? 0 : Math.floor(this.random() * (list.length + 1));
      list.splice(at, 0, make());
      return [list, [place(at)]];
    }
    if (roll < 0.45) {
      const from = Math.floor(this.random() * list.length);
      // Half the moves swap neighbours, as a drag by one strip does.
      let to = this.random() < 0.5 ? Math.min(from + 1, list.length - 1) : Math.floor(this.random() * list.length);
      if (to === from) to = from === 0 ? 1 : from - 1;
      list.splice(to, 0, ...list.splice(from, 1));
      return [list, [place(to)]];
    }
    if (roll < 0.55 || !fields.length) {
      const [gone] = list.splice(Math.floor(this.random() * list.length), 1);
      return [list, [{ kind: "remove", list: path, id: idOf(gone) }]];
    }
    const at = Math.floor(this.random() * list.length);
    const [field, value] = this.pick(fields);
    const v = value();
    const item = { ...list[at] } as Record<string, unknown>;
    if (v === undefined) delete item[field];
    else item[field] = v;
    list[at] = item as T;
    return [list, [{ kind: "field", record: `${path}/${idOf(list[at])}`, field, value: v }]];
  }

  maybe(value: () => unknown, clear = 0.25): () => unknown {
    return () => (this.random() < clear ? undefined : value());
  }

  editProduction(doc: Y.Doc): Intent[] {
    const p = readProductionDoc(doc);
    const roll = this.random();
    if (roll < 0.4) {
      const [contacts, intents] = this.changeList<Contact>(
        "contacts",
        p.contacts,
        (c) => c.id,
        () => ({ id: `c_${this.token()}`, name: this.token(), role: "Crew" }),
        [
          ["name", () => this.token()],
          ["role", () => this.token()],
          ["phone", this.maybe(() => this.token())],
          ["email", this.maybe(() => this.token())],
          ["department", this.maybe(() => this.token())],
        ],
      );
      writeProductionDoc(doc, { ...p, contacts }, "local");
      return intents;
    }
    if (roll < 0.45 || !p.schedules.length) {
      const [schedules, intents] = this.changeList<Schedule>(
        "schedules",
        p.schedules,
        (s) => s.id,
        () => ({ id: `S_${this.token()}`, name: this.token(), days: [], strips: [] }),
        [["name", () => this.token()]],
      );
      writeProductionDoc(doc, { ...p, schedules }, "local");
      return intents;
    }
    const at = Math.floor(this.random() * p.schedules.length);
    const schedule = p.schedules[at];
    let next: Schedule;
    let intents: Intent[];
    if (this.random() < 0.6) {
      let strips: Strip[];
      [strips, intents] = this.changeList<Strip>(
        `schedules/${schedule.id}/strips`,
        schedule.strips,
        stripId,
        () => (this.random() < 0.5 ? { kind: "banner", text: this.token() } : { kind: "scene", sceneId: `sc_${this.token()}` }),
        [],
      );
      next = { ...schedule, strips };
    } else {
      let days: ShootDay[];
      [days, intents] = this.changeList<ShootDay>(
        `schedules/${schedule.id}/days`,
        schedule.days,
        (d) => d.id,
        () => ({ id: `d_${this.token()}`, label: this.token() }),
        [
          ["label", () => this.token()],
          ["date", this.maybe(() => this.token())],
        ],
      );
      next = { ...schedule, days };
    }
    const schedules = [...p.schedules];
    schedules[at] = next;
    writeProductionDoc(doc, { ...p, schedules }, "local");
    return intents;
  }

  editBudget(doc: Y.Doc): Intent[] {
    const b = readBudgetDoc(doc);
    const roll = this.random();
    if (roll < 0.5) {
      const [lines, intents] = this.changeList<BudgetLine>(
        "lines",
        b.lines,
        (l) => l.id,
        () => ({ id: `l_${this.token()}`, account: "1100", description: this.token(), quantity: 1, units: "flat", rate: 1 }),
        [
          ["rate", () => this.counter++],
          ["quantity", () => this.counter++],
          ["description", () => this.token()],
          ["note", this.maybe(() => this.token())],
        ],
      );
      writeBudgetDoc(doc, { ...b, lines }, "local");
      return intents;
    }
    if (roll < 0.7) {
      const [credits, intents] = this.changeList<BudgetCredit>(
        "credits",
        b.credits ?? [],
        (c) => c.id,
        () => ({ id: `cr_${this.token()}`, name: this.token(), amount: 1 }),
        [
          ["name", () => this.token()],
          ["amount", () => this.counter++],
        ],
      );
      const next: Budget = { ...b, credits };
      if (!credits.length) delete next.credits;
      writeBudgetDoc(doc, next, "local");
      return intents;
    }
    const next = { ...b };
    const keys = ["director", "producers", "preparedBy", "location", "format"] as const;
    let intents: Intent[];
    if (roll < 0.8) {
      const value = this.random() < 0.3 ? undefined : this.counter++;
      if (value === undefined) delete next.bondPct;
      else next.bondPct = value;
      intents = [{ kind: "field", record: "settings", field: "bondPct", value }];
    } else if (roll < 0.97) {
      const key = this.pick(keys);
      const value = this.maybe(() => this.token(), 0.2)() as string | undefined;
      const header = { ...b.header };
      if (value === undefined) delete header[key];
      else header[key] = value;
      if (Object.keys(header).length) next.header = header;
      else delete next.header;
      intents = [{ kind: "field", record: "header", field: key, value }];
    } else {
      delete next.header;
      intents = keys.map((field) => ({ kind: "field", record: "header", field, value: undefined }));
    }
    writeBudgetDoc(doc, next, "local");
    return intents;
  }

  deliver(device: Device, lossless = false): void {
    if (!device.inbox.length) return;
    const i = lossless ? 0 : Math.floor(this.random() * device.inbox.length);
    const { doc, update } = device.inbox[i];
    // A tenth of the updates arrive twice.
    if (lossless || this.random() >= 0.1) device.inbox.splice(i, 1);
    Y.applyUpdate(device.docs.get(doc)!, update, "wire");
  }

  /** A device starts again from what it stored. */
  restart(device: Device): void {
    for (const name of ["production", "budget"] as const) {
      const fresh = this.newDoc();
      Y.applyUpdate(fresh, Y.encodeStateAsUpdate(device.docs.get(name)!), "wire");
      this.attach(device, name, fresh);
    }
  }

  drain(): void {
    for (let guard = 0; this.devices.some((d) => d.inbox.length); guard++) {
      if (guard > 1_000_000) throw new Error("the network never drained");
      for (const device of this.devices) this.deliver(device, true);
    }
  }

  run(steps: number): void {
    for (let step = 0; step < steps; step++) {
      const device = this.pick(this.devices);
      const roll = this.random();
      if (roll < 0.4) this.edit(device);
      else if (roll < 0.41) this.restart(device);
      else this.deliver(device);
    }
    this.drain();
  }

  /** The edits that did not hold, each as a short text. */
  lost(): string[] {
    const seen = (a: Edit, b: Edit) => a.doc === b.doc && (b.before.get(a.client) ?? 0) >= a.clock;
    // Edits `x`'s author had not seen when making it (made at the same time or later).
    const unseen = (x: Made) => this.made.filter((y) => y.edit.id !== x.edit.id && y.edit.doc === x.edit.doc && !seen(y.edit, x.edit));
    const removes = (y: Made, path: string) => y.kind === "remove" && (path === `${y.list}/${y.id}` || path.startsWith(`${y.list}/${y.id}/`));
    const views = new Map<DocName, ReturnType<typeof lists>>([
      ["production", lists("production", readProductionDoc(this.devices[0].docs.get("production")!))],
      ["budget", lists("budget", readBudgetDoc(this.devices[0].docs.get("budget")!))],
    ]);
    const record = (doc: DocName, path: string) => {
      const cut = path.lastIndexOf("/");
      return views.get(doc)!.get(path.slice(0, Math.max(cut, 0)))?.records.get(path.slice(cut + 1));
    };
    const lost: string[] = [];
    for (const x of this.made) {
      const view = views.get(x.edit.doc)!;
      const others = unseen(x);
      if (x.kind === "field") {
        if (others.some((y) => removes(y, x.record) || (y.kind === "field" && y.record === x.record && y.field === x.field))) continue;
        const now = record(x.edit.doc, x.record);
        if (!now || now[x.field] !== x.value) lost.push(`${x.record}.${x.field}`);
      } else if (x.kind === "remove") {
        if (view.get(x.list)?.records.has(x.id)) lost.push(`removal of ${x.list}/${x.id}`);
      } else {
        const list = view.get(x.list);
        const path = `${x.list}/${x.id}`;
        if (!list?.records.has(x.id)) {
          if (!others.some((y) => removes(y, path))) lost.push(`${path} missing`);
          continue;
        }
        const near = [x.prev, x.id, x.next].filter((id) => id !== undefined);
        const touched = others.some(
          (y) => y.kind === "place" && y.list === x.list && [y.prev, y.id, y.next].some((id) => id !== undefined && near.includes(id)),
        );
        if (touched) continue;
        const at = (id: string) => list.ids.indexOf(id);
        if (x.prev !== undefined && at(x.prev) >= 0 && at(x.prev) > at(x.id)) lost.push(`place of ${path} after ${x.prev}`);
        if (x.next !== undefined && at(x.next) >= 0 && at(x.next) < at(x.id)) lost.push(`place of ${path} before ${x.next}`);
      }
    }
    return lost;
  }

  agree(): void {
    const [first, ...rest] = this.devices;
    for (const device of rest) {
      for (const name of ["production", "budget"] as const) {
        const mine = device.docs.get(name)!;
        const theirs = first.docs.get(name)!;
        expect(Y.encodeStateVector(mine)).toEqual(Y.encodeStateVector(theirs));
        if (name === "production") expect(readProductionDoc(mine)).toEqual(readProductionDoc(theirs));
        else expect(readBudgetDoc(mine)).toEqual(readBudgetDoc(theirs));
      }
    }
  }
}

const count = Number(process.env.RECORD_MERGE_SEEDS) || 0;
const seeds = count > 0 ? Array.from({ length: count }, (_, i) => 1000 + i) : [1, 2, 3, 17, 99, 2026];

describe("production and budget edits made at once", () => {
  it.each(seeds.flatMap((seed) => [[2, seed] as const, [3, seed] as const]))("%i devices all agree and keep every edit (seed %i)", (size, seed) => {
    const world = new World(seed, size);
    world.seed();
    world.run(600);
    world.agree();
    expect(world.made.length).toBeGreaterThan(100);
    expect(world.lost(), `of ${world.made.length} edits`).toEqual([]);
  });
});
