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

  it.each([
    ["an updater that is not allowed", "off", "plugin updater not allowed", "This copy of Framewick Studio doesn't update itself. New versions come from the download page."],
    ["a server that fails", "failed", "The update server answered 503", "Couldn't check for updates just now (The update server answered 503). Your work is fine; try again later."],
  ])("the manual check with %s tells it in a notice, light and dark", async (_, slug, error, text) => {
    const page = await openInStandInApp(site, { stored: { "quillary.whatsnew.seen": "0.2.1" }, answers: { "plugin:updater|check": { rejectWith: error } }, time: start });
    for (const scheme of ["light", "dark"] as const) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.evaluate(() => (window as unknown as { __chooseMenu: (id: string) => void }).__chooseMenu("Help/Check for Updates…"));
      const notice = page.locator(".notice", { hasText: text });
      await notice.waitFor();
      await page.screenshot({ path: `/tmp/framewick-update-${slug}-${scheme}.png` });
    }
    expect(await page.locator(".toast").count()).toBe(0);
    // A check the service never answered leaves the moment unstored, so the next start checks.
    expect(await page.evaluate(() => localStorage.getItem("quillary.updates.last"))).toBeNull();
    await page.context().close();
  });
});

describe("What's new from the Help menu", { timeout: 180_000 }, () => {
  it("opens at any time, and its Tester checklist button opens the checklist", async () => {
    const page = await openInStandInApp(site, { stored: { "quillary.whatsnew.seen": "0.2.1" } });
    expect(await page.getByRole("dialog", { name: "What's new" }).count()).toBe(0);
    await page.evaluate(() => (window as unknown as { __chooseMenu: (id: string) => void }).__chooseMenu("Help/What's New"));
    const shown = page.getByRole("dialog", { name: "What's new" });
    await shown.waitFor();
    expect(await shown.locator("strong").first().textContent()).toBe("Framewick Studio 0.2.1");
    await page.emulateMedia({ colorScheme: "dark" });
    await page.screenshot({ path: "/tmp/framewick-whats-new-dark.png" });
    await shown.getByRole("button", { name: "Tester checklist" }).click();
    await page.getByRole("dialog", { name: "Tester checklist" }).waitFor();
    expect(await page.getByRole("dialog", { name: "What's new" }).count()).toBe(0);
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
