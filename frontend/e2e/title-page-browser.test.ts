// The title page editor in a plain browser: opened from both menus, every field kept within the
// document's limits, a run of typing one undo step, and a reload that opens the script.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, openTopMenu, runFromPalette, startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

/** The title page editor from the top bar's File menu. */
const openTitlePage = async (page: import("playwright-core").Page) =>
  (await openTopMenu(page, "File")).getByRole("menuitem", { name: "Title page…" }).click();

describe("the title page editor", { timeout: 120_000 }, () => {
  it("opens from the File menu and the palette and closes by ×, Escape and an outside press", async () => {
    const app = await openApp(site);
    const { page } = app;
    const dialog = page.getByRole("dialog", { name: "Title page" });
    await openTitlePage(page);
    await dialog.waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe("Untitled");
    await page.getByRole("button", { name: "Close" }).click();
    expect(await dialog.count()).toBe(0);
    await runFromPalette(page, "Title page");
    await dialog.waitFor();
    await page.keyboard.press("Escape");
    expect(await dialog.count()).toBe(0);
    await openTitlePage(page);
    await page.locator(".workspace").click({ position: { x: 5, y: 5 } });
    expect(await dialog.count()).toBe(0);
    await app.context.close();
  });

  it("writes each field, previews it like the page, and makes quick typing in several fields one undo step", async () => {
    const app = await openApp(site);
    const { page } = app;
    await openTitlePage(page);
    const dialog = page.getByRole("dialog", { name: "Title page" });
    const field = (label: string) => dialog.getByLabel(label, { exact: label === "Title" });
    page.setDefaultTimeout(5000);
    await field("Title").fill("");
    expect(await page.locator(".title-preview-title").textContent()).toBe("UNTITLED");
    await field("Writers, one per line").fill("Ana Ruiz\n\nBo Lind");
    expect(await page.locator(".title-preview-centre").innerText()).toContain("Written by");
    await field("Notice (optional)").fill("WGA 123");
    await field("Title").fill("Low Tide");
    await page.screenshot({ path: "/tmp/frame-title-page.png" });
    await page.clock.runFor(500);
    const stored = JSON.parse((await app.storage())["quillary.draft"]).titlePage;
    expect(stored).toMatchObject({ title: "Low Tide", authors: ["Ana Ruiz", "", "Bo Lind"], extra: { Copyright: "WGA 123" } });
    await field("Notice (optional)").fill("");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+z");
    expect(await page.locator(".title-field").inputValue()).toBe("The Long Night");
    await app.context.close();
  });

  it("cuts a field at 2,000 characters and refuses a 21st writer with a notice; the script still opens after a reload", async () => {
    const app = await openApp(site);
    const { page } = app;
    await openTitlePage(page);
    await page.getByLabel("Contact", { exact: true }).fill("c".repeat(2_500));
    expect(await page.getByRole("status").textContent()).toBe("A title page field holds at most 2,000 characters, so the rest was left out.");
    const twenty = Array.from({ length: 20 }, (_, i) => `W${i}`).join("\n");
    await page.getByLabel("Writers, one per line").fill(twenty);
    await page.getByLabel("Writers, one per line").press("End");
    await page.getByLabel("Writers, one per line").press("Enter");
    expect(await page.getByRole("status").textContent()).toBe("A title page holds at most 20 writers.");
    await page.getByRole("dialog").getByLabel("Title", { exact: true }).fill("Kept");
    await page.clock.runFor(500);
    const stored = JSON.parse((await app.storage())["quillary.draft"]).titlePage;
    expect(stored.contact.length).toBe(2_000);
    expect(stored.authors).toHaveLength(20);
    await page.reload();
    await page.locator(".app").waitFor();
    expect(await page.locator(".title-field").inputValue()).toBe("Kept");
    await app.context.close();
  });
});
