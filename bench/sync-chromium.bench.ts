// The sync core in Chromium, measured inside the page: the sync store on IndexedDB, a 120-page script
// loaded from one stored row, and sealed boxes of 1 MiB.
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { bench, describe } from "vitest";
import { bundle, serve } from "../frontend/e2e/browserBundle";
import { chromiumArgs, chromiumPath } from "../frontend/e2e/chromium";
import type { SyncPage } from "../frontend/e2e/syncPage";
import { generateScript } from "../frontend/model/generated-scripts";
import { report } from "./model-median";

const server = await serve(await bundle([join(import.meta.dirname, "..", "frontend", "e2e", "syncPage.ts")]));
const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
const page = await (await browser.newContext()).newPage();
await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
await page.waitForFunction(() => "syncPage" in globalThis);

const script = generateScript({ blocks: 3000, short: true, seed: 3 });
const runs: Record<string, number>[] = [];
for (let i = 0; i < 5; i++) {
  runs.push(await page.evaluate((s) => (globalThis as unknown as { syncPage: SyncPage }).syncPage.timings(s), script));
}
const median = (key: string) => runs.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(runs.length / 2)];
report("10,000 peer updates applied and forwarded with the SyncStore in Chromium", median("tenThousandApplied"), 500);
console.log(`  ... and all 10,000 rows committed to IndexedDB after ${median("tenThousandStored").toFixed(0)} ms`);
report(`120-page script (${runs[0].blocks} blocks) loaded from one stored row and read back in Chromium`, median("loadScript"), 200);
report("sealBox of 1 MiB in Chromium", median("sealMiB"), 20);
report("openBox of 1 MiB in Chromium", median("openMiB"), 20);

await browser.close();
server.close();

describe("sync core in Chromium", () => {
  bench("figures printed above", () => {}, { iterations: 1, time: 0 });
});
