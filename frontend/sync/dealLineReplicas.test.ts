// Lines a deal adds, made on several devices in the same millisecond with their id counters alike:
// each device's deals are its own, the lines are shared, and every line made reaches every device.
import { afterEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { setIdCounter } from "../model/document";
import { seededRandom } from "../model/generated-scripts";
import { dealLineId, dealLines } from "../production/budgetMath";
import { emptyBudget, type Budget, type Deal } from "../production/budget";
import type { Contact } from "../production/production";
import { readBudgetDoc, writeBudgetDoc } from "./budgetDoc";

afterEach(() => vi.restoreAllMocks());

const local = "local";

/** Each device's own people and deals: a crew member with a kit fee and a cast member. */
function dealsOf(device: number, random: () => number): { contacts: Contact[]; deals: Deal[] } {
  const contacts: Contact[] = [
    { id: `c${device}a`, name: `Grip ${device}`, role: "Key grip" },
    { id: `c${device}b`, name: `Actor ${device}`, role: "Cast", character: `HERO ${device}` },
  ];
  const deals: Deal[] = [
    { contactId: contacts[0].id, rate: 100 + Math.floor(random() * 900), unit: "day", kitFee: 50 },
    { contactId: contacts[1].id, rate: 1000 + Math.floor(random() * 9000), unit: "week" },
  ];
  return { contacts, deals };
}

describe("deal lines added on several devices at once", () => {
  it.each([
    { devices: 2, seed: 1 },
    { devices: 3, seed: 7 },
    { devices: 4, seed: 42 },
  ])("$devices devices, seed $seed: every line is kept, each under its own id", ({ devices, seed }) => {
    const docs = Array.from({ length: devices }, () => new Y.Doc());
    const start: Budget = { ...emptyBudget(), lines: [{ id: "l0", account: "1100", description: "Script", quantity: 1, units: "flat", rate: 500 }] };
    writeBudgetDoc(docs[0], start, local);
    for (const d of docs.slice(1)) Y.applyUpdate(d, Y.encodeStateAsUpdate(docs[0]));
    vi.spyOn(Date, "now").mockReturnValue(1_780_000_000_000);
    const made: string[] = [];
    const updates: Uint8Array[] = [];
    docs.forEach((doc, i) => {
      // the same moment and counter on every device; only the random part differs
      const random = seededRandom(seed * 100 + i);
      vi.spyOn(Math, "random").mockImplementation(random);
      setIdCounter(0);
      const { contacts, deals } = dealsOf(i, random);
      const budget = { ...readBudgetDoc(doc), deals };
      const added = dealLines(budget, contacts, 6, dealLineId);
      made.push(...added.map((l) => l.description));
      const before = Y.encodeStateVector(doc);
      writeBudgetDoc(doc, { ...budget, lines: [...budget.lines, ...added] }, local);
      updates.push(Y.encodeStateAsUpdate(doc, before));
    });
    for (const doc of docs) for (const u of updates) Y.applyUpdate(doc, u);
    const read = docs.map((d) => readBudgetDoc(d).lines);
    for (const lines of read) {
      expect(lines.map((l) => l.description).sort()).toEqual(["Script", ...made].sort());
      expect(new Set(lines.map((l) => l.id)).size).toBe(lines.length);
    }
    for (const lines of read.slice(1)) expect(lines).toEqual(read[0]);
  });
});
