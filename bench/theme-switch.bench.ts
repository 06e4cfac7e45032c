// A theme switch and a top-bar menu opening on a 120-page script in Chromium: the layouts the
// switch causes (CDP metrics), the frame that paints it, and the frames of the 0.4 s fade.
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { report } from "./model-median";

const doc = generateScript({ blocks: 3000, short: true, seed: 3 });
const pages = paginate(doc).pages.length;
const site = await startAppSite();
const context = await site.browser.newContext({ viewport: { width: 1440, height: 900 } });
await context.addInitScript((text) => {
  if (localStorage.getItem("quillary.draft") === null) localStorage.setItem("quillary.draft", text);
}, JSON.stringify(doc));
const page = await context.newPage();
await page.goto(site.url);
await page.locator(".paper .block").first().waitFor();
const cdp = await context.newCDPSession(page);
await cdp.send("Performance.enable");
const layouts = async () => {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((m) => m.name === "LayoutCount")?.value ?? 0;
};

/** Sets the theme as the view options do; times the frame that paints it and the fade's frames (as frame intervals, so 16.7 ms is a frame at 60 Hz). */
async function switchTheme(theme: string): Promise<{ first: number; worst: number }> {
  return page.evaluate(async (id) => {
    const frames: number[] = [];
    const start = performance.now();
    document.documentElement.setAttribute("data-theme", id);
    let last = start;
    await new Promise<void>((done) => {
      const step = (t: number) => {
        frames.push(t - last);
        last = t;
        if (t - start < 450) requestAnimationFrame(step);
        else done();
      };
      requestAnimationFrame(step);
    });
    return { first: frames[0], worst: Math.max(...frames.slice(1)) };
  }, theme);
}

const before = await layouts();
const first: number[] = [];
const worst: number[] = [];
const themes = ["mist", "dusk", "night", "linen"];
for (let i = 0; i < 8; i++) {
  const r = await switchTheme(themes[i % themes.length]);
  first.push(r.first);
  worst.push(r.worst);
}
const perSwitch = ((await layouts()) - before) / 8;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`theme switch on ${pages} pages: ${perSwitch.toFixed(1)} layouts a switch (target at most 1)`);
report("theme switch, the frame that paints it", median(first), 33);
report("theme switch, the slowest frame of the fade", median(worst), 16);

/** Opens the top bar's File menu and waits for the frame that paints it. */
async function openMenu(): Promise<number> {
  const ms = await page.evaluate(async () => {
    const button = [...document.querySelectorAll<HTMLButtonElement>(".top-menu > button")].find((b) => b.textContent === "File")!;
    const start = performance.now();
    button.click();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return performance.now() - start;
  });
  await page.keyboard.press("Escape");
  return ms;
}
const opens: number[] = [];
for (let i = 0; i < 10; i++) opens.push(await openMenu());
report(`top-bar menu click to painted frame, ${pages} pages`, median(opens), 50);

describe("theme and menus in the browser", () => {
  bench("theme switch and its fade", async () => {
    await switchTheme("dusk");
    await switchTheme("linen");
  }, { iterations: 3, time: 0 });
});

process.on("beforeExit", () => void site.close());
