// The production and budget documents merged by field: what two devices editing one record or one
// board at once keep, how little an insert or a move sends, what reads back as the same object, and
// documents stored in the earlier form.
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { emptyBudget, type Budget, type BudgetLine } from "../production/budget";
import type { CallSheet, Contact, Location, Schedule, Strip } from "../production/production";
import { budgetHeaderMap, budgetListMaps, readBudgetDoc, writeBudgetDoc } from "./budgetDoc";
import {
  collectionMap,
  collectionOrderMap,
  emptyProductionDoc,
  orderKeyMap,
  readProductionDoc,
  recordMap,
  writeProductionDoc,
  type SyncedProduction,
} from "./productionDoc";

/** Two devices holding the same document, then each editing it before they hear of each other. */
function fork(write: (doc: Y.Doc) => void): [Y.Doc, Y.Doc, () => void] {
  const a = new Y.Doc();
  const b = new Y.Doc();
  write(a);
  Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
  const meet = () => {
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b, Y.encodeStateVector(a)));
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a, Y.encodeStateVector(b)));
  };
  return [a, b, meet];
}

function updatesOf(doc: Y.Doc, run: () => void): Uint8Array[] {
  const seen: Uint8Array[] = [];
  const listener = (u: Uint8Array) => seen.push(u);
  doc.on("update", listener);
  run();
  doc.off("update", listener);
  return seen;
}

const contact = (id: string, extra: Partial<Contact> = {}): Contact => ({ id, name: `Name ${id}`, role: "Grip", ...extra });
const line = (id: string, rate = 100): BudgetLine => ({ id, account: "1100", description: id, quantity: 1, units: "flat", rate });
const scene = (id: string): Strip => ({ kind: "scene", sceneId: id });
const board = (strips: Strip[]): Schedule => ({
  id: "main",
  name: "Main",
  days: [
    { id: "d1", label: "Day 1" },
    { id: "d2", label: "Day 2" },
  ],
  strips,
});
const production = (fields: Partial<SyncedProduction>): SyncedProduction => ({ ...emptyProductionDoc(), ...fields });
const swap = <T>(list: readonly T[], i: number): T[] => {
  const next = [...list];
  [next[i], next[i + 1]] = [next[i + 1], next[i]];
  return next;
};
const edited = <T extends { id: string }>(list: readonly T[], id: string, change: Partial<T>): T[] => list.map((x) => (x.id === id ? { ...x, ...change } : x));

