// A long script in the application, its blocks kept in chunks on the page: it reads back exactly,
// its blocks sit at the same spacing at a chunk's edge as inside one, and its page starts stay.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Block, ScriptDocument } from "../model";
import { generateScript } from "../model/generated-scripts";
import { caretBlock, editorTookSelection, openApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

/** A generated script of 430 blocks (cues with extensions and dual flags, scene numbers, styles), with revision marks either side of the first chunk edge. */
function longScript(): ScriptDocument {
  const doc = generateScript({ blocks: 430, seed: 3 });
  const blocks = doc.blocks.map((b, i): Block => (i === 31 ? { ...b, revision: "blue" } : i === 32 ? { ...b, revision: "pink" } : b));
  return { ...doc, blocks };
}

async function open(doc: ScriptDocument) {
  const app = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
  await app.page.locator(".pm-paper p.block").nth(doc.blocks.length - 1).waitFor({ state: "attached" });
  await app.page.clock.runFor(1_000);
  return app;
}

const saved = async (app: Awaited<ReturnType<typeof open>>): Promise<Block[]> => {
  await app.page.clock.runFor(500);
  return JSON.parse((await app.storage())["quillary.draft"]).blocks;
};

/** Puts the caret at `offset` in block `index`'s first run of text. */
async function caretAt(page: Page, index: number, offset: number): Promise<void> {
  // the page's timers first: a redraw they bring puts the editor's own selection back; the next key reads this one
  await page.clock.runFor(50);
  await page.evaluate(
    ([i, offset]) => {
      const block = document.querySelectorAll(".pm-paper p.block")[i];
      block.scrollIntoView({ block: "center" });
      const text = [...block.childNodes].find((n) => n.nodeType === Node.TEXT_NODE)!;
      (document.querySelector(".pm-paper") as HTMLElement).focus();
      getSelection()!.setBaseAndExtent(text, offset, text, offset);
    },
    [index, offset],
  );
}

describe("a long script in the application", { timeout: 180_000 }, () => {
  it("saves it back exactly, and a key at either side of a chunk's edge changes that block alone", async () => {
    const doc = longScript();
    const app = await open(doc);
    expect(await saved(app)).toEqual(doc.blocks);
    await caretAt(app.page, 32, 0);
    await app.page.keyboard.type("A");
    await caretAt(app.page, 63, 1);
    await app.page.keyboard.type("B");
    const after = await saved(app);
    const expected = doc.blocks.map((b, i) => (i === 32 ? { ...b, text: `A${b.text}` } : i === 63 ? { ...b, text: `${b.text[0]}B${b.text.slice(1)}` } : b));
    expect(after).toEqual(expected);
    expect(new Set(after.map((b) => b.id)).size).toBe(after.length);
    await app.context.close();
  });

  it("draws the same space between blocks at a chunk's edge as inside one, and none before the script's first block", async () => {
    const app = await open(longScript());
    const { page } = app;
    const spacing = await page.evaluate(() => {
      const paper = document.querySelector(".pm-paper") as HTMLElement;
      const blocks = [...paper.querySelectorAll("p.block")] as HTMLElement[];
      const wrong: string[] = [];
      blocks.forEach((block, i) => {
        block.scrollIntoView({ block: "center" });
        const top = block.getBoundingClientRect().top;
        // a page start's rule (1 px) may stand between two blocks
        const rule = block.previousElementSibling?.classList.contains("page-start") ? 1 : 0;
        const above = i === 0 ? paper.getBoundingClientRect().top + parseFloat(getComputedStyle(paper).paddingTop) : blocks[i - 1].getBoundingClientRect().bottom + rule;
        const space = i === 0 ? 0 : parseFloat(getComputedStyle(block).marginTop);
        if (Math.abs(top - above - space) > 0.5) wrong.push(`${i} (${block.dataset.type}): ${(top - above).toFixed(1)} px, not ${space.toFixed(1)}`);
      });
      return { wrong, chunks: paper.querySelectorAll(":scope > .chunk").length };
    });
    expect(spacing).toEqual({ wrong: [], chunks: 14 });
    await app.context.close();
  });

  it("keeps a page's start line while the block before it is typed in", async () => {
    const app = await open(longScript());
    const { page } = app;
    const starts = () => page.evaluate(() => [...document.querySelectorAll(".pm-paper .page-start")].map((w) => [(w as HTMLElement).dataset.label, (w.nextElementSibling as HTMLElement).dataset.block]));
    const before = await starts();
    expect(before.length).toBeGreaterThan(10);
    // the block before each page start, inside a chunk or at a chunk's end
    const befores = await page.evaluate(() => {
      const blocks = [...document.querySelectorAll(".pm-paper p.block")];
      const at = [...document.querySelectorAll(".pm-paper .page-start")].map((w) => blocks.indexOf(w.nextElementSibling!) - 1);
      return at;
    });
    for (const index of befores) {
      await caretAt(page, index, 1);
      await page.keyboard.type("x");
      await page.clock.runFor(1_000);
    }
    expect(await starts()).toEqual(before);
    await app.context.close();
  });

  it.each<[string, (page: Page) => Promise<void>]>([
    ["a letter typed", (page) => page.keyboard.type("x")],
    ["Enter", (page) => page.keyboard.press("Enter")],
  ])("brings the caret's line to the middle of the workspace with typewriter scrolling: %s", async (_name, key) => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(longScript()), "quillary.prefs": JSON.stringify({ typewriter: true, motion: "reduce" }) });
    const { page } = app;
    await page.locator(".pm-paper p.block").nth(429).waitFor({ state: "attached" });
    await page.clock.runFor(1_000);
    // an action line low in the window, well inside the script
    const index = await page.evaluate(() => {
      const blocks = [...document.querySelectorAll(".pm-paper p.block")] as HTMLElement[];
      const i = blocks.findIndex((b, k) => k > 200 && b.dataset.type === "action");
      blocks[i].scrollIntoView({ block: "end" });
      return i;
    });
    // chunks coming into view are laid out at their real size: click once the line stands still
    const top = () => page.evaluate((i) => document.querySelectorAll(".pm-paper p.block")[i].getBoundingClientRect().top, index);
    await expect.poll(async () => {
      const was = await top();
      await page.waitForTimeout(100);
      return (await top()) === was;
    }, { timeout: 60_000 }).toBe(true);
    await page.locator(".pm-paper p.block").nth(index).click({ position: { x: 2, y: 2 } });
    await key(page);
    const offset = () =>
      page.evaluate(() => {
        const ws = document.querySelector(".workspace")!.getBoundingClientRect();
        const caret = getSelection()!.getRangeAt(0).getBoundingClientRect();
        return Math.abs(caret.top + caret.height / 2 - (ws.top + ws.height / 2));
      });
    await expect.poll(async () => (await page.clock.runFor(50), await offset())).toBeLessThanOrEqual(8);
    await app.context.close();
  });

  it("keeps the caret in the workspace's view when typing goes below its foot or happens out of view", async () => {
    const app = await open(longScript());
    const { page } = app;
    const caretInView = () =>
      page.evaluate(() => {
        const ws = document.querySelector(".workspace")!.getBoundingClientRect();
        const caret = getSelection()!.getRangeAt(0).getBoundingClientRect();
        return caret.top >= ws.top && caret.bottom <= ws.bottom;
      });
    // an action line at the workspace's foot: Enter after Enter goes below it
    const index = await page.evaluate(() => {
      const blocks = [...document.querySelectorAll(".pm-paper p.block")] as HTMLElement[];
      const i = blocks.findIndex((b, k) => k > 200 && b.dataset.type === "action");
      blocks[i].scrollIntoView({ block: "end" });
      return i;
    });
    await caretAt(page, index, 1);
    await page.keyboard.press("End");
    for (let i = 0; i < 8; i++) await page.keyboard.press("Enter");
    expect(await caretInView()).toBe(true);
    // the workspace scrolled far from the caret: a letter brings it back
    await page.evaluate(() => (document.querySelector(".workspace")!.scrollTop = 0));
    expect(await caretInView()).toBe(false);
    await page.keyboard.type("x");
    // by the frame that shows the letter
    await expect.poll(caretInView).toBe(true);
    await app.context.close();
  });

  it("brings a scene opened from its card to the middle of the workspace on a 128-page script, over chunks not drawn yet", async () => {
    const doc = generateScript({ blocks: 2500, seed: 7 });
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
    const { page } = app;
    await page.locator(".pm-paper p.block").nth(doc.blocks.length - 1).waitFor({ state: "attached" });
    // the page's own clock: the scroll glides over the chunks as they are drawn
    await page.clock.resume();
    const headings = doc.blocks.filter((b) => b.type === "scene_heading");
    const inMiddle = () =>
      page.evaluate(() => {
        const ws = document.querySelector(".workspace")!.getBoundingClientRect();
        const at = getSelection()!.anchorNode!;
        const box = (at instanceof Element ? at : at.parentElement!).closest("[data-block]")!.getBoundingClientRect();
        return box.top >= ws.top + ws.height / 4 && box.bottom <= ws.bottom - ws.height / 4;
      });
    for (const n of [headings.length - 2, Math.floor(headings.length / 2)]) {
      await page.locator(".scene-card").nth(n).click();
      await expect.poll(() => caretBlock(page)).toBe(headings[n].id);
      await expect.poll(inMiddle).toBe(true);
    }
    await app.context.close();
  });

  it("opens a margin note's composer beside the words far down the script, without scrolling the page away", async () => {
    const app = await open(longScript());
    const { page } = app;
    const index = await page.evaluate(() => {
      const blocks = [...document.querySelectorAll(".pm-paper p.block")] as HTMLElement[];
      return blocks.findIndex((b, k) => k > 300 && b.dataset.type === "action" && (b.textContent ?? "").length > 20);
    });
    await page.evaluate((i) => document.querySelectorAll(".pm-paper p.block")[i].scrollIntoView({ block: "center" }), index);
    await page.clock.runFor(300);
    await page.locator(".pm-paper p.block").nth(index).click({ position: { x: 2, y: 2 } });
    for (let i = 0; i < 12; i++) await page.keyboard.press("Shift+ArrowRight");
    await expect.poll(() => page.evaluate(() => getSelection()?.toString().length)).toBe(12);
    await editorTookSelection(page);
    const scrolled = () => page.evaluate(() => document.querySelector(".workspace")!.scrollTop);
    const before = await scrolled();
    expect(before).toBeGreaterThan(5_000);
    await page.keyboard.press("Control+Alt+m");
    const composer = page.locator(".note-composer textarea");
    await composer.waitFor();
    await page.clock.runFor(300);
    expect(Math.abs((await scrolled()) - before)).toBeLessThan(40);
    const inView = await page.evaluate(() => {
      const ws = document.querySelector(".workspace")!.getBoundingClientRect();
      const box = document.querySelector(".note-composer textarea")!.getBoundingClientRect();
      return box.top >= ws.top && box.bottom <= ws.bottom;
    });
    expect(inView).toBe(true);
    expect(await composer.evaluate((el) => el === document.activeElement)).toBe(true);
    await app.context.close();
  });
  it("builds every block of a script beyond its first pages after the first frame, and a key pressed at once loses none", async () => {
    const doc = generateScript({ blocks: 1_500, seed: 8 });
    for (const pressEarly of [false, true]) {
      const app = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
      const { page } = app;
      const blocks = page.locator(".pm-paper p.block");
      if (pressEarly) {
        await blocks.first().waitFor();
        await caretAt(page, 0, 0);
        await page.keyboard.type("Z");
      }
      await expect.poll(() => blocks.count(), { timeout: 60_000 }).toBe(doc.blocks.length);
      expect(await page.locator(".pm-paper > .chunk.later").count()).toBe(0);
      const expected = pressEarly ? doc.blocks.map((b, i) => (i === 0 ? { ...b, text: `Z${b.text}` } : b)) : doc.blocks;
      await expect.poll(() => saved(app), { timeout: 60_000 }).toEqual(expected);
      await app.context.close();
    }
  });
});
