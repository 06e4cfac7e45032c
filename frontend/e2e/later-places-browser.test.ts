// The production places' code comes after the page's first frame: a place shown before its code is
// there says it is opening and then draws; code that never comes fails that place alone.
import type { Route } from "playwright-core";
import { describe, expect, it } from "vitest";
import { placeFailedText } from "../ui/PlaceBoundary";
import { placeCodeFailedText, placeOpeningText } from "../root/laterCode";
import { appSiteForFile } from "./siteFixture";
import { stillClock } from "./appPage";

const site = appSiteForFile();
const screensCode = /\/assets\/storedScreens-[^/]*\.js$/;

/** The app on a page whose clock stands still from the start, with the screens' code routed to `route`. */
async function stillApp(route: (r: Route) => void) {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.route(screensCode, route);
  const page = await context.newPage();
  await stillClock(page, new Date("2026-03-02T10:00:00Z"));
  await page.goto(site.url);
  await page.getByRole("toolbar", { name: "Element type" }).waitFor();
  return { context, page, nav: page.getByRole("navigation", { name: "Project" }) };
}

describe("the places whose code comes later", { timeout: 180_000 }, () => {
  it("come once the first frame is painted and the page is idle", async () => {
    const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(site.url);
    await page.getByRole("toolbar", { name: "Element type" }).waitFor();
    const code = () => page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name).filter((n) => /\.js$/.test(n)));
    await expect.poll(async () => (await code()).some((name) => /storedScreens/.test(name))).toBe(true);
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown", exact: true }).click();
    await page.locator("#workspace h2").first().waitFor();
    await context.close();
  });

  it("are not asked for before the first frame, and a place shown early says it is opening until its code comes", async () => {
    const held: Route[] = [];
    const { context, page, nav } = await stillApp((route) => void held.push(route));
    expect(held.length).toBe(0);
    await nav.getByRole("button", { name: "Stripboard", exact: true }).click();
    await expect.poll(() => page.locator("#workspace").getByRole("status").textContent()).toBe(placeOpeningText("Stripboard"));
    await expect.poll(() => held.length).toBeGreaterThan(0);
    for (const route of held.splice(0)) await route.continue();
    await page.locator("#workspace h2").first().waitFor();
    expect(await page.locator("#workspace .place-opening").count()).toBe(0);
    await context.close();
  });

  it("fail only the place when its code cannot load, and the script still opens", async () => {
    const { context, page, nav } = await stillApp((route) => void route.abort());
    await nav.getByRole("button", { name: "Budget", exact: true }).click();
    await expect.poll(() => page.getByRole("alert").textContent()).toContain(placeFailedText("Budget", placeCodeFailedText));
    await nav.getByRole("button", { name: "Script", exact: true }).click();
    await page.getByRole("toolbar", { name: "Element type" }).waitFor();
    expect(await page.getByRole("alert").count()).toBe(0);
    await context.close();
  });
});