describe("two devices editing one production record at once", () => {
  it("keeps a phone set on one and an email set on the other", () => {
    const [a, b, meet] = fork((d) => writeProductionDoc(d, production({ contacts: [contact("c1"), contact("c2")] }), "me"));
    writeProductionDoc(a, { contacts: edited(readProductionDoc(a).contacts, "c1", { phone: "555-0100" }) }, "me");
    writeProductionDoc(b, { contacts: edited(readProductionDoc(b).contacts, "c1", { email: "rae@example.com" }) }, "me");
    meet();
    for (const doc of [a, b]) expect(readProductionDoc(doc).contacts[0]).toEqual(contact("c1", { phone: "555-0100", email: "rae@example.com" }));
  });

  it("keeps both swaps of one board: strips 1–2 on one device, 9–10 on the other, and a day's date beside its new label", () => {
    const strips = Array.from({ length: 12 }, (_, i) => scene(`s${i}`));
    const [a, b, meet] = fork((d) => writeProductionDoc(d, production({ schedules: [board(strips)] }), "me"));
    const onA = readProductionDoc(a).schedules[0];
    writeProductionDoc(a, { schedules: [{ ...onA, strips: swap(onA.strips, 1), days: edited(onA.days, "d2", { label: "Day 3" }) }] }, "me");
    const onB = readProductionDoc(b).schedules[0];
    writeProductionDoc(b, { schedules: [{ ...onB, strips: swap(onB.strips, 9), days: edited(onB.days, "d2", { date: "2026-05-04" }) }] }, "me");
    meet();
    const expected = swap(swap(strips, 1), 9);
    for (const doc of [a, b]) {
      const [read] = readProductionDoc(doc).schedules;
      expect(read.strips).toEqual(expected);
      expect(read.days[1]).toEqual({ id: "d2", label: "Day 3", date: "2026-05-04" });
    }
  });

  it("keeps a call time set on one device and a note on another person of the same call sheet", () => {
    const sheet: CallSheet = {
      id: "cs1",
      dayId: "d1",
      generalCall: "7:00 AM",
      locationIds: [],
      sceneIds: [],
      people: [
        { contactId: "c1", callTime: "6:00 AM", status: "pending" },
        { contactId: "c2", callTime: "6:30 AM", status: "pending" },
      ],
    };
    const [a, b, meet] = fork((d) => writeProductionDoc(d, production({ callSheets: [sheet] }), "me"));
    const people = (doc: Y.Doc) => readProductionDoc(doc).callSheets[0].people;
    writeProductionDoc(a, { callSheets: [{ ...sheet, people: [{ ...people(a)[0], callTime: "5:45 AM" }, people(a)[1]] }] }, "me");
    writeProductionDoc(b, { callSheets: [{ ...sheet, people: [people(b)[0], { ...people(b)[1], note: "Bring boots" }] }] }, "me");
    meet();
    for (const doc of [a, b]) {
      expect(people(doc)).toEqual([
        { contactId: "c1", callTime: "5:45 AM", status: "pending" },
        { contactId: "c2", callTime: "6:30 AM", status: "pending", note: "Bring boots" },
      ]);
    }
  });

  it("does not undo a move whose update arrived before the one it follows", () => {
    const a = new Y.Doc();
    const b = new Y.Doc();
    const c = new Y.Doc();
    b.clientID = 1;
    c.clientID = 2;
    writeProductionDoc(a, production({ contacts: [contact("x"), contact("y"), contact("z")] }), "me");
    for (const doc of [b, c]) Y.applyUpdate(doc, Y.encodeStateAsUpdate(a));
    // B adds a contact, then moves z to the top; C hears of the move first.
    const [added] = updatesOf(b, () => writeProductionDoc(b, { contacts: [...readProductionDoc(b).contacts, contact("w")] }, "me"));
    const [move] = updatesOf(b, () => {
      const list = readProductionDoc(b).contacts;
      writeProductionDoc(b, { contacts: [list[2], list[0], list[1], list[3]] }, "me");
    });
    Y.applyUpdate(c, move);
    // C, still waiting for B's first change, moves y to the top.
    const list = readProductionDoc(c).contacts;
    writeProductionDoc(c, { contacts: [list[1], ...list.filter((_, i) => i !== 1)] }, "me");
    Y.applyUpdate(c, added);
    Y.applyUpdate(b, Y.encodeStateAsUpdate(c));
    for (const doc of [b, c]) expect(readProductionDoc(doc).contacts.map((x) => x.id)).toEqual(["y", "z", "x", "w"]);
  });

  it("leaves a removed contact removed when another device edited it meanwhile", () => {
    const [a, b, meet] = fork((d) => writeProductionDoc(d, production({ contacts: [contact("c1"), contact("c2")] }), "me"));
    writeProductionDoc(a, { contacts: [contact("c2")] }, "me");
    writeProductionDoc(b, { contacts: edited(readProductionDoc(b).contacts, "c1", { phone: "1" }) }, "me");
    meet();
    for (const doc of [a, b]) expect(readProductionDoc(doc).contacts.map((c) => c.id)).toEqual(["c2"]);
  });
});

describe("what a write sends", () => {
  it("an insert at the top of 200 lines sets one line and one key, and a rate changed elsewhere at once survives", () => {
    const lines = Array.from({ length: 200 }, (_, i) => line(`l${i}`));
    const [a, b, meet] = fork((d) => writeBudgetDoc(d, { ...emptyBudget(), lines }, "me"));
    const sent = updatesOf(a, () => writeBudgetDoc(a, { ...readBudgetDoc(a), lines: [line("new"), ...readBudgetDoc(a).lines] }, "me"));
    expect(sent).toHaveLength(1);
    expect(sent[0].length).toBeLessThan(200);
    writeBudgetDoc(b, { ...readBudgetDoc(b), lines: edited(readBudgetDoc(b).lines, "l150", { rate: 7 }) }, "me");
    meet();
    for (const doc of [a, b]) {
      const read = readBudgetDoc(doc).lines;
      expect(read.map((l) => l.id)).toEqual(["new", ...lines.map((l) => l.id)]);
      expect(read[151].rate).toBe(7);
    }
  });

  it("a strip moved on a board of 500 sends a few bytes", () => {
    const strips = Array.from({ length: 500 }, (_, i) => scene(`scene_${i}`));
    const doc = new Y.Doc();
    writeProductionDoc(doc, production({ schedules: [board(strips)] }), "me");
    const moved = [...strips];
    moved.splice(10, 0, ...moved.splice(400, 1));
    const sent = updatesOf(doc, () => writeProductionDoc(doc, { schedules: [board(moved)] }, "me"));
    expect(sent).toHaveLength(1);
    expect(sent[0].length).toBeLessThan(80);
    expect(readProductionDoc(doc).schedules[0].strips).toEqual(moved);
  });

  it("deletes a field the record no longer has, and writes nothing the second time", () => {
    const doc = new Y.Doc();
    const location: Location = { id: "loc", name: "Dock", scriptNames: ["DOCK"], images: [{ id: "p1", src: "data:image/png;base64,AA", caption: "Gate" }] };
    const record = production({
      contacts: [contact("c1", { phone: "1", unavailable: ["2026-01-01"] })],
      locations: [location],
      schedules: [board([scene("s1"), { kind: "banner", text: "Lunch" }, scene("s1"), { kind: "banner", text: "Lunch" }, { kind: "day_break", dayId: "d1" }])],
    });
    writeProductionDoc(doc, record, "me");
    expect(readProductionDoc(doc)).toEqual(record);
    expect(updatesOf(doc, () => writeProductionDoc(doc, record, "me"))).toHaveLength(0);
    expect(updatesOf(doc, () => writeProductionDoc(doc, JSON.parse(JSON.stringify(record)), "me"))).toHaveLength(0);
    writeProductionDoc(doc, { contacts: [contact("c1", { unavailable: ["2026-01-01"] })] }, "me");
    expect((recordMap(doc, "contacts").get("c1") as Y.Map<unknown>).has("phone")).toBe(false);
  });
});

