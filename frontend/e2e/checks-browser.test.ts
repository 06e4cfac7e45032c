// Script checks and spelling in the application, in a real browser with the real dictionary.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { caretBlock, openApp, startAppSite, type AppSite, runFromPalette } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

/**
 * Moves the page's clock in small steps until `ready` holds (the worker runs on real time), for at
 * most a minute of real time.
 */
async function until(page: Page, ready: () => Promise<boolean>, ms = 60_000): Promise<void> {
  for (const end = Date.now() + ms; ; ) {
    if (await ready()) return;
    if (Date.now() > end) throw new Error("timed out");
    await page.clock.runFor(20);
    await page.waitForTimeout(25);
  }
}

const blockTexts = (page: Page) => page.locator(".pm-paper .block").allTextContents();

const draft = (texts: [string, string][]) =>
  JSON.stringify({
    id: "doc_spell",
    format: "feature",
    titlePage: { title: "Spelling" },
    blocks: texts.map(([type, text], i) => ({ id: `b${i}`, type, text })),
  });

describe("checks and spelling in the app", { timeout: 180_000 }, () => {
  it("marks the sample's slips, fixes the safe ones from the Script menu, and undoes them", async () => {
    const app = await openApp(site);
    const { page } = app;
    await until(page, async () => (await page.locator(".pm-paper .marker").count()) > 0);
    const heading = page.locator('.pm-paper [data-type="scene_heading"]').nth(1);
    expect(await heading.locator(".marker").getAttribute("class")).toMatch(/^marker error\b/);
    expect(await heading.locator(".marker").getAttribute("title")).toBe(
      'Use the standard prefix "INT.".\nSeparate the time of day with " - ".',
    );
    await runFromPalette(page, "Fix 4 Formatting Problems");
    await page.getByText("Fixed 4 formatting problems.").waitFor();
    expect(await heading.textContent()).toContain("INT. pickup truck - continuous");
    expect(await blockTexts(page)).toContain("(Not looking up)");
    await until(page, async () => (await heading.locator(".marker").count()) === 0);
    await page.getByRole("status").getByRole("button", { name: "Undo" }).click();
    expect(await heading.textContent()).toBe("int pickup truck -- continuous");
    await page.screenshot({ path: "/tmp/checks-markers.png" });
    await app.context.close();
  });

  it("applies a fix from the checks panel on the editor road: revision mark, the note kept on its words, one undo", async () => {
    const doc = {
      id: "doc_fix",
      format: "feature",
      titlePage: { title: "Fix" },
      revisions: [{ color: "blue", date: "2026-03-01" }],
      blocks: [
        { id: "h", type: "scene_heading", text: "int kitchen - night" },
        { id: "a", type: "action", text: "Lena waits." },
      ],
      comments: [{ id: "n_1", blockId: "h", start: 4, end: 11, quote: "kitchen", author: "Ada", at: "2026-03-01T10:00:00.000Z", text: "Whose?" }],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.prefs": JSON.stringify({ showChecks: true }) });
    const { page } = app;
    const panel = page.getByRole("complementary", { name: "Format checker" });
    const fix = panel.getByRole("button", { name: 'Change to "INT. KITCHEN - NIGHT"' });
    await until(page, async () => (await fix.count()) === 1);
    await fix.click();
    await page.clock.runFor(500);
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("quillary.draft") ?? "{}"));
    const fixed = await stored();
    expect(fixed.blocks[0]).toMatchObject({ text: "INT. kitchen - night", revision: "blue" });
    expect(fixed.comments[0]).toMatchObject({ start: 5, end: 12, quote: "kitchen" });
    expect(await page.locator('.pm-paper [data-type="scene_heading"] .rev-bar').count()).toBe(1);
    await page.locator(".statusbar").click();
    await page.keyboard.press("Control+z");
    await page.clock.runFor(500);
    expect((await stored()).blocks[0]).toEqual(doc.blocks[0]);
    await app.context.close();
  });

  it("counts each severity on its tab, names a finding's block by its words or (empty), and says when a tab has nothing", async () => {
    const long = "int the kitchen at the end of the long hall upstairs, by the stove - night";
    const doc = {
      id: "doc_tabs",
      format: "feature",
      titlePage: { title: "Tabs" },
      blocks: [
        { id: "h1", type: "scene_heading", text: "" },
        { id: "h2", type: "scene_heading", text: long },
        { id: "a2", type: "action", text: "LENA waits." },
        { id: "c2", type: "character", text: "LENA" },
        { id: "d2", type: "dialogue", text: "Hi." },
      ],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.prefs": JSON.stringify({ showChecks: true }) });
    const { page } = app;
    const panel = page.getByRole("complementary", { name: "Format checker" });
    await until(page, async () => (await panel.locator(".format-check-issue").count()) > 0);
    const tabs = await panel.getByRole("tab").allTextContents();
    expect(tabs.map((t) => t.replace(/ \d+$/, ""))).toEqual(["All", "Errors", "Warnings", "Suggestions"]);
    // Each tab's number is the rows it shows; All shows them all, first at the start.
    expect(await panel.getByRole("tab", { selected: true }).textContent()).toMatch(/^All /);
    const counts = tabs.map((t) => Number(/ (\d+)$/.exec(t)![1]));
    expect(counts[0]).toBe(counts[1] + counts[2] + counts[3]);
    for (const [i, tab] of tabs.entries()) {
      await panel.getByRole("tab", { name: tab }).click();
      expect(await panel.locator(".format-check-issue").count()).toBe(counts[i]);
      if (counts[i] === 0) expect(await panel.locator(".format-check-clean").textContent()).toBe("Nothing to fix. Clean pages.");
    }
    expect(counts.slice(1).some((n) => n === 0)).toBe(true);
    await panel.getByRole("tab", { name: tabs[0] }).click();
    // A finding on the empty heading reads (empty); one on a long heading shows its first 60 characters.
    const contexts = await panel.locator(".format-check-context").allTextContents();
    expect(contexts).toContain("(empty)");
    expect(contexts).toContain(long.slice(0, 60));
    expect(contexts).not.toContain(long);
    await app.context.close();
  });

  it("shows a finding chosen in the checks panel in the script, from the pages and the dialogue pass", async () => {
    const blocks = [
      { id: "h1", type: "scene_heading", text: "INT. KITCHEN - NIGHT" },
      ...Array.from({ length: 30 }, (_, i) => [
        { id: `c${i}`, type: "character", text: i % 2 ? "MARCUS" : "LENA" },
        { id: `d${i}`, type: "dialogue", text: `Line ${i} of the long talk in the kitchen.` },
      ]).flat(),
      { id: "h2", type: "scene_heading", text: "int garage -- day" },
      { id: "a2", type: "action", text: "Marcus opens the door." },
    ];
    const doc = { id: "doc_select", format: "feature", titlePage: { title: "Select" }, blocks };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.prefs": JSON.stringify({ showChecks: true }) });
    const { page } = app;
    const places = page.getByRole("navigation", { name: "Project" });
    const panel = page.getByRole("complementary", { name: "Format checker" });
    const finding = panel.getByRole("button", { name: /Use the standard prefix/ });
    // The caret in the heading, the page focused, the heading scrolled into view.
    const shownInScript = async () => {
      const inView = async () => {
        const box = await page.locator('.pm-paper [data-block="h2"]').boundingBox();
        return box !== null && box.y >= 0 && box.y + box.height <= page.viewportSize()!.height;
      };
      await until(page, async () => (await caretBlock(page)) === "h2" && (await inView()));
      return page.evaluate(() => document.activeElement?.classList.contains("pm-paper") ?? false);
    };
    for (const place of ["Pages", "Dialogue"]) {
      await places.getByRole("button", { name: place }).click();
      await until(page, async () => (await page.locator(".pm-paper").count()) === 0 && (await finding.count()) === 1);
      await finding.click();
      await page.locator(".pm-paper").waitFor();
      expect({ place, focused: await shownInScript() }).toEqual({ place, focused: true });
      if (place === "Pages") await page.screenshot({ path: "/tmp/checks-select-from-pages.png" });
    }
    await app.context.close();
  });

  it("shows a finding chosen from a commercial's pages in its row of the spot editor", async () => {
    const spot = {
      id: "doc_spot_select",
      format: "commercial",
      titlePage: { title: "A spot" },
      spot: { length: 30 },
      blocks: [
        { id: "r0", type: "av_row", text: "OPEN ON: a kitchen at dawn.", audio: "ANNCR (V.O.): Mornings start here.", seconds: 4 },
        { id: "r1", type: "av_row", text: "", audio: "A door slams." },
      ],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(spot), "quillary.prefs": JSON.stringify({ showChecks: true }) });
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Pages" }).click();
    const finding = page.getByRole("complementary", { name: "Format checker" }).getByRole("button", { name: /This audio has no picture/ });
    await until(page, async () => (await finding.count()) === 1);
    await finding.click();
    await page.getByRole("region", { name: "Spot" }).waitFor();
    await until(page, async () => (await page.evaluate(() => document.activeElement?.getAttribute("data-row"))) === "r1");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("video");
    await app.context.close();
  });

  it("marks the spot editor's rows with their findings", async () => {
    const spot = {
      id: "doc_spot",
      format: "commercial",
      titlePage: { title: "A spot" },
      spot: { length: 30 },
      blocks: [
        { id: "r0", type: "av_row", text: "OPEN ON: a kitchen at dawn.", audio: "ANNCR (V.O.): Mornings start here.", seconds: 4 },
        { id: "r1", type: "av_row", text: "", audio: "sfx: a door slams." },
      ],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(spot) });
    const { page } = app;
    const rows = page.getByRole("region", { name: "Spot" }).locator(".spot-row[data-block]");
    const marker = rows.nth(1).locator(".spot-issue");
    await until(page, async () => (await marker.count()) === 1);
    expect(await marker.getAttribute("class")).toBe("spot-issue warning");
    expect(await marker.getAttribute("title")).toBe("This audio has no picture. Describe what we see in the VIDEO column.\nUse the standard audio labels (SFX:, MUSIC:, ANNCR (V.O.):).");
    expect(await rows.nth(0).locator(".spot-issue").count()).toBe(0);
    await app.context.close();
  });

  it("underlines misses, fixes one from the right-click menu and walks the rest in the dialog", async () => {
    const app = await openApp(site, {
      "quillary.draft": draft([
        ["scene_heading", "INT. ZARKOV'S LAB - NIGHT"],
        ["action", "Teh rain fals on Zarkov's roof."],
        ["character", "ZARKOV"],
        ["dialogue", "It fals and fals."],
      ]),
    });
    const { page } = app;
    await until(page, async () => (await page.locator(".pm-paper .spell-miss").count()) === 4);
    expect(await page.locator(".pm-paper .spell-miss").evaluateAll((els) => els.map((e) => e.getAttribute("data-word")))).toEqual([
      "Teh", "fals", "fals", "fals",
    ]);
    expect(await page.locator(".pm-paper").getAttribute("spellcheck")).toBe("false");
    const miss = (await page.locator('.pm-paper .spell-miss[data-word="Teh"]').boundingBox())!;
    await page.locator('.pm-paper .spell-miss[data-word="Teh"]').click({ button: "right" });
    const menu = page.getByRole("menu", { name: "Spelling of Teh" });
    await until(page, async () => (await menu.getByRole("menuitem", { name: "The", exact: true }).count()) === 1);
    // the menu opens where the writer clicked, whatever holds the page
    const at = (await menu.boundingBox())!;
    expect([Math.abs(at.x - (miss.x + miss.width / 2)) < 2, Math.abs(at.y - (miss.y + miss.height / 2)) < 2]).toEqual([true, true]);
    await menu.screenshot({ path: "/tmp/spell-menu.png" });
    await menu.getByRole("menuitem", { name: "The", exact: true }).click();
    expect((await blockTexts(page))[1]).toBe("The rain fals on Zarkov's roof.");

    await page.keyboard.press("Control+;");
    const dialog = page.getByRole("dialog", { name: "Check spelling" });
    await until(page, async () => (await dialog.getByText("3 to look at · “fals” appears 3 times").count()) === 1);
    await page.screenshot({ path: "/tmp/spell-dialog.png" });
    await until(page, async () => (await dialog.getByLabel("Change to").inputValue()) === "falls");
    await dialog.getByRole("button", { name: "Change all" }).click();
    await until(page, async () => (await dialog.getByText(/No spelling slips in this script\./).count()) === 1);
    expect(await blockTexts(page)).toEqual(["INT. ZARKOV'S LAB - NIGHT", "The rain falls on Zarkov's roof.", "ZARKOV", "It falls and falls."]);
    await dialog.getByRole("button", { name: "Close" }).click();

    // Off: no underlines, the browser's own checking back, the choice stored.
    await page.locator(".pm-paper .block").nth(1).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Wrng");
    await runFromPalette(page, "Check Spelling While Typing");
    await until(page, async () => (await page.locator(".pm-paper .spell-miss").count()) === 0);
    expect(await page.locator(".pm-paper").getAttribute("spellcheck")).toBe("true");
    expect((await app.storage())["quillary.spelling"]).toBe("off");
    await app.context.close();
  });

  it("does not underline the word being typed until the caret leaves it and typing pauses", async () => {
    const app = await openApp(site, { "quillary.draft": draft([["action", "Rain."]]) });
    const { page } = app;
    await page.locator(".pm-paper .block").first().click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Wrngword");
    await page.clock.runFor(200);
    await page.waitForTimeout(200);
    await page.clock.runFor(200);
    expect(await page.locator(".pm-paper .spell-miss").count()).toBe(0);
    // the word ended in the middle of typing: underlined once typing pauses, not while it goes on
    await page.keyboard.type(" ");
    await page.waitForTimeout(400);
    expect(await page.locator(".pm-paper .spell-miss").count()).toBe(0);
    await until(page, async () => (await page.locator('.pm-paper .spell-miss[data-word="Wrngword"]').count()) === 1);
    await app.context.close();
  });

  it("with spelling while typing off, the dialog still loads the engine, without long tasks on the page", async () => {
    const app = await openApp(site, {
      "quillary.spelling": "off",
      "quillary.draft": draft([["action", "Teh end."]]),
    });
    const { page } = app;
    await page.evaluate(() => {
      const longest = { ms: 0 };
      (window as unknown as { longest: typeof longest }).longest = longest;
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) longest.ms = Math.max(longest.ms, e.duration);
      }).observe({ type: "longtask" });
    });
    expect(await page.locator(".pm-paper").getAttribute("spellcheck")).toBe("true");
    const asked = Date.now();
    await runFromPalette(page, "Check Spelling");
    const dialog = page.getByRole("dialog", { name: "Check spelling" });
    await dialog.getByText("Getting the dictionary ready…").waitFor();
    await until(page, async () => (await dialog.getByText("1 to look at").count()) === 1);
    const ready = Date.now() - asked;
    // The word list is fetched and the engine built in the spelling worker, never on the page.
    const dictionary = (names: string[]) => names.filter((n) => /\.(dic|aff)(\?|$)/.test(n)).length;
    const resources = () => performance.getEntriesByType("resource").map((e) => e.name);
    const worker = page.workers().find((w) => /spellWorker/.test(w.url()));
    expect(worker, "the spelling worker").toBeDefined();
    expect(dictionary(await worker!.evaluate(resources))).toBe(2);
    expect(dictionary(await page.evaluate(resources))).toBe(0);
    await dialog.getByRole("button", { name: "Add to dictionary" }).click();
    await until(page, async () => (await dialog.getByText(/No spelling slips in this script\./).count()) === 1);
    await dialog.getByText("This script's dictionary (1)").waitFor();
    expect(await page.locator(".pm-paper .spell-miss").count()).toBe(0);
    await dialog.getByRole("button", { name: "Take “teh” out of the dictionary" }).click();
    await until(page, async () => (await dialog.getByText("1 to look at").count()) === 1);
    // No task on the page comes near the time the engine took to be ready, as building it there would.
    expect(await page.evaluate(() => (window as unknown as { longest: { ms: number } }).longest.ms)).toBeLessThan(ready / 4);
    await page.keyboard.press("Escape");
    expect(await dialog.count()).toBe(0);
    await app.context.close();
  });
});
