// Scene numbers and locked pages in a plain browser: locking numbers the scenes (keeping the numbers
// there are), a scene written after the lock gets a lettered number, and the script page and the
// page view show the numbers beside their headings.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { clickIntoBlock, openApp, openTopMenu, runFromPalette } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const shots = process.env.FRAMEWICK_SHOTS;

const script = (blocks: unknown[], extra: Record<string, unknown> = {}) =>
  JSON.stringify({ id: "doc_numbers", format: "feature", titlePage: { title: "Numbers" }, blocks, ...extra });

const heading = (id: string, text: string, sceneNumber?: string) => ({ id, type: "scene_heading", text, ...(sceneNumber ? { sceneNumber } : {}) });
const action = (id: string, text: string) => ({ id, type: "action", text });

/** The scene numbers the script page draws beside its headings, in order ("" for none). */
const pageNumbers = (page: Page) =>
  page.locator('.pm-paper [data-type="scene_heading"]').evaluateAll((els) =>
    els.map((el) => {
      const drawn = getComputedStyle(el, "::before").content;
      return drawn === "none" || drawn === "normal" ? "" : drawn.replace(/^"|"$/g, "");
    }),
  );

/** The stored script's scene numbers and lock, once the page has written it. */
async function stored(page: Page) {
  await page.clock.runFor(1_000);
  const doc = JSON.parse((await page.evaluate(() => localStorage.getItem("quillary.draft")))!) as {
    blocks: { type: string; sceneNumber?: string; omitted?: boolean }[];
    pageLock?: { pages: unknown[] };
  };
  return { numbers: doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.sceneNumber ?? ""), locked: doc.pageLock !== undefined };
}

describe("scene numbers and locked pages", { timeout: 120_000 }, () => {
  it.each(["linen", "dusk"])("locking keeps the numbers there are, and the page and the page view show them (%s)", async (theme) => {
    const blocks = [heading("h1", "INT. ONE - DAY", "1"), action("a1", "One."), heading("h2", "INT. TWO - DAY"), action("a2", "Two."), heading("h3", "INT. THREE - DAY", "2"), action("a3", "Three.")];
    const app = await openApp(site, { "quillary.draft": script(blocks), "quillary.prefs": JSON.stringify({ theme }) });
    const { page } = app;
    expect(await pageNumbers(page)).toEqual(["1", "", "2"]);

    await (await openTopMenu(page, "Revisions")).getByRole("menuitem", { name: "Lock pages and scene numbers" }).click();
    expect(await stored(page)).toEqual({ numbers: ["1", "1A", "2"], locked: true });
    await expect.poll(() => pageNumbers(page)).toEqual(["1", "1A", "2"]);
    expect(await page.locator(".topbar").getByRole("button", { name: "Locked" }).count()).toBe(1);
    if (shots) await page.screenshot({ path: `${shots}/scene-numbers-page-${theme}.png` });

    // A scene written after the lock: renumbering keeps the locked numbers and letters the new one.
    await clickIntoBlock(page, page.locator('.pm-paper [data-block="a3"]'));
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Control+1");
    await page.keyboard.type("INT. FOUR - NIGHT");
    await expect.poll(async () => (await stored(page)).numbers).toEqual(["1", "1A", "2", ""]);
    await runFromPalette(page, "Renumber, Keeping Locked Numbers");
    expect(await stored(page)).toEqual({ numbers: ["1", "1A", "2", "2A"], locked: true });
    await expect.poll(() => pageNumbers(page)).toEqual(["1", "1A", "2", "2A"]);

    // The page view prints each number on both sides of its heading.
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Pages" }).click();
    const sheet = page.getByRole("region", { name: "Page 1" });
    await sheet.waitFor();
    const lineOf = (text: string) => sheet.locator(".page-line", { has: page.locator(".page-text", { hasText: text }) });
    expect(await lineOf("INT. TWO - DAY").locator(".page-scene-number").allTextContents()).toEqual(["1A", "1A"]);
    expect(await lineOf("INT. FOUR - NIGHT").locator(".page-scene-number").allTextContents()).toEqual(["2A", "2A"]);
    expect(await lineOf("Two.").locator(".page-scene-number").count()).toBe(0);
    // Left of the heading, and right of its words, both on the paper.
    const sides = await lineOf("INT. TWO - DAY").evaluate((line) => {
      const [left, right] = [...line.querySelectorAll(".page-scene-number")].map((el) => el.getBoundingClientRect());
      const words = document.createRange();
      words.selectNodeContents(line.querySelector(".page-text")!);
      const text = words.getBoundingClientRect();
      const paper = line.closest(".page-sheet")!.getBoundingClientRect();
      return [left.right <= text.left, right.left >= text.right, left.left >= paper.left, right.right <= paper.right];
    });
    expect(sides).toEqual([true, true, true, true]);
    if (shots) await page.screenshot({ path: `${shots}/scene-numbers-pages-${theme}.png` });

    // Unlocking keeps the numbers; plain numbering then counts from 1 again.
    await (await openTopMenu(page, "Revisions")).getByRole("menuitem", { name: "Unlock pages" }).click();
    expect(await stored(page)).toEqual({ numbers: ["1", "1A", "2", "2A"], locked: false });
    await runFromPalette(page, "Number Scenes");
    expect(await stored(page)).toEqual({ numbers: ["1", "2", "3", "4"], locked: false });
    await expect.poll(() => lineOf("INT. FOUR - NIGHT").locator(".page-scene-number").allTextContents()).toEqual(["4", "4"]);
    await app.context.close();
  });

  it("locking a script without numbers numbers every scene; omitting one keeps its number; a 65th revision is refused", async () => {
    const revisions = Array.from({ length: 64 }, () => ({ color: "green-2", date: "2026-01-01" }));
    const blocks = [heading("h1", "INT. ONE - DAY"), action("a1", "One."), heading("h2", "INT. TWO - DAY"), action("a2", "Two."), heading("h3", "INT. THREE - DAY"), action("a3", "Three.")];
    const app = await openApp(site, { "quillary.draft": script(blocks, { revisions }) });
    const { page } = app;
    await (await openTopMenu(page, "Revisions")).getByRole("menuitem", { name: "Lock pages and scene numbers" }).click();
    expect(await stored(page)).toEqual({ numbers: ["1", "2", "3"], locked: true });
    await expect.poll(() => pageNumbers(page)).toEqual(["1", "2", "3"]);

    await clickIntoBlock(page, page.locator('.pm-paper [data-block="a2"]'));
    await runFromPalette(page, "Omit Current Scene");
    await page.getByText("Scene omitted: its pages are gone and its number stays reserved. Undo brings it back.").waitFor();
    expect(await stored(page)).toEqual({ numbers: ["1", "2", "3"], locked: true });
    expect(await page.locator('.pm-paper [data-block="a2"]').count()).toBe(0);

    await (await openTopMenu(page, "Revisions")).getByRole("menuitem", { name: "Start Second Green revision" }).click();
    await page.getByRole("alert").getByText("A script can hold at most 64 revisions.").waitFor();
    await page.clock.runFor(1_000);
    const doc = JSON.parse((await page.evaluate(() => localStorage.getItem("quillary.draft")))!) as { revisions: unknown[] };
    expect(doc.revisions).toHaveLength(64);
    await app.context.close();
  });
});