describe("reading back", () => {
  it("hands back unchanged items, lists and nested lists as the same objects after another device's edit", () => {
    const record = production({
      contacts: [contact("c1"), contact("c2")],
      schedules: [board([scene("s1"), scene("s2")]), { ...board([scene("s3")]), id: "other" }],
      shots: [{ id: "sh1", sceneId: "s1", number: "1", size: "WS", description: "" }],
    });
    const [a, b, meet] = fork((d) => writeProductionDoc(d, record, "me"));
    const before = readProductionDoc(b);
    const [main] = readProductionDoc(a).schedules;
    writeProductionDoc(
      a,
      { contacts: edited(readProductionDoc(a).contacts, "c2", { phone: "9" }), schedules: [{ ...main, strips: [scene("s2"), scene("s1")] }, record.schedules[1]] },
      "me",
    );
    meet();
    const after = readProductionDoc(b);
    expect(after.contacts[0]).toBe(before.contacts[0]);
    expect(after.contacts[1]).not.toBe(before.contacts[1]);
    expect(after.shots).toBe(before.shots);
    expect(after.schedules[1]).toBe(before.schedules[1]);
    expect(after.schedules[0].days).toBe(before.schedules[0].days);
    expect(after.schedules[0].strips.map((s) => (s as { sceneId: string }).sceneId)).toEqual(["s2", "s1"]);
    // The writer reads back its own objects.
    expect(readProductionDoc(a).schedules[1]).toBe(record.schedules[1]);
  });

  it("reads the budget's header and credits back as the same objects while they do not change", () => {
    const doc = new Y.Doc();
    writeBudgetDoc(doc, { ...emptyBudget(), header: { director: "Ann" }, credits: [{ id: "cr", name: "Fund", amount: 5 }], lines: [line("l")] }, "me");
    const first = readBudgetDoc(doc);
    writeBudgetDoc(doc, { ...first, lines: [line("l", 200)] }, "me");
    const second = readBudgetDoc(doc);
    expect(second.header).toBe(first.header);
    expect(second.credits).toBe(first.credits);
    expect(second.lines[0].rate).toBe(200);
  });
});

describe("the budget shared by field", () => {
  it("keeps two header fields set at once, and a removal of the whole header or the bond reaches the other device", () => {
    const [a, b, meet] = fork((d) => writeBudgetDoc(d, { ...emptyBudget(), bondPct: 2, header: { director: "Ann" } }, "me"));
    writeBudgetDoc(a, { ...readBudgetDoc(a), header: { director: "Ann", producers: "Bo" } }, "me");
    writeBudgetDoc(b, { ...readBudgetDoc(b), header: { director: "Cy" } }, "me");
    meet();
    for (const doc of [a, b]) expect(readBudgetDoc(doc).header).toEqual({ director: "Cy", producers: "Bo" });
    const { header: _h, bondPct: _b, ...bare } = readBudgetDoc(a);
    writeBudgetDoc(a, bare as Budget, "me");
    meet();
    expect(readBudgetDoc(b)).not.toHaveProperty("header");
    expect(readBudgetDoc(b)).not.toHaveProperty("bondPct");
    expect(budgetHeaderMap(b).size).toBe(0);
  });

  it("keeps two credits added at once and an amount changed beside them", () => {
    const [a, b, meet] = fork((d) => writeBudgetDoc(d, { ...emptyBudget(), credits: [{ id: "c0", name: "Fund", amount: 5 }] }, "me"));
    writeBudgetDoc(a, { ...readBudgetDoc(a), credits: [...readBudgetDoc(a).credits!, { id: "c1", name: "Grant", amount: 1 }] }, "me");
    writeBudgetDoc(b, { ...readBudgetDoc(b), credits: [{ id: "c2", name: "Loan", amount: 2 }, { ...readBudgetDoc(b).credits![0], amount: 6 }] }, "me");
    meet();
    expect(readBudgetDoc(a).credits).toEqual(readBudgetDoc(b).credits);
    expect(readBudgetDoc(a).credits!.map((c) => [c.id, c.amount])).toEqual([
      ["c2", 2],
      ["c0", 6],
      ["c1", 1],
    ]);
  });

  it("reads no chart with lines present as an old chart", () => {
    const doc = new Y.Doc();
    writeBudgetDoc(doc, { ...emptyBudget(), lines: [line("l")] }, "me");
    doc.getMap("settings").delete("chart");
    expect(readBudgetDoc(doc)).not.toHaveProperty("chart");
    expect(budgetListMaps(doc, "lines").items.size).toBe(1);
  });
});

