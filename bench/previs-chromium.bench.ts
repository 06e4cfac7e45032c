// Storyboards in Chromium. Ten 12-megapixel photos uploaded as panels: the longest task on the page's
// main thread from the pick until all ten panels show their pictures (the last ones once scrolled to).
// A scene of 600 panels with pictures: the place's tab click to the painted board, and a caption
// keystroke to its painted frame.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { parseFountain } from "../frontend/formats/fountain";
import { projectScenes } from "../frontend/production/scenes";
import { keystrokeTimes, medianPlaceOpen, openSeededPage, storePanelPictures } from "./chromium-timing";
import { percentile } from "./model-median";

const dir = mkdtempSync(join(tmpdir(), "framewick-previs-bench-"));
const photos = Array.from({ length: 10 }, (_, i) => {
  const path = join(dir, `photo-${i}.jpg`);
  // Noise over a test card compresses like a photo: a few megabytes of 4000 × 3000.
  execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", `testsrc2=size=4000x3000,noise=alls=${20 + i}:allf=t`, "-frames:v", "1", "-q:v", "3", path]);
  return path;
});

const site = await startAppSite();
const doc = parseFountain("Title: Bench\n\nINT. HALL - DAY\n\nMara waits.\n", "feature");
const page = await openSeededPage(site, { "quillary.draft": JSON.stringify(doc) });
await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Storyboards" }).click();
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
await page.context().close();
rmSync(dir, { recursive: true, force: true });

// 600 panels, each with a small picture in the store.
const [scene] = projectScenes(doc);
const media = Array.from({ length: 600 }, (_, i) => ({
  id: `m_${i}`, kind: "image", category: "storyboard", name: `panel ${i}.png`, mime: "image/png", size: 1, uri: `local:m_${i}`, sceneId: scene.id, createdAt: "",
}));
const framesAt = media.map((m, i) => ({ id: `f_${i}`, sceneId: scene.id, order: i, caption: `Panel ${i}`, assetId: m.id, seconds: 1.5 }));
const board = await openSeededPage(site, { "quillary.draft": JSON.stringify(doc), "quillary.previs": JSON.stringify({ media, frames: framesAt }) });
await storePanelPictures(board, media.length);
await board.reload();
await board.locator(".app").waitFor();

const open = await medianPlaceOpen(board, "Storyboards", ".storyboard-panel");
console.log(`storyboards of 600 panels: tab click to painted board, median ${open.toFixed(1)} ms (target under 200 ms)`);

// Typing starts once the panels in view show their pictures.
await board.waitForFunction(() => document.querySelectorAll(".panel-picture img").length >= 9, undefined, { timeout: 60_000 });
await board.waitForTimeout(1000);
const { keys, work } = await keystrokeTimes(board, board.getByPlaceholder("Action / caption").first(), " Mara turns to the window and waits.");
console.log(`storyboard caption keystroke to painted frame over ${keys.length} keys: p95 ${percentile(keys, 0.95).toFixed(1)} ms (target under 16 ms)`);
console.log(`storyboard caption keystroke, the page's work for it: median ${percentile(work, 0.5).toFixed(1)} ms, p95 ${percentile(work, 0.95).toFixed(1)} ms`);
await site.close();

describe("previs uploads", () => {
  bench("measured above", () => {}, { iterations: 1 });
});
