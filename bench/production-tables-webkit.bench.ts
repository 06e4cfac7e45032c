// The long production tables in the app's own window (its test build under Xvfb, keys typed with
// xdotool, see webkitApp.ts): the projects, tables, rows and text of production-tables.ts, and a
// keystroke in a row's field at the top, in the middle and at the end of each table to its painted
// frame, median and 95th percentile, beside a lone field's floor in the same page. Each field is typed
// into in several rounds (FRAMEWICK_BENCH_RUNS, 5 by default): the median is the rounds' median of
// their medians, the 95th percentile that of all their keys.
import { bench, describe } from "vitest";
import { percentile } from "./model-median";
import { chooseTab, timePlaceOpen, watchKeys } from "./pageTiming";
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
import { pageUntil, startApp } from "./webkitApp";

interface Field {
  name: string;
  place: string;
  /** What shows the place is open, the place's tab the field is on, and what is there once the tab is drawn. */
  open: string;
  tab?: string;
  ready: string;
  /** The rows the field is in, and which; none for a field alone on its screen. */
  rows?: string;
  n?: number;
  label: string;
}

const rounds = Number(process.env.FRAMEWICK_BENCH_RUNS ?? 5);
// FRAMEWICK_BENCH_TABLES="receipt vendor" times only the tables named (every one by default).
const named = process.env.FRAMEWICK_BENCH_TABLES?.split(",");
const timedTables = named ? typedTables.filter((t) => named.includes(t.table)) : typedTables;

const fieldsOf = (count: number): Field[] => [
  { name: `${count}: floor, a lone field`, open: floorField.ready, ...floorField },
  ...timedTables.flatMap((t: TypedTable) =>
    typedRows(t, count).map(([where, n]) => ({
      name: `${count}: ${t.table}, ${where} row`,
      place: t.place,
      open: placeReady(t),
      tab: t.tab,
      ready: t.ready,
      rows: rowsOf(t),
      n,
      label: t.label,
    })),
  ),
];

// For each field in turn: opens its place (and tab), brings the field into view, puts the caret at
// its end and says READY <i>; once every key of the text has been painted it goes on to the next.
// Then RESULT.
const pageScript = (fields: Field[]) => `(async () => {
  ${pageUntil}
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  const watchKeys = ${watchKeys};
  const timePlaceOpen = ${timePlaceOpen};
  const chooseTab = ${chooseTab};
  await until(() => document.querySelector(".pm-paper p.block"), 180000);
  await pause(1500);
  const results = [];
  let place = null;
  for (const [i, f] of ${JSON.stringify(fields)}.entries()) {
    if (f.place + "/" + f.tab !== place) {
      await timePlaceOpen([f.place, f.open]);
      if (f.tab) {
        chooseTab(f.tab);
        await until(() => document.querySelector(f.ready), 300000);
      }
      place = f.place + "/" + f.tab;
      await pause(1000);
    }
    window.scrollTo(0, 0);
    // a row out of view is a stub until it is scrolled to: the row is looked up again until it is drawn
    const row = () => (f.rows ? document.querySelectorAll(f.rows)[f.n] : document);
    if (!row()) await until(row, 30000);
    row()?.scrollIntoView?.({ block: "center" });
    const field = await until(() => row()?.querySelector('[aria-label="' + f.label + '"]'), 30000);
    if (!field) return console.log("RESULT " + JSON.stringify({ error: "no field " + f.label + " in row " + f.n + " of " + f.rows }));
    field.scrollIntoView({ block: "center" });
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
    await pause(200);
    watchKeys();
    console.log("READY " + i + " ");
    const done = await until(() => window.keys_.length >= ${typedText.length}, 60000);
    await pause(100);
    results.push({ name: f.name, keys: window.keys_.slice(), work: window.work_.slice(), complete: Boolean(done) });
  }
  console.log("RESULT " + JSON.stringify(results));
})().catch((e) => console.log("RESULT " + JSON.stringify({ error: String(e) })));`;

interface Typed {
  name: string;
  keys: number[];
  work: number[];
  complete: boolean;
}

const rows: string[] = [];
for (const count of tableSizes) {
  const fields = Array.from({ length: rounds }, () => fieldsOf(count)).flat();
  const app = await startApp(pageScript(fields), { "quillary.tour.done": "1", ...tablesProject(count) });
  if (!app) break;
  try {
    const result = app.line("RESULT ", 900_000);
    for (let i = 0; i < fields.length; i++) {
      const ready = await Promise.race([app.line(`READY ${i} `, 300_000).then(() => true), result.then(() => false)]);
      if (!ready) break;
      app.type(typedText, 20);
    }
    const typed = JSON.parse(await result) as Typed[] | { error: string };
    if ("error" in typed) throw new Error(typed.error);
    // each field's keys, round by round
    const byField = new Map<string, Typed[]>();
    for (const t of typed) byField.set(t.name, [...(byField.get(t.name) ?? []), t]);
    const summary = [...byField].map(([name, done]) => ({ name, done, keys: done.flatMap((t) => t.keys), median: percentile(done.map((t) => percentile(t.keys, 0.5)), 0.5) }));
    const floor = summary[0];
    for (const f of summary) {
      const missing = f.done.filter((t) => !t.complete).length;
      const short = missing ? ` (${missing} of ${f.done.length} rounds painted fewer than ${typedText.length} keys)` : "";
      const p95 = percentile(f.keys, 0.95);
      rows.push(
        (f === floor ? tableLine(f.name, f.keys) : tableRowLine(f.name, f.keys, floor.keys)) +
          `; ${f.done.length} rounds, median of their medians ${f.median.toFixed(1)} ms` +
          (f === floor ? "" : `, ${(f.median / floor.median).toFixed(2)}× the floor's (target: at most 1.5×), p95 ${(p95 / percentile(floor.keys, 0.95)).toFixed(2)}×`) +
          short,
      );
      console.log(`the app's web view (WebKitGTK), ${rows.at(-1)}`);
    }
  } catch (e) {
    console.log(`the long tables of ${count} in the app's web view: no figures (${String(e)})`);
  } finally {
    await app.close();
  }
}
console.log(["All figures in the app's web view (WebKitGTK):", ...rows].join("\n"));

describe("the long production tables in the app", () => {
  bench("nothing more: the figures are printed above", () => {}, { iterations: 1, time: 0 });
});
