// The bars over the script page in a plain browser: the find bar opens under the element bar
// wherever the script is scrolled, and the line being typed stays clear of the bars stuck to the top
// of the work area and of the hint at its foot.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { clickIntoBlock, openApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const shots = process.env.FRAMEWICK_SHOTS;

/** Opens a script of thirty scenes, about ten pages, and waits until its toast has gone. */
async function openLongScript(page: Page): Promise<void> {
  const lines: string[] = [];
  for (let s = 0; s < 30; s++) {
    lines.push(`${s % 2 ? "EXT" : "INT"}. PLACE NUMBER ${s} - DAY`, "");
    lines.push("Rain runs down the window while the two of them sort through the boxes of old letters on the floor.", "");
    for (let d = 0; d < 3; d++) lines.push(d % 2 ? "MARCUS" : "LENA", "I kept every one of them, you know. Even the ones I never answered.", "");
  }
  await page.setInputFiles('input[data-picker="open-script"]', { name: "long.fountain", mimeType: "text/plain", buffer: Buffer.from(lines.join("\n")) });
  await page.locator('.pm-paper [data-type="scene_heading"]', { hasText: "PLACE NUMBER 29" }).waitFor();
  await page.clock.runFor(8_000);
}

interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

const boxOf = (page: Page, selector: string): Promise<Box> =>
  page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
  });

/** The caret's line: the box of the collapsed selection. */
const caretLine = (page: Page): Promise<Box> =>
  page.evaluate(() => {
    const range = getSelection()!.getRangeAt(0);
    const r = range.getClientRects()[0] ?? range.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
  });

/** Scrolls the work area so that the caret's line ends `offset` pixels below `y` (a window position). */
async function scrollCaretLineTo(page: Page, y: number, offset: number): Promise<void> {
  const line = await caretLine(page);
  await page.locator(".workspace").evaluate((el, by) => void (el.scrollTop += by), line.bottom - (y + offset));
}

const scrollTop = (page: Page) => page.locator(".workspace").evaluate((el) => el.scrollTop);

describe("the bars over the script page", { timeout: 180_000 }, () => {
  it.each(["linen", "dusk"])("opens Find under the element bar where the script is scrolled, and Find and Replace with its replace row (%s)", async (theme) => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify({ theme }) });
    const { page } = app;
    await page.setViewportSize({ width: 1440, height: 900 });
    await openLongScript(page);
    await clickIntoBlock(page, page.locator('.pm-paper [data-type="action"]').nth(14));
    const at = await scrollTop(page);
    expect(at).toBeGreaterThan(1_000);

    const field = page.getByRole("textbox", { name: "Find", exact: true });
    // The command and the field's focus each come after the current event, on the page's stopped clock.
    const openFind = async (keys: string) => {
      await page.keyboard.press(keys);
      await page.clock.runFor(10);
      await page.locator(".find-bar").waitFor();
      await expect.poll(async () => (await page.clock.runFor(10), await field.evaluate((el) => el === document.activeElement))).toBe(true);
    };
    await openFind("Control+f");
    // The page stays where the writer was; the bar shows whole under the element bar, nothing over it.
    expect(await scrollTop(page)).toBe(at);
    const [find, bar, workspace] = [await boxOf(page, ".find-bar"), await boxOf(page, ".element-bar"), await boxOf(page, ".workspace")];
    expect(find.top).toBeGreaterThanOrEqual(bar.bottom - 1);
    expect([find.top >= workspace.top, find.bottom <= workspace.bottom]).toEqual([true, true]);
    const uncovered = (selector: string) =>
      page.locator(selector).evaluate((el) => {
        const r = el.getBoundingClientRect();
        return document.elementFromPoint(r.left + 4, r.top + r.height / 2) === el;
      });
    expect(await uncovered('input[aria-label="Find"]')).toBe(true);
    expect(await page.getByRole("textbox", { name: "Replace with" }).count()).toBe(0);
    await page.keyboard.type("boxes");
    expect(await page.locator(".find-count").textContent()).toBe("30 matches");
    if (shots) await page.screenshot({ path: `${shots}/find-${theme}.png` });

    // Escape closes it; Find and Replace opens it again with the replace row, the page still in place.
    await page.keyboard.press("Escape");
    expect(await page.locator(".find-bar").count()).toBe(0);
    await openFind("Control+Alt+f");
    expect(await page.getByRole("textbox", { name: "Replace with" }).count()).toBe(1);
    expect(await scrollTop(page)).toBe(at);
    expect(await uncovered('input[aria-label="Replace with"]')).toBe(true);
    if (shots) await page.screenshot({ path: `${shots}/find-replace-${theme}.png` });
    await app.context.close();
  });

  it.each([
    [1440, 900],
    [1024, 640],
  ])("at %i × %i keeps the line being typed above the hint at the foot of the work area and below the bars at its top", async (width, height) => {
    const app = await openApp(site);
    const { page } = app;
    await page.setViewportSize({ width, height });
    await openLongScript(page);
    await clickIntoBlock(page, page.locator('.pm-paper [data-type="dialogue"]').nth(12));
    await page.keyboard.press("End");
    const hint = await boxOf(page, ".element-hint");

    // The line sits under the hint; a letter typed brings it up above the hint.
    await scrollCaretLineTo(page, hint.bottom, 0);
    expect((await caretLine(page)).bottom).toBeGreaterThan(hint.top);
    await page.keyboard.type("x");
    await expect.poll(async () => (await caretLine(page)).bottom <= (await boxOf(page, ".element-hint")).top).toBe(true);
    if (shots) await page.screenshot({ path: `${shots}/caret-foot-${width}.png` });

    // Enter on the line at the foot: the new line shows above the hint too.
    await scrollCaretLineTo(page, (await boxOf(page, ".element-hint")).top, -2);
    await page.keyboard.press("Enter");
    await page.keyboard.type("And the ones I did.");
    await expect.poll(async () => (await caretLine(page)).bottom <= (await boxOf(page, ".element-hint")).top).toBe(true);

    // Under the bars stuck to the top, a letter typed brings the line down below them.
    const bars = await boxOf(page, ".page-bars");
    await scrollCaretLineTo(page, bars.bottom, -2);
    expect((await caretLine(page)).top).toBeLessThan(bars.bottom);
    await page.keyboard.type("y");
    await expect.poll(async () => (await caretLine(page)).top >= (await boxOf(page, ".page-bars")).bottom).toBe(true);
    await app.context.close();
  });
});
