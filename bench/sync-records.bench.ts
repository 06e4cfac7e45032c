// The production and budget documents in Node: a production of 2,000 contacts and a board of 5,000
// strips, one field edit and one strip move written and read back on another device, and a budget
// line inserted at the top of 1,000, with the bytes each sends.
import { bench, describe } from "vitest";
import * as Y from "yjs";
import { emptyBudget, type BudgetLine } from "../frontend/production/budget";
import type { Contact, Strip } from "../frontend/production/production";
import { readBudgetDoc, writeBudgetDoc } from "../frontend/sync/budgetDoc";
import { emptyProductionDoc, readProductionDoc, writeProductionDoc, type SyncedProduction } from "../frontend/sync/productionDoc";
import { medianMs, report } from "./model-median";

const contacts: Contact[] = Array.from({ length: 2_000 }, (_, i) => ({ id: `c${i}`, name: `Name ${i}`, role: "Grip", phone: `555-${i}`, email: `a${i}@x.io` }));
const strips: Strip[] = Array.from({ length: 5_000 }, (_, i) => (i % 10 === 9 ? { kind: "day_break", dayId: `d${i}` } : { kind: "scene", sceneId: `s${i}` }));
const days = Array.from({ length: 500 }, (_, i) => ({ id: `d${i * 10 + 9}`, label: `Day ${i + 1}` }));
let current: SyncedProduction = { ...emptyProductionDoc(), contacts, schedules: [{ id: "main", name: "Main", days, strips }] };

const mine = new Y.Doc();
const theirs = new Y.Doc();
let sent = 0;
mine.on("update", (u: Uint8Array) => {
  sent += u.length;
  Y.applyUpdate(theirs, u, "remote");
});
let start = performance.now();
writeProductionDoc(mine, current, "me");
report(`first write of ${contacts.length} contacts and ${strips.length} strips (${(sent / 1024).toFixed(0)} KiB)`, performance.now() - start, 1_500);
readProductionDoc(theirs);

let n = 0;
const editBytes: number[] = [];
const moveBytes: number[] = [];
function fieldEdit(): void {
  const list = [...current.contacts];
  const at = (n++ * 37) % list.length;
  list[at] = { ...list[at], phone: `x${n}` };
  current = { ...current, contacts: list };
  sent = 0;
  writeProductionDoc(mine, current, "me");
  editBytes.push(sent);
}
function stripMove(): void {
  const board = current.schedules[0];
  const moved = [...board.strips];
  moved.splice(10 + (n++ % 100), 0, ...moved.splice(4_000, 1));
  current = { ...current, schedules: [{ ...board, strips: moved }] };
  sent = 0;
  writeProductionDoc(mine, current, "me");
  moveBytes.push(sent);
}
const median = (list: number[]) => [...list].sort((a, b) => a - b)[list.length >> 1];
report("one contact's phone written", medianMs(fieldEdit, 41), 10);
report(`  … sending ${median(editBytes)} bytes; read back on the other device`, medianMs(() => (fieldEdit(), readProductionDoc(theirs)), 41), 20);
report("one strip of 5,000 moved and written", medianMs(stripMove, 41), 30);
report(`  … sending ${median(moveBytes)} bytes; read back on the other device`, medianMs(() => (stripMove(), readProductionDoc(theirs)), 41), 40);

const budget = new Y.Doc();
const lines: BudgetLine[] = Array.from({ length: 1_000 }, (_, i) => ({ id: `l${i}`, account: "1100", description: `Line ${i}`, quantity: 1, units: "flat", rate: i }));
writeBudgetDoc(budget, { ...emptyBudget(), lines }, "me");
let lineBytes = 0;
budget.on("update", (u: Uint8Array) => void (lineBytes += u.length));
start = performance.now();
const read = readBudgetDoc(budget);
writeBudgetDoc(budget, { ...read, lines: [{ ...lines[0], id: "top" }, ...read.lines] }, "me");
report(`a budget line inserted at the top of 1,000 (${lineBytes} bytes)`, performance.now() - start, 20);

describe("production and budget documents", () => {
  bench("one contact's field written and read back", () => {
    fieldEdit();
    readProductionDoc(theirs);
  });
  bench("one strip moved and read back", () => {
    stripMove();
    readProductionDoc(theirs);
  });
});
