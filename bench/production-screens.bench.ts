// The planning screens in Chromium with a 300-scene feature and its full production: a place tab
// click to the painted screen, frames while a strip is dragged over the board, and a call-sheet
// keystroke to its painted frame.
import { bench, describe } from "vitest";
import { emptyBudget } from "../frontend/production/budget";
import { benchProduction, benchScript } from "./production-fixtures";
import { keystrokeTimes, medianPlaceOpen, openPlace as openPlaceIn, openSeededApp } from "./chromium-timing";
import { percentile } from "./model-median";

const stored = {
  "quillary.draft": JSON.stringify(benchScript()),
  "quillary.production": JSON.stringify(benchProduction()),
  "quillary.budget": JSON.stringify(emptyBudget()),
};
const page = await openSeededApp(stored);

const openPlace = (title: string, ready: string) => openPlaceIn(page, title, ready);

const places: [string, string][] = [
  ["Breakdown", ".breakdown-sheet"],
  ["Stripboard", ".strip-scene"],
  ["Shot list", ".shot-list"],
  ["Call sheets", ".call-sheet-editor"],
];
for (const [title, ready] of places) {
  console.log(`${title}: tab click to painted screen, median ${(await medianPlaceOpen(page, title, ready)).toFixed(1)} ms (target under 200 ms)`);
}

// Frames while a strip is dragged down the board by mouse.
await openPlace("Stripboard", ".strip-scene");
await page.evaluate(() => {
  const w = window as unknown as { frames_: number[] };
  w.frames_ = [];
  let last = performance.now();
  const tick = (t: number) => {
    w.frames_.push(t - last);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
});
const first = page.locator('[data-strip-index="0"]');
const box = (await first.boundingBox())!;
await page.mouse.move(box.x + 200, box.y + box.height / 2);
await page.mouse.down();
for (let y = 0; y < 600; y += 6) await page.mouse.move(box.x + 200, box.y + box.height / 2 + y);
await page.mouse.up();
const frames = (await page.evaluate(() => (window as unknown as { frames_: number[] }).frames_)).slice(2);
console.log(`stripboard drag over ${frames.length} frames: p95 ${percentile(frames, 0.95).toFixed(1)} ms a frame (target under 16 ms)`);

// A keystroke in the call sheet's notes to the frame that shows it.
await openPlace("Call sheets", ".call-sheet-editor");
const { keys, work } = await keystrokeTimes(page, page.getByLabel("Notes"), "Parking is on the north lot; catering arrives at noon. ".repeat(2));
console.log(`call sheet keystroke to painted frame over ${keys.length} keys: p95 ${percentile(keys, 0.95).toFixed(1)} ms (target under 16 ms)`);
console.log(`call sheet keystroke, the page's work for it: median ${percentile(work, 0.5).toFixed(1)} ms, p95 ${percentile(work, 0.95).toFixed(1)} ms`);

describe("the planning screens in the browser", () => {
  bench("open the stripboard", async () => {
    await openPlace("Stripboard", ".strip-scene");
  }, { iterations: 3, time: 0 });
});

