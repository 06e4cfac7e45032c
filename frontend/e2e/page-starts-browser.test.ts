// The page-start rules in the app's script page: one before exactly each block the pagination
// starts a page with (none before the script's first), labelled with its page.
import { describe, expect, it } from "vitest";
import { pageStartLabels } from "../app/scriptChecks";
import { paginate } from "../model";
import { generateScript } from "../model/generated-scripts";
import { clickIntoBlock, openApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

describe("page starts", { timeout: 180_000 }, () => {
  it("draws a rule before exactly the blocks that start a page, and moves them as a page fills", async () => {
    const doc = generateScript({ blocks: 400, seed: 11 });
    const expected = pageStartLabels(paginate(doc));
    delete expected[doc.blocks[0].id];
    expect(Object.keys(expected).length).toBeGreaterThan(8);
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
    const { page } = app;
    const drawn = () =>
      page.evaluate(() => {
        const out: Record<string, string> = {};
        for (const rule of document.querySelectorAll<HTMLElement>(".pm-paper .page-start")) {
          const block = rule.closest(".block") ?? rule.nextElementSibling;
          out[(block as HTMLElement).dataset.block!] = rule.dataset.label!;
        }
        return out;
      });
    await page.clock.runFor(1_000);
    await page.waitForFunction((n) => document.querySelectorAll(".pm-paper .page-start").length === n, Object.keys(expected).length);
    expect(await drawn()).toEqual(expected);

    // Some fourteen more rows in the first action push later blocks down a page.
    await clickIntoBlock(page, page.locator(".pm-paper [data-type=action]").first());
    await page.keyboard.press("End");
    await page.keyboard.type(" And then".repeat(90));
    await page.clock.runFor(1_500);
    const typed = JSON.parse((await app.storage())["quillary.draft"]) as typeof doc;
    expect(typed.blocks.find((b) => b.type === "action")!.text).toContain(" And then And then");
    const after = pageStartLabels(paginate(typed));
    delete after[typed.blocks[0].id];
    expect(after).not.toEqual(expected);
    await page.waitForFunction((n) => document.querySelectorAll(".pm-paper .page-start").length === n, Object.keys(after).length);
    expect(await drawn()).toEqual(after);
    await app.context.close();
  });
});
