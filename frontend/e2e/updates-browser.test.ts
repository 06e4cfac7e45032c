// Update checks and What's new in the page, with fake time and a bridge of the test's own.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openApp, openInStandInApp, startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const start = new Date("2026-03-05T10:00:00Z").getTime();
const hour = 3_600_000;

/** The app inside a bridge whose updater finds `update` (or nothing), with `stored` in storage. */
const openInApp = (stored: Record<string, string>, update: { version: string; notes: string } | null) =>
  openInStandInApp(site, { stored, answers: { "plugin:updater|check": update }, time: start });

const calls = (page: Page) => page.evaluate(() => (window as unknown as { __calls: string[] }).__calls);
const checks = async (page: Page) => (await calls(page)).filter((c) => c === "plugin:updater|check").length;

describe("update checks", { timeout: 180_000 }, () => {
  it.each([
    [19, 0],
    [21, 1],
  ])("a last check %i hours ago gives %i checks 15 s after start", async (ago, expected) => {
    const page = await openInApp({ "quillary.updates.last": String(start - ago * hour), "quillary.whatsnew.seen": "0.2.1" }, null);
    await page.clock.runFor(14_000);
    expect(await checks(page)).toBe(0);
    await page.clock.runFor(1_500);
    await expect.poll(() => checks(page)).toBe(expected);
    // A silent check that finds nothing says nothing.
    expect(await page.locator(".toast").count()).toBe(0);
    await page.context().close();
  });

  it("an installed update offers Restart now, which restarts through the shell", async () => {
    const page = await openInApp({ "quillary.whatsnew.seen": "0.2.1" }, { version: "0.2.2", notes: "Fixes." });
    await page.clock.runFor(15_500);
    const toast = page.locator(".toast");
    await expect.poll(() => toast.textContent()).toContain("Framewick Studio 0.2.2 is installed. It starts next time you open the app.");
    expect(await calls(page)).toContain("plugin:updater|download_and_install");
    await page.screenshot({ path: "/tmp/framewick-update-toast.png" });
    await toast.getByRole("button", { name: "Restart now" }).click();
    await expect.poll(() => calls(page)).toContain("plugin:process|restart");
    await page.context().close();
  });

  it("the manual check tells the latest version", async () => {
    const page = await openInApp({ "quillary.whatsnew.seen": "0.2.1" }, null);
    await page.evaluate(() => (window as unknown as { __chooseMenu: (id: string) => void }).__chooseMenu("Help/Check for Updates…"));
    await expect.poll(() => page.locator(".toast").textContent()).toContain("You have the latest version (0.2.1).");
    await page.context().close();
  });
});

describe("What's new at start", { timeout: 180_000 }, () => {
  const panel = (page: Page) => page.getByRole("dialog", { name: "What's new" });

  it("not on the first start; after 0.2.0 it opens once, with this version marked", async () => {
    const first = await openApp(site);
    expect(await panel(first.page).count()).toBe(0);
    expect((await first.storage())["quillary.whatsnew.seen"]).toBe("0.2.1");
    await first.context.close();

    const updated = await openApp(site, { "quillary.whatsnew.seen": "0.2.0" });
    const shown = panel(updated.page);
    await shown.waitFor();
    expect(await shown.locator("strong").allTextContents()).toEqual(["Framewick Studio 0.2.1", "0.2.0"]);
    expect(await shown.locator("section").first().locator("li").count()).toBe(5);
    expect(await shown.locator("section").nth(1).locator("li").count()).toBe(7);
    expect(await shown.textContent()).toContain(" · this version");
    await updated.page.screenshot({ path: "/tmp/framewick-whats-new.png" });
    await shown.getByRole("button", { name: "Back to writing" }).click();
    expect(await panel(updated.page).count()).toBe(0);
    // The next start does not open it.
    await updated.page.reload();
    await updated.page.locator(".app").waitFor();
    expect(await panel(updated.page).count()).toBe(0);
    await updated.context.close();
  });
});
