// The long production tables in Chromium: a project of 300 and one of 2,000 people, releases and
// rentals, and a keystroke in a row's field at the top, in the middle and at the end of each table
// to its painted frame, median and 95th percentile, beside a lone field's floor in the same page.
// The app's own window: production-tables-webkit.bench.ts.
import type { Locator, Page } from "playwright-core";
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { keystrokeTimes, openPlace, openSeededPage } from "./chromium-timing";
import { floorField, tableLine, tableRowLine, tableSizes, tablesProject, typedRows, typedTables, typedText } from "./production-tables";

/** The field labelled `label` in the `n`th row of the table, scrolled into view the way a user gets there. */
async function rowField(page: Page, rows: string, n: number, label: string): Promise<Locator> {
  const row = page.locator(rows).nth(n);
  await row.scrollIntoViewIfNeeded();
  const field = row.getByLabel(label, { exact: true });
  await field.waitFor();
  return field;
}

const site = await startAppSite();
const rows: string[] = [];
for (const count of tableSizes) {
  const page = await openSeededPage(site, tablesProject(count));
  await openPlace(page, floorField.place, floorField.ready);
  const floor = (await keystrokeTimes(page, page.getByLabel(floorField.label), typedText)).keys;
  rows.push(tableLine(`${count}: floor, a lone field`, floor));
  console.log(rows.at(-1));
  for (const t of typedTables) {
    await openPlace(page, t.place, t.ready);
    for (const [where, n] of typedRows(t, count)) {
      await page.evaluate(() => window.scrollTo(0, 0));
      const field = await rowField(page, t.rows, n, t.label);
      await page.waitForTimeout(200);
      const { keys } = await keystrokeTimes(page, field, typedText);
      rows.push(tableRowLine(`${count}: ${t.table}, ${where} row`, keys, floor));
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
