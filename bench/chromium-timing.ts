// Timings taken inside the page in Chromium: a place tab's click to its painted screen, and each
// keystroke to the frame that shows it.
import type { Locator, Page } from "playwright-core";
import { startAppSite, type AppSite } from "../frontend/e2e/appPage";
import { percentile } from "./model-median";
import { timePlaceOpen, watchKeys } from "./pageTiming";

/**
 * The site's app in a context of its own at 1,440 × 900, with `stored` in its storage before the
 * first start (a reload keeps what the page has stored since).
 */
export async function openSeededPage(site: AppSite, stored: Record<string, string>): Promise<Page> {
  const context = await site.browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript((items) => {
    if (localStorage.getItem("quillary.draft") !== null) return;
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, stored);
  const page = await context.newPage();
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  return page;
}

/** The built app in Chromium at 1,440 × 900 with `stored` in its storage before the first start; closed when the process ends. */
export async function openSeededApp(stored: Record<string, string>): Promise<Page> {
  const site = await startAppSite();
  const page = await openSeededPage(site, stored);
  process.on("beforeExit", () => void site.close());
  return page;
}

/** The titles of the places the navigation offers, of those asked for. */
export async function placesOffered(page: Page, titles: readonly string[]): Promise<string[]> {
  const offered = await page.evaluate(() => [...document.querySelectorAll<HTMLButtonElement>('nav[aria-label="Project"] button')].map((b) => b.textContent ?? ""));
  return titles.filter((t) => offered.includes(t));
}

/** Milliseconds from a place tab's click to the frame after `ready` is drawn, starting from the script. */
export function openPlace(page: Page, title: string, ready: string): Promise<number> {
  return page.evaluate(timePlaceOpen, [title, ready] as const);
}

/** The median of seven opens of a place, after two that warm it up, in milliseconds. */
export async function medianPlaceOpen(page: Page, title: string, ready: string): Promise<number> {
  const samples: number[] = [];
  for (let i = 0; i < 9; i++) samples.push(await openPlace(page, title, ready));
  return percentile(samples.slice(2), 0.5);
}

/** For each key typed into the field: milliseconds to the painted frame, and the page's own work for it. */
export async function keystrokeTimes(page: Page, field: Locator, text: string): Promise<{ keys: number[]; work: number[] }> {
  await page.evaluate(watchKeys);
  await field.click();
  await page.keyboard.type(text, { delay: 20 });
  await page.waitForTimeout(100);
  return page.evaluate(() => {
    const w = window as unknown as { keys_: number[]; work_: number[] };
    return { keys: w.keys_, work: w.work_ };
  });
}

/** Puts `count` small pictures in the page's media store under the ids m_0… (storyboard panels' files). */
export async function storePanelPictures(page: Page, count: number): Promise<void> {
  await page.evaluate(async (n) => {
    const canvas = new OffscreenCanvas(320, 180);
    const g = canvas.getContext("2d")!;
    g.fillStyle = "#c05030";
    g.fillRect(0, 0, 320, 180);
    const blob = await canvas.convertToBlob({ type: "image/png" });
    await new Promise<void>((ok, fail) => {
      const open = indexedDB.open("quillary-media", 1);
      open.onupgradeneeded = () => open.result.createObjectStore("files");
      open.onsuccess = () => {
        const tx = open.result.transaction("files", "readwrite");
        for (let i = 0; i < n; i++) tx.objectStore("files").put(blob, `m_${i}`);
        tx.oncomplete = () => ok();
        tx.onerror = () => fail(tx.error);
      };
    });
  }, count);
}
