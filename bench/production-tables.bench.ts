// The long production tables in Chromium: a project of 300 and one of 2,000 people, releases,
// rentals, VFX shots and receipts, and a keystroke in a row's field at the top, in the middle and at
// the end of each table to its painted frame, median and 95th percentile, beside a lone field's
// floor in the same page. FRAMEWICK_BENCH_OLD=<another checkout> times that checkout's build too,
// turn about with this one's, FRAMEWICK_BENCH_ROUNDS times (3), over the tables named in
// FRAMEWICK_BENCH_TABLES (the VFX shots and the receipts). The app's own window:
// production-tables-webkit.bench.ts.
import type { Locator, Page } from "playwright-core";
import { bench, describe } from "vitest";
import { startAppSite, type AppSite } from "../frontend/e2e/appPage";
import { keystrokeTimes, openPlace, openSeededPage } from "./chromium-timing";
import { chooseTab } from "./pageTiming";
import {
  floorField,
  placeReady,
  rowsOf,
  tableLine,
  tableRowLine,
  tableSizes,
  tablesProject,
  typedRows,
  typedTables,
  typedText,
  type TypedTable,
} from "./production-tables";

/** The field labelled `label` in the `n`th row of the table, scrolled into view the way a user gets there. */
async function rowField(page: Page, rows: string, n: number, label: string): Promise<Locator> {
  const row = page.locator(rows).nth(n);
  await row.scrollIntoViewIfNeeded();
  const field = row.getByLabel(label, { exact: true });
  await field.waitFor({ timeout: 300_000 });
  return field;
}

/** The keys' times in the first, middle and last row of each table, and a lone field's. */
async function timeTables(site: AppSite, count: number, which: readonly TypedTable[]): Promise<{ floor: number[]; keys: Map<string, number[]> }> {
  const page = await openSeededPage(site, tablesProject(count));
  await openPlace(page, floorField.place, floorField.ready);
  const floor = (await keystrokeTimes(page, page.getByLabel(floorField.label), typedText)).keys;
  const keys = new Map<string, number[]>();
  for (const t of which) {
    await openPlace(page, t.place, placeReady(t));
    // A tab drawing every row at once can hold the page longer than a click waits.
    if (t.tab) await page.evaluate(chooseTab, t.tab);
    await page.locator(t.ready).first().waitFor({ timeout: 300_000 });
    for (const [where, n] of typedRows(t, count)) {
      await page.evaluate(() => window.scrollTo(0, 0));
      const field = await rowField(page, rowsOf(t), n, t.label);
      await page.waitForTimeout(200);
      keys.set(`${t.table}, ${where} row`, (await keystrokeTimes(page, field, typedText)).keys);
    }
  }
  await page.context().close();
  return { floor, keys };
}

const site = await startAppSite();
const rows: string[] = [];
const print = (text: string) => {
  rows.push(text);
  console.log(text);
};
const older = process.env.FRAMEWICK_BENCH_OLD;
if (!older) {
  for (const count of tableSizes) {
    const { floor, keys } = await timeTables(site, count, typedTables);
    print(tableLine(`${count}: floor, a lone field`, floor));
    for (const [what, k] of keys) print(tableRowLine(`${count}: ${what}`, k, floor));
  }
} else {
  // Old and new by turns, the first side changing each round, the keys of every round pooled.
  const named = process.env.FRAMEWICK_BENCH_TABLES?.split(",") ?? ["VFX shot what", "receipt vendor"];
  const which = typedTables.filter((t) => named.includes(t.table));
  const old = await startAppSite(undefined, older);
  const rounds = Number(process.env.FRAMEWICK_BENCH_ROUNDS) || 3;
  for (const count of tableSizes) {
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
      print(tableLine(`${count} ${side}: floor, a lone field`, floor));
      for (const [what, k] of keys) print(tableRowLine(`${count} ${side}: ${what}`, k, floor));
    }
  }
  process.on("beforeExit", () => void old.close());
}
console.log(["All figures:", ...rows].join("\n"));
process.on("beforeExit", () => void site.close());

describe("the long production tables in the browser", () => {
  bench("nothing more: the figures are printed above", () => {}, { iterations: 1, time: 0 });
});