// ---- documents stored in the earlier form ----

/** The production as devices before the form merged by field stored it. */
function writeEarlierProduction(doc: Y.Doc, record: Partial<SyncedProduction>): void {
  doc.transact(() => {
    for (const [name, list] of Object.entries(record)) {
      (list as { id: string }[]).forEach((item, i) => {
        collectionMap(doc, name as never).set(item.id, JSON.parse(JSON.stringify(item)));
        collectionOrderMap(doc, name as never).set(item.id, i);
      });
    }
  });
}

function writeEarlierBudget(doc: Y.Doc, budget: Budget): void {
  doc.transact(() => {
    budget.lines.forEach((l, order) => doc.getMap("lines").set(l.id, { ...l, order }));
    (budget.paperwork ?? []).forEach((p, order) => doc.getMap("paperwork").set(p.id, { ...p, order }));
    const settings = doc.getMap("settings");
    for (const key of ["currency", "contingencyPct", "chart", "bondPct", "credits", "header"] as const) {
      if (budget[key] !== undefined) settings.set(key, JSON.parse(JSON.stringify(budget[key])));
    }
  });
}

describe("a document stored in the earlier form", () => {
  const earlier = { contacts: [contact("c2"), contact("c1", { phone: "5" })], schedules: [board([scene("s1"), scene("s2")])] };

  it("opens as it was, from memory and from its stored bytes", () => {
    const doc = new Y.Doc();
    writeEarlierProduction(doc, earlier);
    const stored = new Y.Doc();
    Y.applyUpdate(stored, Y.encodeStateAsUpdate(doc));
    for (const d of [doc, stored]) expect(readProductionDoc(d)).toEqual(production(earlier));
  });

  it("moves over on the first write, bringing along the lists the record leaves out", () => {
    const doc = new Y.Doc();
    writeEarlierProduction(doc, earlier);
    writeProductionDoc(doc, { contacts: [...earlier.contacts, contact("c3")] }, "me");
    expect(readProductionDoc(doc)).toEqual(production({ ...earlier, contacts: [...earlier.contacts, contact("c3")] }));
    expect(collectionMap(doc, "contacts").size + collectionMap(doc, "schedules").size + collectionOrderMap(doc, "contacts").size).toBe(0);
    expect(orderKeyMap(doc, "schedules").size).toBe(1);
    // Emptied later, the list stays empty: the earlier form is not read again.
    writeProductionDoc(doc, { contacts: [], schedules: [] }, "me");
    expect(readProductionDoc(doc)).toEqual(production({}));
  });

  it("reads past what a peer stored there that is no record", () => {
    const doc = new Y.Doc();
    writeEarlierProduction(doc, { contacts: [contact("c1")] });
    collectionMap(doc, "contacts").set("evil", 5n);
    collectionMap(doc, "contacts").set("evil2", new Y.Map());
    collectionOrderMap(doc, "contacts").set("c1", "first" as never);
    expect(readProductionDoc(doc).contacts).toEqual([contact("c1")]);
  });

  it("keeps a budget's lines, paperwork, credits and header, and moves them over on the first write", () => {
    const budget: Budget = {
      ...emptyBudget(),
      bondPct: 3,
      credits: [{ id: "cr", name: "Fund", amount: 5 }],
      header: { director: "Ann" },
      lines: [line("b"), line("a")],
      paperwork: [{ id: "p", kind: "permit", title: "R", status: "sent" }],
    };
    const doc = new Y.Doc();
    writeEarlierBudget(doc, budget);
    expect(readBudgetDoc(doc)).toEqual(budget);
    writeBudgetDoc(doc, readBudgetDoc(doc), "me");
    expect(readBudgetDoc(doc)).toEqual(budget);
    expect(doc.getMap("lines").size + doc.getMap("paperwork").size).toBe(0);
    expect(doc.getMap("settings").has("header") || doc.getMap("settings").has("credits")).toBe(false);
    // The header's removal is now carried as the removal of each of its fields.
    writeBudgetDoc(doc, { ...budget, header: undefined }, "me");
    expect(readBudgetDoc(doc)).not.toHaveProperty("header");
  });
});
