// The view options and the themes in a plain browser: the theme is a root attribute, stored with
// the other preferences, and it never re-renders the script page.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, startAppSite, type AppSite, runFromPalette } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const paper = (page: import("playwright-core").Page) =>
  page.locator(".paper").first().evaluate((el) => {
    const s = getComputedStyle(el);
    return [s.backgroundColor, s.color];
  });

describe("view options and themes", { timeout: 120_000 }, () => {
  it("opens from the status bar and the View menu, closes by ×, Escape and an outside press, giving focus back", async () => {
    const app = await openApp(site);
    const { page } = app;
    const view = page.getByRole("button", { name: "View", exact: true }).last();
    await view.click();
    const dialog = page.getByRole("dialog", { name: "View" });
    await dialog.waitFor();
    await page.screenshot({ path: "/tmp/frame-view-options.png" });
    await page.getByRole("button", { name: "Close" }).click();
    expect(await dialog.count()).toBe(0);
    await view.click();
    await page.keyboard.press("Escape");
    expect(await dialog.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("View");
    await runFromPalette(page, "View Options");
    await dialog.waitFor();
    await page.locator(".workspace").click({ position: { x: 5, y: 5 } });
    expect(await dialog.count()).toBe(0);
    await view.click();
    expect(await dialog.count()).toBe(1);
    await view.click();
    expect(await dialog.count()).toBe(0);
    await app.context.close();
  });

  it("draws the theme picker's swatches 40 × 28 with an 8 px band, the chosen one ringed in the accent", async () => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify({ theme: "dusk" }) });
    const { page } = app;
    await page.getByRole("button", { name: "View", exact: true }).last().click();
    const swatches = await page.locator(".theme-picker .swatch").evaluateAll((list) =>
      list.map((el) => {
        const r = el.getBoundingClientRect();
        const band = getComputedStyle(el, "::after");
        return { size: `${r.width}×${r.height}`, band: band.height, ring: getComputedStyle(el).borderTopColor, chosen: el.closest("[aria-checked]")!.getAttribute("aria-checked") };
      }),
    );
    expect(swatches.map((s) => [s.size, s.band])).toEqual(Array(5).fill(["40×28", "8px"]));
    const accent = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--accent").trim());
    expect(accent).toBe("#d9b98a");
    expect(swatches.filter((s) => s.ring === "rgb(217, 185, 138)").map((s) => s.chosen)).toEqual(["true"]);
    await app.context.close();
  });

  it("switches themes by root attribute only, stores them, and leaves the page's nodes alone", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.emulateMedia({ colorScheme: "light" });
    expect(await page.locator("html").getAttribute("data-theme")).toBe("auto");
    expect(await paper(page)).toEqual(["rgb(255, 253, 248)", "rgb(47, 44, 40)"]);
    await page.emulateMedia({ colorScheme: "dark" });
    // the paper's colours fade over 0.4 s
    await expect.poll(() => paper(page)).toEqual(["rgb(35, 33, 29)", "rgb(237, 231, 218)"]);
    // Mark a block node: a re-rendered page would lose the mark.
    await page.locator(".paper .block").first().evaluate((el) => ((el as HTMLElement & { mark?: number }).mark = 7));
    await page.getByRole("button", { name: "View", exact: true }).last().click();
    await page.getByRole("radio", { name: "Mist" }).click();
    expect(await page.locator("html").getAttribute("data-theme")).toBe("mist");
    await expect.poll(() => paper(page)).toEqual(["rgb(252, 253, 253)", "rgb(42, 46, 49)"]);
    expect(await page.locator(".paper .block").first().evaluate((el) => (el as HTMLElement & { mark?: number }).mark)).toBe(7);
    expect(JSON.parse((await app.storage())["quillary.prefs"]).theme).toBe("mist");
    await page.getByRole("switch", { name: /More contrast/ }).check();
    expect(await page.locator("html").getAttribute("data-contrast")).toBe("more");
    await page.getByRole("switch", { name: /Reduce motion/ }).check();
    expect(await page.locator("html").getAttribute("data-motion")).toBe("reduce");
    await page.getByRole("switch", { name: /Reduce motion/ }).uncheck();
    expect(await page.locator("html").getAttribute("data-motion")).toBeNull();
    await app.context.close();
  });

  it("zooms the page in tenths from the View menu's keys and stores the zoom", async () => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify({ zoom: 1.95, theme: "neon" }) });
    const { page } = app;
    expect(await page.locator("html").getAttribute("data-theme")).toBe("auto");
    const width = () => page.locator(".paper").first().evaluate((el) => el.getBoundingClientRect().width);
    const inch = await page.locator(".app").evaluate((el) => parseFloat(getComputedStyle(el).getPropertyValue("--in")));
    expect(Math.round(await width())).toBe(Math.round(8.5 * inch * 1.95));
    await runFromPalette(page, "Zoom In");
    expect(Math.round(await width())).toBe(Math.round(8.5 * inch * 2));
    await runFromPalette(page, "Actual Size");
    expect(Math.round(await width())).toBe(Math.round(8.5 * inch));
    expect(JSON.parse((await app.storage())["quillary.prefs"]).zoom).toBe(1);
    await app.context.close();
  });
});
