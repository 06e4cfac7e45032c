// Every production screen in Chromium with a 300-scene feature and its production at size (2,000
// takes, 2,000 budget lines, 300 releases and permits, 600 storyboard panels with pictures): a place
// tab click to the painted screen, frames while a strip is dragged over the board, and on each screen
// a keystroke in one of its fields to the painted frame, median and 95th percentile against one frame.
import type { Locator, Page } from "playwright-core";
import { bench, describe } from "vitest";
import type { Production } from "../frontend/production/production";
import { benchBudget, benchCastingAndGear, benchProductionAtSize, benchScript } from "./production-fixtures";
import { keystrokeTimes, medianPlaceOpen, openPlace as openPlaceIn, openSeededApp, storePanelPictures } from "./chromium-timing";
import { percentile } from "./model-median";

const doc = benchScript();
const firstScene = doc.blocks[0].id;
// A thumbnail-sized picture's data, as a release's photo keeps it.
const picture = "data:image/jpeg;base64," + "A".repeat(20_000);
const production: Production = {
  ...benchProductionAtSize(),
  ...benchCastingAndGear(),
};
const budget = benchBudget();
budget.paperwork = budget.paperwork!.map((p, i) => (i % 10 === 0 ? { ...p, due: "2025-04-01", images: [{ id: `img_${i}`, src: picture }] } : p));
// 600 panels on the first scene, each with a small picture in the media store.
const media = Array.from({ length: 600 }, (_, i) => ({
  id: `m_${i}`, kind: "image", category: "storyboard", name: `panel ${i}.png`, mime: "image/png", size: 1, uri: `local:m_${i}`, sceneId: firstScene, createdAt: "",
}));
const frames = media.map((m, i) => ({ id: `f_${i}`, sceneId: firstScene, order: i, caption: `Panel ${i}`, assetId: m.id, seconds: 1.5 }));

const page = await openSeededApp({
  "quillary.draft": JSON.stringify(doc),
  "quillary.production": JSON.stringify(production),
  "quillary.budget": JSON.stringify(budget),
  "quillary.previs": JSON.stringify({ media, frames }),
});
await storePanelPictures(page, media.length);
await page.reload();
await page.locator(".app").waitFor();

const openPlace = (title: string, ready: string) => openPlaceIn(page, title, ready);
// FRAMEWICK_BENCH_SCREENS="synopsis,caption" times only the fields whose screen names hold one of
// the words (and the floor), without the place opens and the drag.
const only = process.env.FRAMEWICK_BENCH_SCREENS?.split(",").map((w) => w.trim()).filter(Boolean);

const places: [string, string][] = [
  ["Breakdown", ".breakdown-sheet"],
  ["Stripboard", ".strip-scene"],
  ["Shot list", ".shot-list"],
  ["Call sheets", ".call-sheet-editor"],
];
for (const [title, ready] of only ? [] : places) {
  console.log(`${title}: tab click to painted screen, median ${(await medianPlaceOpen(page, title, ready)).toFixed(1)} ms (target under 200 ms)`);
}

// Frames while a strip is dragged down the board by mouse.
async function dragStrip() {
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
  const dragFrames = (await page.evaluate(() => (window as unknown as { frames_: number[] }).frames_)).slice(2);
  console.log(`stripboard drag over ${dragFrames.length} frames: p95 ${percentile(dragFrames, 0.95).toFixed(1)} ms a frame (target under 16 ms)`);
}
if (!only) await dragStrip();

// Each screen's field, reached from its place the way a user reaches it.
interface Typed {
  screen: string;
  place: string;
  ready: string;
  field: (p: Page) => Locator;
  before?: (p: Page) => Promise<void>;
}
const typed: Typed[] = [
  // The floor in the same page: a field of the casting screen that only the screen's own state holds.
  { screen: "floor: a part's name", place: "Casting", ready: ".casting-part", field: (p) => p.getByLabel("Another part (non-speaking)") },
  { screen: "breakdown synopsis", place: "Breakdown", ready: ".breakdown-sheet", field: (p) => p.getByPlaceholder("One line: what happens").first() },
  { screen: "shot description", place: "Shot list", ready: ".shot-list", field: (p) => p.getByLabel("What we see").first() },
  { screen: "casting notes", place: "Casting", ready: ".casting-part", field: (p) => p.locator(".candidate-cards textarea").first() },
  {
    screen: "place name",
    place: "Locations",
    ready: ".place-cards",
    before: (p) => p.locator(".place-head").first().click(),
    field: (p) => p.getByLabel("Place", { exact: true }).first(),
  },
  { screen: "call sheet notes", place: "Call sheets", ready: ".call-sheet-editor", field: (p) => p.getByLabel("Notes").first() },
  {
    screen: "take note",
    place: "On set: takes and reports",
    ready: ".production-screen",
    before: (p) => p.getByRole("button", { name: /^Day 1\b/ }).click(),
    field: (p) => p.locator(".take-group tr").first().getByLabel("Note"),
  },
  { screen: "cast and crew name", place: "Cast and crew", ready: ".contacts", field: (p) => p.locator("tbody tr").first().getByLabel("Name") },
  { screen: "release title", place: "Releases and permits", ready: ".paperwork-table", field: (p) => p.getByLabel("What or who").first() },
  { screen: "gear item", place: "Gear", ready: ".gear-table", field: (p) => p.getByLabel("Item").first() },
  {
    screen: "storyboard caption",
    place: "Storyboards",
    ready: ".storyboard-panel",
    before: async (p) => {
      await p.waitForFunction(() => document.querySelectorAll(".panel-picture img").length >= 9, undefined, { timeout: 60_000 });
      await p.waitForTimeout(500);
    },
    field: (p) => p.getByPlaceholder("Action / caption").first(),
  },
  { screen: "editorial note", place: "Edit, sound and delivery", ready: ".post-screen", field: (p) => p.getByPlaceholder("Trim the pause before her line").first() },
  {
    screen: "budget line",
    place: "Budget",
    ready: ".production-screen",
    before: (p) => p.locator(".budget-screen button.link[aria-expanded]").first().click(),
    field: (p) => p.getByLabel("What it's for").first(),
  },
];
const text = "Mara Vell-Okafor waits ".repeat(3);

const rows: string[] = [];
for (const t of typed) {
  if (only && !t.screen.startsWith("floor") && !only.some((w) => t.screen.includes(w))) continue;
  await openPlace(t.place, t.ready);
  await t.before?.(page);
  await page.waitForTimeout(300);
  const { keys, work } = await keystrokeTimes(page, t.field(page), text);
  const p95 = percentile(keys, 0.95);
  rows.push(
    `${t.screen.padEnd(22)} keystroke to painted frame median ${percentile(keys, 0.5).toFixed(1).padStart(5)} ms, p95 ${p95.toFixed(1).padStart(5)} ms ` +
      `(target 16 ms: ${p95 <= 16 ? "met" : "missed"}); the page's work median ${percentile(work, 0.5).toFixed(1)} ms, p95 ${percentile(work, 0.95).toFixed(1)} ms, ${keys.length} keys`,
  );
}
console.log(rows.join("\n"));

describe("the production screens in the browser", () => {
  bench("open the stripboard", async () => {
    await openPlace("Stripboard", ".strip-scene");
  }, { iterations: 3, time: 0 });
});
