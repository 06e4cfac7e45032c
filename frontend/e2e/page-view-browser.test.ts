// The page view of a long script draws only the pages near the window; the others stand in at their
// height with their words out of sight: a far page is reached by a jump and by scrolling, its words
// are found while it stands in, and the pages keep their numbers and places.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Block, ScriptDocument } from "../model";
import { openApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

const scenes = 90;
/** 90 numbered scenes of a heading and six actions of one to four lines each; scene n ends "Marker of scene n." */
function longScript(): ScriptDocument {
  const blocks: Block[] = [];
  for (let s = 1; s <= scenes; s++) {
    blocks.push({ id: `h${s}`, type: "scene_heading", text: `INT. ROOM ${s} - DAY`, sceneNumber: `${s}` });
    for (let a = 0; a < 6; a++) blocks.push({ id: `a${s}_${a}`, type: "action", text: "The rain keeps on against the glass. ".repeat(1 + ((s + a) % 4) * 2).trim() });
    blocks.push({ id: `m${s}`, type: "action", text: `Marker of scene ${s}.` });
  }
  return { id: "doc_pages", format: "feature", titlePage: { title: "Pages" }, blocks };
}

async function openPages(stored: Record<string, string> = {}) {
  const app = await openApp(site, { "quillary.draft": JSON.stringify(longScript()), ...stored });
  await app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Pages" }).click();
  await app.page.getByRole("region", { name: "Page 1" }).locator(".page-line").first().waitFor();
  // the stand-ins take their words once the first frame is shown
  await app.page.clock.runFor(1_000);
  return app;
}

/** Each page's label, whether it is drawn, and its height. */
const sheets = (page: Page) =>
  page.locator(".page-view > .page-sheet").evaluateAll((all) =>
    all.map((s) => ({ label: s.getAttribute("aria-label")!, number: s.querySelector(".page-number")!.textContent!, drawn: !(s as HTMLElement).dataset.stub, height: s.getBoundingClientRect().height })),
  );

/** The page holding a text. */
const pageWith = (page: Page, text: string) => page.locator(".page-view > .page-sheet", { hasText: text });

describe("the page view of a long script", { timeout: 180_000 }, () => {
  it("draws the pages near the window only, numbered in order, each stand-in as tall as its page drawn", async () => {
    const { page, context } = await openPages();
    const first = await sheets(page);
    expect(first.length).toBeGreaterThan(40);
    expect(first.map((s) => s.label)).toEqual(first.map((_, i) => `Page ${i + 1}`));
    expect(first.map((s) => s.number)).toEqual(first.map((_, i) => (i === 0 ? "" : `${i + 1}.`)));
    const drawn = first.flatMap((s, i) => (s.drawn ? [i] : []));
    expect(drawn[0]).toBe(0);
    expect(drawn.length).toBeLessThan(5);
    // a jump to the last page draws it where its stand-in stood, and leaves the first standing in
    const last = page.locator(".page-view > .page-sheet").last();
    const before = await last.evaluate((s) => s.getBoundingClientRect().height);
    await last.evaluate((s) => s.scrollIntoView({ block: "start" }));
    await expect.poll(() => last.evaluate((s) => !(s as HTMLElement).dataset.stub)).toBe(true);
    const after = await sheets(page);
    expect(after.at(-1)!.height).toBe(before);
    expect(after[0].drawn).toBe(false);
    expect(after.map((s) => s.height)).toEqual(first.map((s) => s.height));
    expect(await last.locator(".page-text", { hasText: `Marker of scene ${scenes}.` }).count()).toBe(1);
    expect(await last.locator(".page-number").textContent()).toBe(`${first.length}.`);
    await context.close();
  });

  it("lets find in page reach a far page's words while it stands in, and draws it once the find brings it into view", async () => {
    const { page, context } = await openPages();
    const far = pageWith(page, `Marker of scene ${scenes - 2}.`);
    const found = await far.evaluate((sheet, text) => {
      const standing = (sheet as HTMLElement).dataset.stub === "1";
      getSelection()!.removeAllRanges();
      const hit = (window as unknown as { find(text: string): boolean }).find(text);
      const inSheet = sheet.contains(getSelection()!.anchorNode);
      // as the browser's find bar does with its match
      getSelection()!.anchorNode?.parentElement?.scrollIntoView({ block: "center" });
      return { standing, hit, inSheet };
    }, `Marker of scene ${scenes - 2}.`);
    expect(found).toEqual({ standing: true, hit: true, inSheet: true });
    await expect.poll(() => far.evaluate((s) => !(s as HTMLElement).dataset.stub)).toBe(true);
    expect(await far.locator(".page-text", { hasText: `Marker of scene ${scenes - 2}.` }).count()).toBe(1);
    await context.close();
  });

  it("draws the pages met on a scroll down by the wheel, a scene's number in both margins", async () => {
    const { page, context } = await openPages();
    const target = pageWith(page, "Marker of scene 30.");
    expect(await target.getAttribute("data-stub")).toBe("1");
    await page.locator(".page-view").hover();
    // the wheel until the page is in the window, then it is drawn with its heading's numbers
    await expect
      .poll(async () => {
        const box = await target.boundingBox();
        if (box && box.y < 800 && box.y + box.height > 0) return true;
        await page.mouse.wheel(0, 600);
        return false;
      })
      .toBe(true);
    await expect.poll(() => target.getAttribute("data-stub")).toBe(null);
    const heading = target.locator(".page-line", { has: page.locator(".page-text", { hasText: "INT. ROOM 30 - DAY" }) });
    expect(await heading.locator(".page-scene-number").allTextContents()).toEqual(["30", "30"]);
    const drawn = (await sheets(page)).flatMap((s, i) => (s.drawn ? [i] : []));
    expect(drawn.length).toBeLessThan(6);
    expect(drawn.at(-1)! - drawn[0]).toBe(drawn.length - 1);
    expect(drawn[0]).toBeGreaterThan(0);
    await context.close();
  });

  it.each(["linen", "night"])("shows a stand-in on the %s theme's paper like a drawn page, its words unseen", async (theme) => {
    const { page, context } = await openPages({ "quillary.prefs": JSON.stringify({ theme }) });
    const look = await page.locator(".page-view").evaluate((view) => {
      const [drawn, standing] = [view.querySelector(".page-sheet:not([data-stub])")!, view.querySelector(".page-sheet[data-stub]")!];
      const paper = (el: Element) => getComputedStyle(el).backgroundColor;
      return { same: paper(drawn) === paper(standing), words: getComputedStyle(standing.querySelector(".page-words")!).color };
    });
    expect(look).toEqual({ same: true, words: "rgba(0, 0, 0, 0)" });
    if (process.env.FRAMEWICK_SHOTS) {
      await page.locator(".page-view > .page-sheet").nth(1).evaluate((s) => s.scrollIntoView({ block: "center" }));
      await page.screenshot({ path: `${process.env.FRAMEWICK_SHOTS}/pages-${theme}.png` });
    }
    await context.close();
  });
});
