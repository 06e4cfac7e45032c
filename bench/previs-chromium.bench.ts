// Ten 12-megapixel photos uploaded as storyboard panels in Chromium: the longest task on the page's
// main thread from the pick until all ten panels show their pictures (the last ones once scrolled to).
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { parseFountain } from "../frontend/formats/fountain";

const dir = mkdtempSync(join(tmpdir(), "framewick-previs-bench-"));
const photos = Array.from({ length: 10 }, (_, i) => {
  const path = join(dir, `photo-${i}.jpg`);
  // Noise over a test card compresses like a photo: a few megabytes of 4000 × 3000.
  execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", `testsrc2=size=4000x3000,noise=alls=${20 + i}:allf=t`, "-frames:v", "1", "-q:v", "3", path]);
  return path;
});

const site = await startAppSite();
const doc = parseFountain("Title: Bench\n\nINT. HALL - DAY\n\nMara waits.\n", "feature");
const context = await site.browser.newContext({ viewport: { width: 1440, height: 900 } });
await context.addInitScript((draft) => {
  if (localStorage.getItem("quillary.draft") === null) localStorage.setItem("quillary.draft", draft);
}, JSON.stringify(doc));
const page = await context.newPage();
await page.goto(site.url);
await page.locator(".app").waitFor();
await page.getByRole("navigation", { name: "Places" }).getByRole("button", { name: "Storyboards" }).click();
await page.getByRole("region", { name: "Storyboards" }).waitFor();

await page.evaluate(() => {
  const w = window as unknown as { longTasks_: number[] };
  w.longTasks_ = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) w.longTasks_.push(e.duration);
  }).observe({ type: "longtask", buffered: false });
});
const start = Date.now();
await page.locator('.storyboards input[type="file"]').setInputFiles(photos);
// Panels below the fold make their pictures once scrolled to.
await page.waitForFunction(() => document.querySelectorAll(".storyboard-panel").length === 10, undefined, { timeout: 120_000 });
await page.locator(".storyboard-panel").last().scrollIntoViewIfNeeded();
await page.waitForFunction(() => document.querySelectorAll(".panel-picture img").length === 10, undefined, { timeout: 120_000 });
const seconds = (Date.now() - start) / 1000;
const tasks = await page.evaluate(() => (window as unknown as { longTasks_: number[] }).longTasks_);
const longest = tasks.length ? Math.max(...tasks) : 0;
console.log(
  `ten 12-megapixel photos as panels: ${seconds.toFixed(1)} s to all ten pictures, ${tasks.filter((t) => t > 50).length} tasks over 50 ms, longest ${longest.toFixed(0)} ms (target: none over 50 ms)`,
);
await site.close();
rmSync(dir, { recursive: true, force: true });

describe("previs uploads", () => {
  bench("measured above", () => {}, { iterations: 1 });
});
