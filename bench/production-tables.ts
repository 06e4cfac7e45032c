// The long production tables' benchmarks, in Chromium and in the app: the projects of 300 and 2,000
// people, releases, rentals, VFX shots and receipts, the fields typed into and the lines that report them.
import { emptyBudget } from "../frontend/production/budget";
import type { Production } from "../frontend/production/production";
import { percentile } from "./model-median";
import { benchGear, benchProduction, benchScript } from "./production-fixtures";

const picture = "data:image/jpeg;base64," + "A".repeat(20_000);

/** The bench production with `count` people, releases, rentals, VFX shots and receipts, as browser storage holds it. */
export function tablesProject(count: number): Record<string, string> {
  const production: Production = {
    ...benchProduction(),
    contacts: Array.from({ length: count }, (_, i) => ({
      id: `person_t${i.toString(36)}`,
      name: `Person ${i}`,
      role: i < 60 ? "Actor" : "Crew",
      email: `person${i}@example.com`,
      phone: "+1 555 0100",
      ...(i < 60 ? { character: `PART ${i}`, booking: "booked" as const } : {}),
      ...(i % 3 === 0 ? { unavailable: ["2025-04-03", "2025-04-10"] } : {}),
      ...(i % 25 === 0 ? { minor: true } : {}),
    })),
    vfxShots: Array.from({ length: count }, (_, i) => ({
      id: `vfx_${i}`,
      code: `VFX_${String(i + 1).padStart(4, "0")}`,
      description: `Sky replacement ${i}`,
      status: i % 5 === 0 ? ("final" as const) : ("in_progress" as const),
      vendor: "Mill",
      frames: 48 + i,
    })),
    // the first half camera gear, the rest in the other departments in turn
    gear: benchGear(count, (i) => (i < count / 2 ? "camera" : (["lenses", "grip", "electric", "sound", "other"] as const)[i % 5])),
  };
  const budget = {
    ...emptyBudget(),
    paperwork: Array.from({ length: count }, (_, i) => ({
      id: `pw_${i}`,
      kind: (["talent_release", "location_release", "permit", "insurance"] as const)[i % 4],
      title: `Release ${i}`,
      status: i % 3 === 0 ? ("signed" as const) : ("needed" as const),
      ...(i % 7 === 0 ? { due: "2025-04-01" } : {}),
      ...(i % 20 === 0 ? { images: [{ id: `img_${i}`, src: picture }] } : {}),
    })),
    expenses: Array.from({ length: count }, (_, i) => ({
      id: `ex_${i}`,
      kind: (["receipt", "invoice", "po"] as const)[i % 3],
      date: `2025-04-${String(1 + (i % 28)).padStart(2, "0")}`,
      account: "5200",
      vendor: `Vendor ${i}`,
      description: `Spend ${i}`,
      amount: 1000 + i,
      paid: i % 3 !== 2,
    })),
  };
  return {
    "quillary.draft": JSON.stringify(benchScript()),
    "quillary.production": JSON.stringify(production),
    "quillary.budget": JSON.stringify(budget),
  };
}

export interface TypedTable {
  table: string;
  place: string;
  /** The place's tab the table is on. */
  tab?: string;
  /** What is there once the table is drawn. */
  ready: string;
  /** The table, where it is not `ready`. */
  rows?: string;
  label: string;
  /** The share of the project's `count` records the table lists (all of them by default). */
  share?: number;
}
export const typedTables: TypedTable[] = [
  { table: "cast and crew name", place: "Cast and crew", ready: ".contacts", label: "Name" },
  { table: "release what or who", place: "Releases and permits", ready: ".paperwork-table", label: "What or who" },
  { table: "camera gear item", place: "Gear", ready: ".gear-table", rows: `.gear-department[aria-label="Camera"] .gear-table`, label: "Item", share: 0.5 },
  { table: "VFX shot what", place: "Edit, sound and delivery", tab: "VFX shots", ready: 'section[aria-label="VFX shots"] table', label: "What" },
  { table: "receipt vendor", place: "Budget", tab: "POs and receipts", ready: ".budget-actuals table", label: "Vendor" },
];

/** What shows the table's place is open: the table itself, or the screen whose tab is still to be chosen. */
export const placeReady = (t: TypedTable) => (t.tab ? ".production-screen" : t.ready);

/** The selector of the table's rows. */
export const rowsOf = (t: TypedTable) => `${t.rows ?? t.ready} > tbody > tr`;

/** The rows typed into: the first, the middle and the last of the table. */
export const typedRows = (t: TypedTable, count: number): [string, number][] => {
  const total = Math.floor(count * (t.share ?? 1));
  return [
    ["first", 0],
    ["middle", Math.floor(total / 2)],
    ["last", total - 1],
  ];
};

/** The lone field of the floor: the place it is on, what shows the place, and its label. */
export const floorField = { place: "Casting", ready: ".casting-part", label: "Another part (non-speaking)" };

// FRAMEWICK_BENCH_KEYS=12 types only that many keys in each field, for a slow build.
export const typedText = "Mara Vell-Okafor waits ".repeat(3).slice(0, Number(process.env.FRAMEWICK_BENCH_KEYS) || undefined);

// FRAMEWICK_BENCH_ROWS="300" times only the tables of that many rows.
export const tableSizes = process.env.FRAMEWICK_BENCH_ROWS?.split(",").map(Number).filter((n) => n > 0) ?? [300, 2000];

export const tableLine = (what: string, keys: number[]) =>
  `${what.padEnd(44)} median ${percentile(keys, 0.5).toFixed(1).padStart(5)} ms, p95 ${percentile(keys, 0.95).toFixed(1).padStart(5)} ms (${keys.length} keys)`;

/** A table's line beside the floor's, against the targets of a painted frame within 16 ms and 1.5× the floor. */
export const tableRowLine = (what: string, keys: number[], floor: number[]) => {
  const p95 = percentile(keys, 0.95);
  const ratio = (q: number) => (percentile(keys, q) / percentile(floor, q)).toFixed(1);
  return `${tableLine(what, keys)} target 16 ms ${p95 <= 16 ? "met" : "missed"}, ${ratio(0.5)}× the floor's median, ${ratio(0.95)}× its p95`;
};
