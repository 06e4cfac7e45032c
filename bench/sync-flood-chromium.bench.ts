// A read-only device floods the hub with requests for the whole 6,000-block script, in Chromium: the
// bytes the hub seals and the page work per request, and how soon a key typed meanwhile is painted.
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { bench, describe } from "vitest";
import { bundle, serve } from "../frontend/e2e/browserBundle";
import { chromiumArgs, chromiumPath } from "../frontend/e2e/chromium";
import type { SyncPage } from "../frontend/e2e/syncPage";
import { generateScript } from "../frontend/model/generated-scripts";
import { percentile } from "./model-median";

type Probe = { keyProbe: number[]; longTasks: number[]; syncPage: SyncPage };

const server = await serve(await bundle([join(import.meta.dirname, "..", "frontend", "e2e", "syncPage.ts")]));
const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
const page = await (await browser.newContext()).newPage();
await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
await page.waitForFunction(() => "syncPage" in globalThis);
const cdp = await page.context().newCDPSession(page);
await cdp.send("Performance.enable");
const pageWorkMs = async () => {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((m) => m.name === "TaskDuration")!.value * 1_000;
};
// From the key's own time stamp (when it reached the page) to the frame painted after it.
await page.evaluate(() => {
  const area = document.createElement("textarea");
  document.body.append(area);
  area.focus();
  (window as unknown as Probe).keyProbe = [];
  (window as unknown as Probe).longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) (window as unknown as Probe).longTasks.push(entry.duration);
  }).observe({ type: "longtask" });
  window.addEventListener("keydown", (event) => {
    requestAnimationFrame(() => setTimeout(() => (window as unknown as Probe).keyProbe.push(performance.now() - event.timeStamp), 0));
  }, true);
});

const script = generateScript({ blocks: 6000, seed: 3 });

async function flood(frames: number, perTenMs: number, typing: boolean) {
  await page.evaluate(([s, n, k]) => (window as unknown as Probe).syncPage.prepareFlood(s, n, k), [script, frames, perTenMs] as const);
  await page.evaluate(() => {
    (window as unknown as Probe).keyProbe = [];
    (window as unknown as Probe).longTasks = [];
  });
  const before = await pageWorkMs();
  await page.evaluate(() => (window as unknown as Probe).syncPage.startFlood());
  let typed = 0;
  while (!(await page.evaluate(() => (window as unknown as Probe).syncPage.flood()!.done))) {
    if (!typing) {
      await new Promise((r) => setTimeout(r, 50));
      continue;
    }
    await page.keyboard.type("a");
    typed++;
    await page.waitForFunction((n) => (window as unknown as Probe).keyProbe.length >= n, typed, { timeout: 0 });
  }
  const work = (await pageWorkMs()) - before;
  const result = (await page.evaluate(() => (window as unknown as Probe).syncPage.flood()))!;
  const { keyProbe: keys, longTasks } = await page.evaluate(() => ({ ...(window as unknown as Probe), syncPage: null }));
  return { ...result, work, keys, longest: Math.max(0, ...longTasks) };
}

const frames = Number(process.env.FLOOD_FRAMES ?? 100);
const typingFrames = Number(process.env.FLOOD_TYPING_FRAMES ?? frames * 10);
const kib = (n: number) => `${(n / 1024).toFixed(1)} KiB`;
// The first flood warms the page up.
await flood(Math.min(frames, 20), frames + 1, false);
for (const [label, count, perTenMs, typing] of [
  [`${frames} requests at once`, frames, frames + 1, false],
  [`${frames} requests at 400 a second`, frames, 4, false],
  [`${typingFrames} requests at 400 a second, typing meanwhile`, typingFrames, 4, true],
] as const) {
  const r = await flood(count, perTenMs, typing);
  const keys = r.keys.length
    ? `; ${r.keys.length} keys typed meanwhile painted after median ${percentile(r.keys, 0.5).toFixed(1)} ms, ` +
      `95th percentile ${percentile(r.keys, 0.95).toFixed(1)} ms, slowest ${Math.max(...r.keys).toFixed(1)} ms (target: within 50 ms)`
    : "";
  console.log(
    `hub flooded by a read-only device, ${script.blocks.length}-block script, ${label}: sealed ${(r.sealedBytes / 1048576).toFixed(1)} MiB ` +
      `in ${r.sealedFrames} frames, ${kib(r.sealedBytes / count)} and ${(r.work / count).toFixed(2)} ms of page work per request, ` +
      `${(r.work / 1000).toFixed(2)} s of page work in all over ${((r.endedAt - r.startedAt) / 1000).toFixed(2)} s, longest task ` +
      `${r.longest.toFixed(0)} ms${keys}`,
  );
}

await browser.close();
server.close();

describe("hub under a request flood in Chromium", () => {
  bench("figures printed above", () => {}, { iterations: 1, time: 0 });
});
