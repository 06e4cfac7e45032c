// The long production tables in Chromium: a project of 300 and one of 2,000 people, releases and
// rentals, and a keystroke in a row's field at the top, in the middle and at the end of each table
// to its painted frame, median and 95th percentile, beside a lone field's floor in the same page.
import type { Locator, Page } from "playwright-core";
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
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
  await field.waitFor();
  return field;
}

interface Typed {
  table: string;
  place: string;
  ready: string;
  label: string;
}
const tables: Typed[] = [
  { table: "cast and crew name", place: "Cast and crew", ready: ".contacts", label: "Name" },
  { table: "release what or who", place: "Releases and permits", ready: ".paperwork-table", label: "What or who" },
  { table: "camera gear item", place: "Gear", ready: ".gear-table", label: "Item" },
];
const text = "Mara Vell-Okafor waits ".repeat(3);
const line = (what: string, keys: number[]) =>
  `${what.padEnd(40)} median ${percentile(keys, 0.5).toFixed(1).padStart(5)} ms, p95 ${percentile(keys, 0.95).toFixed(1).padStart(5)} ms (${keys.length} keys)`;

const site = await startAppSite();
const rows: string[] = [];
// FRAMEWICK_BENCH_ROWS="300" times only the tables of that many rows.
const sizes = process.env.FRAMEWICK_BENCH_ROWS?.split(",").map(Number).filter((n) => n > 0) ?? [300, 2000];
for (const count of sizes) {
  const page = await openSeededPage(site, project(count));
  await openPlace(page, "Casting", ".casting-part");
  const floor = (await keystrokeTimes(page, page.getByLabel("Another part (non-speaking)"), text)).keys;
  rows.push(line(`${count}: floor, a lone field`, floor));
  console.log(rows.at(-1));
  for (const t of tables) {
    await openPlace(page, t.place, t.ready);
    const selector = t.place === "Gear" ? `.gear-department[aria-label="Camera"] .gear-table` : t.ready;
    const total = t.place === "Gear" ? count / 2 : count;
    for (const [where, n] of [["first", 0], ["middle", Math.floor(total / 2)], ["last", total - 1]] as const) {
      await page.evaluate(() => window.scrollTo(0, 0));
      const field = await rowField(page, selector, n, t.label);
      await page.waitForTimeout(200);
      const { keys } = await keystrokeTimes(page, field, text);
      const p95 = percentile(keys, 0.95);
      rows.push(`${line(`${count}: ${t.table}, ${where} row`, keys)} target 16 ms ${p95 <= 16 ? "met" : "missed"}, ${(p95 / percentile(floor, 0.95)).toFixed(1)}× the floor`);
      console.log(rows.at(-1));
    }
  }
  await page.context().close();
}
console.log(["All figures:", ...rows].join("\n"));
process.on("beforeExit", () => void site.close());

describe("the long production tables in the browser", () => {
  bench("nothing more: the figures are printed above", () => {}, { iterations: 1, time: 0 });
});
