// The script PDF in the process: the first export, later exports, and the longest slice of work
// an export in slices (timed backups) holds the thread for.
import { bench, describe } from "vitest";
import { readFileSync } from "node:fs";
import { paginate } from "../frontend/model";
import { parseFountain } from "../frontend/formats/fountain";
import { exportScriptPdf, exportScriptPdfInSlices } from "../frontend/formats/scriptPdf";
import { report } from "./model-median";

const feature = parseFountain(readFileSync(new URL("../testdata/feature.fountain", import.meta.url), "utf8"));
const pagination = paginate(feature);
const pages = pagination.pages.length;

async function timeMs(run: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await run();
  return performance.now() - start;
}

async function medianMs(run: () => Promise<unknown>, times: number): Promise<number> {
  const samples: number[] = [];
  for (let i = 0; i < times; i++) samples.push(await timeMs(run));
  samples.sort((a, b) => a - b);
  return samples[Math.floor(times / 2)];
}

/** The longest stretch between two pauses of an export in slices. */
async function longestSliceMs(): Promise<number> {
  let longest = 0;
  let from = performance.now();
  const pause = async () => {
    longest = Math.max(longest, performance.now() - from);
    await new Promise((resolve) => setTimeout(resolve, 0));
    from = performance.now();
  };
  await exportScriptPdfInSlices(feature, { pagination }, { pause });
  return Math.max(longest, performance.now() - from);
}

const first = await timeMs(() => exportScriptPdf(feature, { pagination }));
console.log(`exportScriptPdf, ${pages} pages, first call in the process (pagination given): ${first.toFixed(2)} ms (target under 120 ms)`);
report(`exportScriptPdf, ${pages} pages (pagination given)`, await medianMs(() => exportScriptPdf(feature, { pagination }), 15), 40);
report(`exportScriptPdf, ${pages} pages (paginating too)`, await medianMs(() => exportScriptPdf(feature), 15), 40);
const slices: number[] = [];
for (let i = 0; i < 5; i++) slices.push(await longestSliceMs());
console.log(`exportScriptPdfInSlices, ${pages} pages: longest slice over 5 runs ${Math.max(...slices).toFixed(2)} ms (target under 16 ms)`);

describe("script PDF", () => {
  bench(`exportScriptPdf ${pages} pages (target under 40 ms)`, async () => {
    await exportScriptPdf(feature, { pagination });
  }, { iterations: 20, time: 0 });
  bench(`exportScriptPdfInSlices ${pages} pages`, async () => {
    await exportScriptPdfInSlices(feature, { pagination });
  }, { iterations: 10, time: 0 });
});
