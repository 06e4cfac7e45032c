// The long production tables in Chromium: a project of 300 and one of 2,000 people, releases,
// rentals, VFX shots and receipts, and a keystroke in a row's field at the top, in the middle and at
// the end of each table to its painted frame, median and 95th percentile, beside a lone field's
// floor in the same page. FRAMEWICK_BENCH_OLD=<another checkout> times that checkout's build too,
// turn about with this one's, FRAMEWICK_BENCH_ROUNDS times (3), over the tables named in
// FRAMEWICK_BENCH_TABLES (the VFX shots and the receipts).
import type { Locator, Page } from "playwright-core";
import { bench, describe } from "vitest";
import { startAppSite, type AppSite } from "../frontend/e2e/appPage";
import { emptyBudget } from "../frontend/production/budget";
import type { Production } from "../frontend/production/production";
import { keystrokeTimes, openPlace, openSeededPage } from "./chromium-timing";
import { percentile } from "./model-median";
import { benchProduction, benchScript } from "./production-fixtures";

const picture = "data:image/jpeg;base64," + "A".repeat(20_000);

/** The bench production with `count` people, releases and rentals. */
function project(count: number): Record<string, string> {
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
    gear: Array.from({ length: count }, (_, i) => ({
      id: `gr_${i}`,
      department: i < count / 2 ? ("camera" as const) : (["lenses", "grip", "electric", "sound", "other"] as const)[i % 5],
      name: `Item ${i}`,
      qty: 1 + (i % 4),
      status: "booked" as const,
      vendor: "Rentals Co",
      dayRate: 2500 + i,
      days: 20,
    })),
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

/** The field labelled `label` in the `n`th row of the table, scrolled into view the way a user gets there. */
async function rowField(page: Page, table: string, n: number, label: string): Promise<Locator> {
  const row = page.locator(`${table} > tbody > tr`).nth(n);
  await row.scrollIntoViewIfNeeded();
  const field = row.getByLabel(label, { exact: true });
  await field.waitFor({ timeout: 300_000 });
  return field;
}

interface Typed {
  table: string;
  place: string;
  /** The place's tab the table is on. */
  tab?: string;
  ready: string;
  /** The table, where it is not `ready`. */
  rows?: string;
  label: string;
  /** Rows of the table, of the project's count. */
  share?: number;
}
const tables: Typed[] = [
  { table: "cast and crew name", place: "Cast and crew", ready: ".contacts", label: "Name" },
  { table: "release what or who", place: "Releases and permits", ready: ".paperwork-table", label: "What or who" },
  { table: "camera gear item", place: "Gear", ready: ".gear-table", rows: `.gear-department[aria-label="Camera"] .gear-table`, label: "Item", share: 0.5 },
  { table: "VFX shot what", place: "Edit, sound and delivery", tab: "VFX shots", ready: 'section[aria-label="VFX shots"] table', label: "What" },
  { table: "receipt vendor", place: "Budget", tab: "POs and receipts", ready: ".budget-actuals table", label: "Vendor" },
];
// FRAMEWICK_BENCH_KEYS=12 types only that many keys in each field, for a slow build.
const text = "Mara Vell-Okafor waits ".repeat(3).slice(0, Number(process.env.FRAMEWICK_BENCH_KEYS) || undefined);
const line = (what: string, keys: number[]) =>
  `${what.padEnd(44)} median ${percentile(keys, 0.5).toFixed(1).padStart(5)} ms, p95 ${percentile(keys, 0.95).toFixed(1).padStart(5)} ms (${keys.length} keys)`;
const where = ["first", "middle", "last"] as const;

/** The keys' times in the first, middle and last row of each table, and a lone field's. */
async function timeTables(site: AppSite, count: number, which: readonly Typed[]): Promise<{ floor: number[]; keys: Map<string, number[]> }> {
  const page = await openSeededPage(site, project(count));
  await openPlace(page, "Casting", ".casting-part");
  const floor = (await keystrokeTimes(page, page.getByLabel("Another part (non-speaking)"), text)).keys;
  const keys = new Map<string, number[]>();
  for (const t of which) {
    await openPlace(page, t.place, t.tab ? ".production-screen" : t.ready);
    // A tab drawing every row at once can hold the page longer than a click waits.
    if (t.tab) await page.evaluate((name) => [...document.querySelectorAll<HTMLElement>('[role="tab"]')].find((b) => b.textContent === name)!.click(), t.tab);
    await page.locator(t.ready).first().waitFor({ timeout: 300_000 });
    const total = Math.floor(count * (t.share ?? 1));
    for (const [w, n] of [[where[0], 0], [where[1], Math.floor(total / 2)], [where[2], total - 1]] as const) {
      await page.evaluate(() => window.scrollTo(0, 0));
      const field = await rowField(page, t.rows ?? t.ready, n, t.label);
      await page.waitForTimeout(200);
      keys.set(`${t.table}, ${w} row`, (await keystrokeTimes(page, field, text)).keys);
    }
  }
  await page.context().close();
  return { floor, keys };
}

const verdict = (keys: number[], floor: number[]) => {
  const p95 = percentile(keys, 0.95);
  return ` target 16 ms ${p95 <= 16 ? "met" : "missed"}, ${(p95 / percentile(floor, 0.95)).toFixed(1)}× the floor`;
};

const site = await startAppSite();
const rows: string[] = [];
const print = (text: string) => {
  rows.push(text);
  console.log(text);
};
// FRAMEWICK_BENCH_ROWS="300" times only the tables of that many rows.
const sizes = process.env.FRAMEWICK_BENCH_ROWS?.split(",").map(Number).filter((n) => n > 0) ?? [300, 2000];
const older = process.env.FRAMEWICK_BENCH_OLD;
if (!older) {
  for (const count of sizes) {
    const { floor, keys } = await timeTables(site, count, tables);
    print(line(`${count}: floor, a lone field`, floor));
    for (const [what, k] of keys) print(line(`${count}: ${what}`, k) + verdict(k, floor));
  }
} else {
  // Old and new by turns, the first side changing each round, the keys of every round pooled.
  const named = process.env.FRAMEWICK_BENCH_TABLES?.split(",") ?? ["VFX shot what", "receipt vendor"];
  const which = tables.filter((t) => named.includes(t.table));
  const old = await startAppSite(undefined, older);
  const rounds = Number(process.env.FRAMEWICK_BENCH_ROUNDS) || 3;
  for (const count of sizes) {
    const pooled = { old: { floor: [] as number[], keys: new Map<string, number[]>() }, new: { floor: [] as number[], keys: new Map<string, number[]>() } };
    for (let r = 0; r < rounds; r++) {
      for (const side of r % 2 ? (["old", "new"] as const) : (["new", "old"] as const)) {
        const { floor, keys } = await timeTables(side === "old" ? old : site, count, which);
        pooled[side].floor.push(...floor);
        for (const [what, k] of keys) pooled[side].keys.set(what, [...(pooled[side].keys.get(what) ?? []), ...k]);
      }
    }
    for (const side of ["old", "new"] as const) {
      const { floor, keys } = pooled[side];
      print(line(`${count} ${side}: floor, a lone field`, floor));
      for (const [what, k] of keys) print(line(`${count} ${side}: ${what}`, k) + verdict(k, floor));
    }
  }
  process.on("beforeExit", () => void old.close());
}
console.log(["All figures:", ...rows].join("\n"));
process.on("beforeExit", () => void site.close());

describe("the long production tables in the browser", () => {
  bench("nothing more: the figures are printed above", () => {}, { iterations: 1, time: 0 });
});
