// Start-up waits for the script's typeface beside the encrypted storage: the first page is drawn in
// Courier Prime's four faces, from the app's own files, and a face that never comes holds nothing up.
import { describe, expect, it } from "vitest";
import { frameFaces, scriptFontsWaitMs } from "../app/scriptFonts";
import { openApp, stillClock } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

describe("the script's typeface at start-up", { timeout: 120_000 }, () => {
  it("has all four Courier Prime faces in before the project is loaded and drawn", async () => {
    const app = await openApp(site);
    const seen = await app.page.evaluate(() => {
      const faces = [...document.fonts].filter((f) => f.family.replace(/["']/g, "") === "Courier Prime" && f.status === "loaded");
      const files = performance.getEntriesByType("resource").filter((e) => /courier-prime/.test(e.name)) as PerformanceResourceTiming[];
      const loadedMark = performance.getEntriesByType("mark")[0];
      return {
        faces: [...new Set(faces.map((f) => `${f.weight} ${f.style}`))].sort(),
        ownOrigin: files.every((e) => new URL(e.name).origin === location.origin),
        lastFileEnd: Math.max(...files.map((e) => e.responseEnd)),
        loadedAt: loadedMark?.startTime ?? -1,
        family: getComputedStyle(document.querySelector(".pm-paper .block")!).fontFamily.split(",")[0],
      };
    });
    expect(seen.faces).toEqual(["400 italic", "400 normal", "700 italic", "700 normal"]);
    expect(seen.ownOrigin).toBe(true);
    expect(seen.lastFileEnd).toBeLessThanOrEqual(seen.loadedAt);
    expect(seen.family).toBe('"Courier Prime"');
    await app.context.close();
  });

  it("has the frame's faces in too, laid out out of sight and taken away again before the project is drawn", async () => {
    const app = await openApp(site);
    const seen = await app.page.evaluate((wanted) => {
      const loaded = new Set([...document.fonts].filter((f) => f.status === "loaded").map((f) => `${f.weight} ${f.family.replace(/["']/g, "")}`));
      const files = performance.getEntriesByType("resource").filter((e) => /(figtree|literata)-latin-\d/.test(e.name)) as PerformanceResourceTiming[];
      return {
        missing: wanted.filter((w) => !loaded.has(w)),
        lastFileEnd: Math.max(...files.map((e) => e.responseEnd)),
        loadedAt: performance.getEntriesByType("mark")[0]?.startTime ?? -1,
        leftOver: [...document.body.children].filter((e) => e.getAttribute("aria-hidden") === "true" && e.id !== "root").length,
      };
    }, frameFaces.map((f) => `${f.split(" ")[0]} ${f.split(" ").slice(2).join(" ")}`));
    expect(seen.missing).toEqual([]);
    expect(seen.lastFileEnd).toBeLessThanOrEqual(seen.loadedAt);
    expect(seen.leftOver).toBe(0);
    await app.context.close();
  });

  it("starts once the wait runs out when a face never arrives", async () => {
    const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const held: import("playwright-core").Route[] = [];
    // The bold italic face is asked for and never answered.
    await context.route(/courier-prime-latin-700-italic/, (route) => void held.push(route));
    const page = await context.newPage();
    // The page's clock stands still but when the test moves it, so the wait is measured in its time.
    await stillClock(page, new Date("2026-03-02T10:00:00Z"));
    const block = page.locator(".app .pm-paper .block").first();
    // The load event itself waits for the face, so only the document is waited for.
    await page.goto(site.url, { waitUntil: "domcontentloaded" });
    await expect.poll(() => held.length, { timeout: 60_000 }).toBeGreaterThan(0);
    await page.clock.runFor(scriptFontsWaitMs - 100);
    expect(await block.count()).toBe(0);
    // Past the wait the app starts with no more of the page's time going by.
    await page.clock.runFor(200);
    await block.waitFor({ timeout: 60_000 });
    const regular = await page.evaluate(() => [...document.fonts].some((f) => f.family.replace(/["']/g, "") === "Courier Prime" && f.weight === "400" && f.style === "normal" && f.status === "loaded"));
    expect(regular).toBe(true);
    await Promise.all(held.map((route) => route.abort().catch(() => {})));
    await context.close();
  });
});
