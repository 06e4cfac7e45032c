// Tagging from the script page in a browser: words selected on the page are tagged from the element
// bar, drawn on the page and listed on their scene's breakdown sheet, and one undo takes the tag back.
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production } from "../production/production";
import { clickIntoBlock, openApp, type AppPage, openPlace } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const doc = parseFountain(
  "Title: Tag Road\n\nINT. KITCHEN - DAY\n\nMara lifts the old lantern.\n\nEXT. YARD - NIGHT\n\nThe old lantern swings on its hook.\n\nINT. BARN - NIGHT\n\nNo light here.\n",
  "feature",
);
const seeded = (production: Production = emptyProduction()) => ({
  "quillary.draft": JSON.stringify(doc),
  "quillary.production": JSON.stringify(production),
});
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;
const go = (app: AppPage, place: string) => openPlace(app.page, place);

/** Selects the last `words` of the line (before its full stop) with the keyboard. */
async function selectAtEnd(app: AppPage, line: string, words: string) {
  const { page } = app;
  await clickIntoBlock(page, page.locator(".pm-paper [data-type='action']", { hasText: line }));
  await page.keyboard.press("End");
  await page.keyboard.press("ArrowLeft");
  for (let i = 0; i < words.length; i++) await page.keyboard.press("Shift+ArrowLeft");
}

describe("tagging from the script", { timeout: 180_000 }, () => {
  it("tags the selected words, draws them on the page and on the scene's sheet, and undoes the tag", async () => {
    const app = await openApp(site, seeded());
    const { page } = app;
    const control = page.getByRole("toolbar", { name: "Element type" }).getByLabel("Tag the selected words for the breakdown");
    expect(await control.isDisabled()).toBe(true);
    expect(await control.getAttribute("title")).toBe("Select words to tag them for the breakdown");
    await selectAtEnd(app, "Mara lifts", "old lantern");
    await expect.poll(() => control.isDisabled()).toBe(false);
    const offered = await control.locator("option").allTextContents();
    expect(offered[0]).toBe("Tag…");
    expect(offered).toContain("Props");
    await control.selectOption({ label: "Props" });

    const mark = page.locator(".pm-paper .bd-tag");
    await expect.poll(() => mark.allTextContents()).toEqual(["old lantern"]);
    expect(await mark.getAttribute("title")).toBe("Props");
    // The focus is back on the page.
    expect(await page.evaluate(() => document.activeElement?.classList.contains("ProseMirror"))).toBe(true);
    await page.screenshot({ path: "/tmp/tag-road-page.png" });
    const [tag] = (await stored(app)).tags;
    expect(tag).toMatchObject({ category: "props", name: "old lantern", range: { start: 15, end: 26 } });

    await go(app, "Breakdown");
    const props = page.getByRole("article").getByRole("region", { name: "Props" });
    await expect.poll(() => props.locator(".tag-name").allTextContents()).toEqual(["old lantern"]);
    await page.screenshot({ path: "/tmp/tag-road-sheet.png", fullPage: true });

    await go(app, "Script");
    await page.locator(".pm-paper").click();
    await page.keyboard.press("Control+z");
    await expect.poll(() => mark.count()).toBe(0);
    await expect.poll(async () => (await stored(app)).tags).toEqual([]);
    expect(await page.locator(".pm-paper [data-type='action']", { hasText: "Mara lifts" }).textContent()).toBe("Mara lifts the old lantern.");
    await go(app, "Breakdown");
    await page.getByRole("article").getByText("Nothing tagged in this scene yet.").waitFor();
    await app.context.close();
  });

  it("with All scenes ticked, tags every scene that mentions the words, in the chosen category's colour", async () => {
    const app = await openApp(site, seeded());
    const { page } = app;
    await page.emulateMedia({ colorScheme: "dark" });
    const bar = page.getByRole("toolbar", { name: "Element type" });
    await bar.getByLabel("All scenes").check();
    await selectAtEnd(app, "Mara lifts", "old lantern");
    const control = bar.getByLabel("Tag the selected words for the breakdown");
    expect(await control.locator("option").first().textContent()).toBe("Tag every mention…");
    await control.selectOption({ label: "Set dressing" });
    await expect.poll(() => page.locator(".pm-paper .bd-tag").allTextContents()).toEqual(["old lantern", "old lantern"]);
    const tags = (await stored(app)).tags;
    expect(tags.map((t) => [t.category, t.name])).toEqual([
      ["set_dressing", "old lantern"],
      ["set_dressing", "old lantern"],
    ]);
    expect(new Set(tags.map((t) => t.sceneId)).size).toBe(2);
    expect(await page.locator(".pm-paper .bd-tag").first().getAttribute("style")).toContain("--tag: #6D4C41");
    await page.screenshot({ path: "/tmp/tag-road-every-dark.png" });
    await page.keyboard.press("Control+z");
    await expect.poll(async () => (await stored(app)).tags).toEqual([]);
    await app.context.close();
  });
});
