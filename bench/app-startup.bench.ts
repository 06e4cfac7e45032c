// Start-up to the first render in Chromium, with a 120-page script, its production and budget stored.
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { firstRenderMark, projectLoadedMark } from "../frontend/root/App";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { emptyBudget } from "../frontend/production/budget";
import { benchProduction } from "./production-fixtures";
import { report } from "./model-median";

const doc = generateScript({ blocks: 3000, short: true, seed: 3 });
const pages = paginate(doc).pages.length;
const stored = {
  "quillary.draft": JSON.stringify(doc),
  "quillary.production": JSON.stringify(benchProduction()),
  "quillary.budget": JSON.stringify(emptyBudget()),
};

const site = await startAppSite();
const context = await site.browser.newContext();
// Stored once, before the first start; every start after it reads what the app left there.
await context.addInitScript((items) => {
  if (localStorage.getItem("quillary.draft") !== null) return;
  for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
}, stored);
const page = await context.newPage();

/** Milliseconds from the navigation's start to the stored project read, and to the first render. */
async function firstRender(): Promise<[number, number]> {
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  return page.evaluate(
    (marks) => marks.map((m) => performance.getEntriesByName(m)[0]?.startTime ?? NaN) as [number, number],
    [projectLoadedMark, firstRenderMark],
  );
}

const samples: [number, number][] = [];
for (let i = 0; i < 13; i++) samples.push(await firstRender());
samples.splice(0, 3);
const median = (k: 0 | 1) => samples.map((s) => s[k]).sort((a, b) => a - b)[Math.floor(samples.length / 2)];
console.log(`start-up: the stored ${pages}-page project is read and checked ${median(0).toFixed(0)} ms after navigation starts`);
report(`start-up to first render in Chromium, ${pages}-page script with a large production stored`, median(1), 500);

describe("start-up in the browser", () => {
  bench(`load the page to its first render (${pages} pages stored)`, async () => {
    await firstRender();
  }, { iterations: 5, time: 0, teardown: async () => {} });
});

// The site stays up for the bench above; vitest ends the process afterwards.
process.on("beforeExit", () => void site.close());
