// The script views in a plain browser: the spot editor of a commercial, the dialogue pass, the
// page view, and the outline's reports with their CSV download.
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ScriptDocument } from "../model";
import { pythonCsv } from "../production/csvGolden";
import { openApp, pageTasksRan, pauseClockSoon, startAppSite, type AppSite, runFromPalette } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const shots = process.env.FRAMEWICK_SHOTS;

const spot: ScriptDocument = {
  id: "doc_spot",
  format: "commercial",
  titlePage: { title: "A spot" },
  spot: { length: 30, client: "Acme" },
  blocks: [
    { id: "a0", type: "av_row", text: "OPEN ON: a kitchen at dawn.", audio: "ANNCR (V.O.): Mornings start here.", seconds: 20 },
    { id: "a1", type: "av_row", text: "CU: the kettle.", audio: "SFX: a kettle whistles.", seconds: 4 },
  ],
};

const stored = (page: import("playwright-core").Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("quillary.draft") ?? "{}") as ScriptDocument);

describe("the script views in a browser", () => {
  it("edits a commercial in the spot editor: runtime, seconds, Enter between fields, new rows", async () => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(spot) });
    const { page } = app;
    const editor = page.getByRole("region", { name: "Spot" });
    await editor.waitFor();
    expect(await editor.locator(".spot-runtime").textContent()).toBe(":24 / :30 :06 to spare");
    expect(await editor.getByLabel("Length").inputValue()).toBe("30");
    const seconds = editor.getByLabel("Seconds");
    await seconds.nth(1).fill("0");
    expect(await editor.locator(".spot-total").textContent()).toBe(":20 / :30");
    await seconds.nth(1).fill("");
    expect(await seconds.nth(1).getAttribute("placeholder")).toBe("2");
    expect(await editor.locator(".spot-status").textContent()).toBe(":08 to spare");

    await editor.getByLabel("Video").first().click();
    await page.keyboard.press("Enter");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("audio");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    expect(await editor.getByLabel("Video").count()).toBe(3);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("video");
    await page.keyboard.type("WIDE: the street.");
    await page.keyboard.press("Enter");
    await page.keyboard.type("Buy it now, buy it today, before the kettle sings again.");
    expect(await editor.locator(".spot-status").textContent()).toBe("on time");
    if (shots) await page.screenshot({ path: `${shots}/spot-editor.png` });
    // An empty row goes with Ctrl+Backspace; the caret goes to the row before's audio.
    await editor.getByRole("button", { name: "+ Add shot" }).click();
    expect(await editor.getByLabel("Video").count()).toBe(4);
    await page.keyboard.press("Control+Backspace");
    expect(await editor.getByLabel("Video").count()).toBe(3);
    await page.clock.runFor(500);
    const doc = await stored(page);
    expect(doc.blocks.map((b) => b.text)).toEqual(["OPEN ON: a kitchen at dawn.", "WIDE: the street.", "CU: the kettle."]);
    expect("seconds" in doc.blocks[2]).toBe(false);
    // Out of the fields, Ctrl+Z is the script's undo: the removed row comes back.
    await editor.locator(".spot-runtime").click();
    await page.keyboard.press("Control+z");
    expect(await editor.getByLabel("Video").count()).toBe(4);
    await app.context.close();
  });

  it("lists one character's speeches in the dialogue pass and edits a line", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Dialogue" }).click();
    const pass = page.getByRole("region", { name: "Dialogue" });
    await pass.waitFor();
    const speakers = await pass.locator(".speaker-name").allTextContents();
    expect(speakers.length).toBeGreaterThan(1);
    await pass.getByRole("button", { name: new RegExp(`^${speakers[1]}`) }).click();
    const heading = await pass.locator(".dialogue-speeches h2").textContent();
    expect(heading).toMatch(new RegExp(`^${speakers[1]}: \\d+ speeches$`));
    const line = pass.getByLabel("Line").first();
    await line.fill("A new line.");
    if (shots) await page.screenshot({ path: `${shots}/dialogue-pass.png` });
    await pass.getByRole("button", { name: "Show in script" }).first().click();
    await page.locator(".pm-paper").waitFor();
    expect(await page.locator(".pm-paper", { hasText: "A new line." }).count()).toBe(1);
    await app.context.close();
  });

  it("heads a run of speeches in one scene once, falls back to the first character when the chosen one is renamed away, and says when nobody speaks", async () => {
    const doc: ScriptDocument = {
      id: "doc_pass",
      format: "feature",
      titlePage: { title: "Pass" },
      blocks: [
        { id: "h1", type: "scene_heading", text: "INT. KITCHEN - NIGHT" },
        { id: "c1", type: "character", text: "LENA" },
        { id: "d1", type: "dialogue", text: "One." },
        { id: "c2", type: "character", text: "MARCUS" },
        { id: "d2", type: "dialogue", text: "Two." },
        { id: "c3", type: "character", text: "LENA" },
        { id: "d3", type: "dialogue", text: "Three." },
        { id: "h2", type: "scene_heading", text: "EXT. YARD - DAY" },
        { id: "c4", type: "character", text: "LENA" },
        { id: "d4", type: "dialogue", text: "Four." },
        { id: "c5", type: "character", text: "MARCUS" },
        { id: "d5", type: "dialogue", text: "Five." },
      ],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Dialogue" }).click();
    const pass = page.getByRole("region", { name: "Dialogue" });
    await expect.poll(() => pass.locator(".speaker-name").allTextContents()).toEqual(["LENA", "MARCUS"]);
    expect(await pass.locator(".dialogue-speeches h2").textContent()).toBe("LENA: 3 speeches");
    // Two speeches in the kitchen, one in the yard: a scene button before the first of each run only.
    expect(await pass.locator(".dialogue-scene").allTextContents()).toEqual(["INT. KITCHEN - NIGHT", "EXT. YARD - DAY"]);
    await pass.getByRole("button", { name: /^MARCUS/ }).click();
    expect(await pass.locator(".dialogue-speeches h2").textContent()).toBe("MARCUS: 2 speeches");
    await runFromPalette(page, "Rename Character");
    const dialog = page.getByRole("dialog", { name: "Rename a character" });
    await dialog.getByLabel("Character").selectOption("MARCUS");
    await dialog.getByPlaceholder("e.g. THEO").fill("Theo");
    await dialog.getByRole("button", { name: "Rename" }).click();
    await page.getByText("Renamed MARCUS to THEO in 2 places.").waitFor();
    expect(await pass.locator(".speaker-name").allTextContents()).toEqual(["LENA", "THEO"]);
    expect(await pass.locator(".dialogue-speeches h2").textContent()).toBe("LENA: 3 speeches");
    await app.context.close();

    const quiet = await openApp(site, { "quillary.draft": JSON.stringify({ ...doc, blocks: doc.blocks.filter((b) => b.type === "scene_heading") }) });
    await quiet.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Dialogue" }).click();
    await quiet.page.getByText("No dialogue yet. Characters appear here once they speak.").waitFor();
    await quiet.context.close();
  });

  it("lists every speech of a long part, those past the first screenful coming after it, and edits the last one as the first", async () => {
    const doc: ScriptDocument = {
      id: "doc_long_part",
      format: "feature",
      titlePage: { title: "Long part" },
      blocks: Array.from({ length: 80 }, (_, i) => [
        { id: `c${i}`, type: "character" as const, text: "LENA" },
        { id: `d${i}`, type: "dialogue" as const, text: `Line ${i + 1}.` },
      ]).flat(),
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Dialogue" }).click();
    const lines = page.getByRole("region", { name: "Dialogue" }).getByLabel("Line");
    await lines.first().waitFor();
    await expect.poll(async () => (await page.clock.runFor(100), lines.count())).toBe(80);
    expect(await lines.last().inputValue()).toBe("Line 80.");
    await lines.last().fill("The last word.");
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Script" }).click();
    await expect.poll(() => page.locator(".pm-paper", { hasText: "The last word." }).count()).toBe(1);
    await app.context.close();
  });

  it("keeps a line's inline styles on their words when the dialogue pass edits it", async () => {
    const doc: ScriptDocument = {
      id: "doc_styled",
      format: "feature",
      titlePage: { title: "Styled" },
      blocks: [
        { id: "h", type: "scene_heading", text: "INT. KITCHEN - NIGHT" },
        { id: "c", type: "character", text: "LENA" },
        { id: "d", type: "dialogue", text: "I never said that.", styles: [{ start: 2, end: 7, italic: true }] },
      ],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Dialogue" }).click();
    const line = page.getByRole("region", { name: "Dialogue" }).getByLabel("Line");
    await line.click();
    await page.keyboard.press("Home");
    await page.keyboard.type("No, ");
    await page.clock.runFor(500);
    expect((await stored(page)).blocks[2]).toMatchObject({ text: "No, I never said that.", styles: [{ start: 6, end: 11, italic: true }] });
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Script" }).click();
    await expect.poll(() => page.locator('.pm-paper [data-type="dialogue"] em').allTextContents()).toEqual(["never"]);
    await app.context.close();
  });

  it("parks ideas for later from Ctrl+Shift+L, newest first, and clears the finished ones", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.locator(".pm-paper").click();
    await page.keyboard.press("Control+Shift+L");
    const later = page.getByRole("dialog", { name: "Later" });
    const field = later.getByPlaceholder("Check what year the bridge opened…");
    await field.waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Idea");
    await page.keyboard.press("Enter");
    expect(await later.locator("li").count()).toBe(0);
    await page.keyboard.type("Check the bridge");
    await page.keyboard.press("Enter");
    await page.keyboard.type("  Lena's sister's name  ");
    await page.keyboard.press("Enter");
    expect(await later.locator("li").allTextContents()).toEqual(["Lena's sister's name×", "Check the bridge×"]);
    expect(await page.locator(".status-later").textContent()).toBe("Later · 2");
    expect(await later.getByRole("button", { name: "Clear finished" }).count()).toBe(0);
    await later.getByRole("checkbox").last().check();
    expect(await page.locator(".status-later").textContent()).toBe("Later · 1");
    if (shots) await page.screenshot({ path: `${shots}/later.png` });
    await later.getByRole("button", { name: "Clear finished" }).click();
    expect(await later.locator("li").allTextContents()).toEqual(["Lena's sister's name×"]);
    await page.keyboard.press("Control+Shift+L");
    expect(await later.count()).toBe(0);
    await page.clock.runFor(500);
    const stored = JSON.parse((await app.storage())["quillary.later"] ?? "[]") as { text: string }[];
    expect(stored.map((i) => i.text)).toEqual(["Lena's sister's name"]);
    await app.context.close();
  });

  it("counts typed words, not an undo, and shows them in the status bar and the Today panel", async () => {
    // No daily goal: the status bar says how many words were written today.
    const app = await openApp(site, { "quillary.prefs": JSON.stringify({ goal: null }) });
    const { page } = app;
    const today = page.locator(".status-today");
    expect(await today.textContent()).toBe("0 words today");
    await page.locator('.pm-paper [data-type="action"]', { hasText: "A single bulb" }).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Three more words.");
    await page.clock.runFor(2_000);
    expect(await today.textContent()).toBe("3 words today");
    await page.locator(".statusbar").click();
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+Shift+z");
    await page.clock.runFor(500);
    expect(await today.textContent()).toBe("3 words today");
    await today.click();
    const panel = page.getByRole("dialog", { name: "Today" });
    await panel.getByPlaceholder("none").fill("6");
    expect(await panel.locator(".today-goal-text").textContent()).toBe("3 of 6 words");
    expect(await panel.getByRole("img", { name: "March 2: 3 words, 1 min" }).count()).toBe(1);
    expect(await panel.locator(".writing-log-total").textContent()).toBe("3 words over 1 day, 1 minutes in all.");
    await panel.getByRole("button", { name: /Stuck/ }).click();
    expect(await panel.locator(".today-prompt").textContent()).not.toContain("{name}");
    if (shots) await page.screenshot({ path: `${shots}/today.png` });
    await panel.getByRole("button", { name: "Previous month" }).click();
    expect(await panel.locator(".writing-log-total").textContent()).toBe("No writing logged this month.");
    const days = JSON.parse((await app.storage())["quillary.days"]) as Record<string, { words: number }>;
    expect(days["2026-03-02"].words).toBe(3);
    // The breathing minute: 64 seconds, then it ends by itself.
    await panel.getByRole("button", { name: /Breathe/ }).click();
    const breath = page.getByRole("dialog", { name: "Breathing break" });
    expect(await breath.locator(".breathing-left").textContent()).toBe("64 seconds · click or press Esc to return");
    await page.clock.runFor(4_000);
    expect(await breath.locator(".breathing-phase").textContent()).toBe("Hold");
    await page.clock.runFor(59_000);
    expect(await breath.count()).toBe(1);
    await page.clock.runFor(1_000);
    await breath.waitFor({ state: "detached" });
    await app.context.close();
  });

  it.each([
    ["moves", {}, "matrix(1.6, 0, 0, 1.6, 0, 0)"],
    ["keeps still under the app's own reduced-motion setting", { motion: "reduce" }, "none"],
  ])("the breathing circle %s", async (_name, prefs, transform) => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify(prefs) });
    const { page } = app;
    await page.locator(".status-today").click();
    await page.getByRole("dialog", { name: "Today" }).getByRole("button", { name: /Breathe/ }).click();
    const circle = page.getByRole("dialog", { name: "Breathing break" }).locator(".breathing-circle");
    await page.clock.runFor(4_000);
    expect(await circle.evaluate((el) => getComputedStyle(el).transitionDuration)).toBe(transform === "none" ? "0s" : "4s");
    expect(await circle.evaluate((el) => getComputedStyle(el).transform)).toBe(transform);
    await app.context.close();
  });

  it("runs a sprint to its bell once, with the words and scenes it touched, and stops with a note", async () => {
    const app = await openApp(site);
    const { page } = app;
    await runFromPalette(page, "Start a 25 Minute Sprint");
    expect(await page.locator(".status-sprint").textContent()).toBe("25:00");
    // The sprint from the menu enters focus mode: the focus bar stands in for the top bar.
    expect(await page.locator(".focus-sprint").textContent()).toBe("25 min left in this sprint");
    expect(await page.locator(".topbar").isHidden()).toBe(true);
    await page.locator('.pm-paper [data-type="action"]', { hasText: "A single bulb" }).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Two words.");
    // the bars' countdowns move on by themselves
    await page.clock.runFor(61_000);
    expect(await page.locator(".focus-sprint").textContent()).toBe("24 min left in this sprint");
    expect(await page.locator(".status-sprint").textContent()).toBe("23:59");
    await page.clock.runFor(25 * 60_000 - 61_000 + 1_000);
    const done = page.getByRole("dialog", { name: "Sprint finished" });
    await done.waitFor();
    expect(await done.locator("p").allTextContents()).toEqual(["2 words in 25 minutes. Every line counts.", "You worked in EXT. FISHING CAMP - NIGHT."]);
    expect(await done.getByRole("img", { name: "1 sprint this sitting" }).count()).toBe(1);
    if (shots) await page.screenshot({ path: `${shots}/sprint-done.png` });
    await page.clock.runFor(5_000);
    expect(await page.locator(".sprint-dot").count()).toBe(1);
    if (shots) await page.screenshot({ path: `${shots}/focus-mode.png` });
    await done.getByPlaceholder("Where you were headed, in a line").fill("  The camp fight  ");
    await done.getByRole("button", { name: "Save the note and stop for now" }).click();
    await page.getByText("Saved your note. It'll be waiting next time.").waitFor();
    const resume = JSON.parse((await app.storage())["quillary.resume"]) as { note: string; blockId: string };
    expect(resume.note).toBe("The camp fight");
    // Stopping leaves focus mode.
    expect(await page.locator(".topbar").isVisible()).toBe(true);
    await app.context.close();
  });

  it.each([
    [5, 0],
    [11, 1],
  ])("welcomes the writer back after %i minutes away: %i card", async (away, cards) => {
    const point = { docId: "x", blockId: "y", note: "", at: Date.parse("2026-03-02T10:00:00Z") - away * 60_000 };
    const app = await openApp(site, { "quillary.resume": JSON.stringify(point) });
    const { page } = app;
    expect(await page.getByText("Welcome back.").count()).toBe(cards);
    if (cards === 1) {
      expect(await page.locator(".welcome-back p").first().textContent()).toBe(`Welcome back. You were last here ${away} minutes ago.`);
      await page.getByRole("button", { name: "Not now" }).click();
      expect(await page.getByText("Welcome back.").count()).toBe(0);
    }
    await app.context.close();
  });

  it("jumps to a scene from the palette with Ctrl+K, arrows and Enter", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.locator(".pm-paper").click();
    await page.keyboard.press("Control+k");
    const palette = page.getByRole("dialog", { name: "Jump to anything" });
    await palette.waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe(
      "A scene, a character, a place in the project, or something to do",
    );
    await page.keyboard.type("fishing");
    const options = palette.getByRole("option");
    expect(await options.count()).toBeGreaterThan(0);
    expect(await palette.locator('[aria-selected="true"] .palette-label').textContent()).toBe("EXT. FISHING CAMP - NIGHT");
    await page.keyboard.press("ArrowUp");
    for (let i = 0; i < 20; i++) await page.keyboard.press("ArrowDown");
    expect(await palette.locator('[aria-selected="true"]').count()).toBe(1);
    expect(await options.last().getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("Backspace");
    expect(await options.first().getAttribute("aria-selected")).toBe("true");
    if (shots) await page.screenshot({ path: `${shots}/palette.png` });
    await page.keyboard.type("zzz");
    expect(await palette.locator(".palette-none").textContent()).toBe('Nothing matches "fishinzzz".');
    await page.keyboard.press("Escape");
    expect(await palette.count()).toBe(0);
    await page.keyboard.press("Control+k");
    await page.keyboard.type("pages write");
    await page.keyboard.press("Enter");
    await page.getByRole("region", { name: "Page 1" }).waitFor();
    expect(await palette.count()).toBe(0);
    await app.context.close();
  });

  it.each([
    [1024, 640, [2, 3, 4, 8, 9, 10, 11, 12]],
    [1440, 900, [2, 3, 4, 5, 6, 8, 9, 10, 11, 12]],
  ])("walks the tour at %i×%i, skipping a hidden target, with Enter inert on the finishing card", async (width, height, seen) => {
    const app = await openApp(site);
    const { page } = app;
    await page.setViewportSize({ width, height });
    // The palette's button is hidden: its step is passed by, as are the panels the width leaves out.
    await page.addStyleTag({ content: ".jump-btn { display: none !important; }" });
    await runFromPalette(page, "Show the Tour");
    const tour = page.getByRole("dialog", { name: "A quick tour of Framewick Studio" });
    await tour.waitFor();
    const count = () => tour.locator(".tour-count").textContent();
    expect(await count()).toBe("1 of 12");
    expect(await tour.getByRole("button", { name: "Back" }).count()).toBe(0);
    await page.keyboard.press("Enter");
    const steps = [Number((await count())!.split(" ")[0])];
    for (let i = 0; i < 12 && steps[steps.length - 1] !== 12; i++) {
      await page.keyboard.press("ArrowRight");
      steps.push(Number((await count())!.split(" ")[0]));
    }
    expect(steps).toEqual(seen);
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    expect(await count()).toBe(`${seen[seen.length - 5]} of 12`);
    for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowRight");
    const card = await tour.locator(".tour-card").boundingBox();
    expect(card!.x).toBeGreaterThanOrEqual(16);
    expect(card!.x + card!.width).toBeLessThanOrEqual(width - 16);
    await page.keyboard.press("Enter");
    await tour.getByText("You're set").waitFor();
    if (shots) await page.screenshot({ path: `${shots}/tour-${width}.png` });
    await page.keyboard.press("Enter");
    expect(await tour.getByText("You're set").count()).toBe(1);
    await tour.getByRole("button", { name: "Look around the sample script" }).click();
    expect(await tour.count()).toBe(0);
    expect((await app.storage())["quillary.tour.done"]).toBe("1");
    await app.context.close();
  });

  it.each([
    ["Linux", undefined, ["Tab", "Shift+Tab", "Enter", "Shift+Enter", "NAME: line", "Ctrl+1 to Ctrl+7"], "Ctrl+Shift+L"],
    ["a Mac", () => Object.defineProperty(Navigator.prototype, "platform", { get: () => "MacIntel" }), ["Tab", "⇧Tab", "Enter", "⇧Enter", "NAME: line", "⌘1 to ⌘7"], "⇧⌘L"],
  ])("writes every key of the shortcuts sheet in the words of %s", async (_name, init, writing, park) => {
    const app = await openApp(site, {}, { init });
    const { page } = app;
    await runFromPalette(page, "Keyboard Shortcuts");
    const sheet = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    expect(await sheet.getByRole("region", { name: "Writing" }).locator("kbd").allTextContents()).toEqual(writing);
    const script = sheet.getByRole("region", { name: "Script" }).locator(".shortcut-row", { hasText: "Park an Idea for Later" });
    expect(await script.locator("kbd").textContent()).toBe(park);
    await app.context.close();
  });

  it("opens the keyboard shortcuts with Ctrl+/ and closes them with Escape", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.locator(".save-status").click();
    await page.keyboard.press("Control+/");
    const sheet = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    await sheet.waitFor();
    expect(await sheet.getByRole("region", { name: "Writing" }).locator("dd").first().textContent()).toBe(
      "Next element type (Scene Heading, Action, Character…)",
    );
    // The menus' own entries with their keys follow, as the menus hold them.
    expect(await sheet.getByRole("region", { name: "Script" }).locator("dd").allTextContents()).toContain("Park an Idea for Later");
    if (shots) await page.screenshot({ path: `${shots}/shortcuts.png` });
    await page.keyboard.press("Escape");
    expect(await sheet.count()).toBe(0);
    await app.context.close();
  });

  it("draws the laid-out pages", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Pages" }).click();
    const first = page.getByRole("region", { name: "Page 1" });
    await first.waitFor();
    expect(await first.locator(".page-line").count()).toBeGreaterThan(10);
    if (shots) await page.screenshot({ path: `${shots}/pages.png` });
    await app.context.close();
  });

  it("shows the characters and locations reports and downloads the characters CSV", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Outline and beats" }).click();
    await page.getByRole("tab", { name: "Characters" }).click();
    const table = page.locator(".report-table");
    await table.waitFor();
    const names = await table.locator("tbody strong").allTextContents();
    expect(names.length).toBeGreaterThan(0);
    if (shots) await page.screenshot({ path: `${shots}/characters-report.png` });
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export CSV" }).click()]);
    expect(download.suggestedFilename()).toMatch(/ - Characters\.csv$/);
    const rows = await pythonCsv(readFileSync((await download.path())!, "utf8"));
    expect(rows[0][0]).toBe("Character");
    expect(rows.slice(1).map((r) => r[0])).toEqual(names);
    await page.getByRole("tab", { name: "Locations" }).click();
    await page.locator(".report-table").waitFor();
    if (shots) await page.screenshot({ path: `${shots}/locations-report.png` });
    await app.context.close();
  });
});

// A recorder in place of the page's speech synthesis: fake voices, each utterance kept with its
// text, voice, language and rate, ended or failed when the test says.
function fakeSpeech() {
  type Said = { text: string; voice: string | null; lang: string; rate: number; stuck: boolean; u: { onend?: () => void; onerror?: (e: { error: string }) => void } };
  const said: Said[] = [];
  // As the desktop web view does, a line spoken from inside another line's end handler never ends.
  let ending = false;
  const voices = ["Alpha", "Beta", "Gamma"].map((name, i) => ({ name, lang: "en-US", voiceURI: `v-${name}`, localService: true, default: i === 0 }));
  class Utterance {
    text: string;
    voice: { name: string } | null = null;
    lang = "";
    rate = 1;
    onend?: () => void;
    onerror?: (e: { error: string }) => void;
    constructor(text: string) {
      this.text = text;
    }
  }
  Object.defineProperty(window, "SpeechSynthesisUtterance", { value: Utterance, configurable: true });
  Object.defineProperty(window, "speechSynthesis", {
    configurable: true,
    value: {
      getVoices: () => voices,
      speak: (u: Utterance) => said.push({ text: u.text, voice: u.voice?.name ?? null, lang: u.lang, rate: u.rate, stuck: ending, u }),
      cancel: () => said.at(-1)?.u.onerror?.({ error: "interrupted" }),
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
    },
  });
  (window as unknown as { speech: unknown }).speech = {
    said: () => said.map(({ u: _u, stuck: _stuck, ...rest }) => rest),
    end: () => {
      const last = said.at(-1);
      if (!last || last.stuck) return;
      ending = true;
      try {
        last.u.onend?.();
      } finally {
        ending = false;
      }
    },
  };
}

describe("the table read in a browser", () => {
  it("reads in order with the narrator on the first voice, waits out 'me' parts and passes a line that never ends", async () => {
    const doc: ScriptDocument = {
      id: "doc_read",
      format: "feature",
      titlePage: { title: "Read" },
      blocks: [
        { id: "h", type: "scene_heading", text: "INT. KITCHEN - NIGHT" },
        { id: "c1", type: "character", text: "LENA" },
        { id: "d1", type: "dialogue", text: "Two sugars please, love." },
        { id: "c2", type: "character", text: "MARCUS" },
        { id: "d2", type: "dialogue", text: "One." },
        { id: "c3", type: "character", text: "ANN" },
        { id: "d3", type: "dialogue", text: "None for me." },
      ],
    };
    const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.clock.install({ time: new Date("2026-03-02T10:00:00Z") });
    await page.addInitScript(fakeSpeech);
    await page.addInitScript(
      (items) => {
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
      },
      { "quillary.draft": JSON.stringify(doc), "quillary.tableread.doc_read": JSON.stringify({ cast: { MARCUS: "me" }, rate: 1 }), "quillary.tour.done": "1" },
    );
    await page.goto(site.url);
    await page.locator(".pm-paper").waitFor();
    await pauseClockSoon(page);
    const said = () => page.evaluate(() => (window as unknown as { speech: { said(): { text: string; voice: string | null }[] } }).speech.said());
    const end = () => page.evaluate(() => (window as unknown as { speech: { end(): void } }).speech.end());
    // Time moves on the page's clock; the bar's renders it asks for then run in tasks of their own.
    const runFor = async (ms: number) => (await page.clock.runFor(ms), await pageTasksRan(page));

    await runFromPalette(page, "Table Read");
    const bar = page.getByRole("region", { name: "Table read" });
    await bar.waitFor();
    expect(await bar.locator(".table-read-who").textContent()).toBe("Narrator");
    // The line being read is marked on the page.
    expect(await page.locator(".pm-paper .block-reading").allTextContents()).toEqual(["INT. KITCHEN - NIGHT"]);
    // Each line ends on its own; the next starts from a task of its own.
    await end();
    await runFor(1);
    expect(await bar.locator(".table-read-count").textContent()).toBe("2 of 4");
    await end();
    await runFor(1);
    // MARCUS is the writer's part: "Your line", and 1.2 s of waiting.
    expect(await bar.locator(".table-read-line").textContent()).toBe("Your line");
    await runFor(1_150);
    expect(await bar.locator(".table-read-count").textContent()).toBe("3 of 4");
    await runFor(100);
    expect(await bar.locator(".table-read-count").textContent()).toBe("4 of 4");
    expect(await said()).toEqual([
      { text: "Interior. Kitchen. Night", voice: "Alpha", lang: "en-US", rate: 1 },
      { text: "Two sugars please, love.", voice: "Beta", lang: "en-US", rate: 1 },
      { text: "None for me.", voice: "Gamma", lang: "en-US", rate: 1 },
    ]);
    await bar.getByRole("button", { name: "Voices" }).click();
    if (shots) await page.screenshot({ path: `${shots}/table-read.png` });
    // ANN's line never ends: the watchdog moves on after 3 × its 1.55 s + 5 s, and the read stops back on line 1.
    await runFor(9_600);
    expect(await bar.locator(".table-read-who").textContent()).toBe("ANN");
    await runFor(100);
    expect(await bar.locator(".table-read-count").textContent()).toBe("1 of 4");
    expect(await bar.getByRole("button", { name: "Play" }).count()).toBe(1);
    await bar.getByRole("button", { name: "Stop the table read" }).click();
    expect(await bar.count()).toBe(0);
    await context.close();
  });

  it("marks the row being read in a commercial's spot editor", async () => {
    const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.clock.install({ time: new Date("2026-03-02T10:00:00Z") });
    await page.addInitScript(fakeSpeech);
    await page.addInitScript((draft) => localStorage.getItem("quillary.draft") || localStorage.setItem("quillary.draft", draft), JSON.stringify(spot));
    await page.goto(site.url);
    const editor = page.getByRole("region", { name: "Spot" });
    await editor.waitFor();
    await pauseClockSoon(page);
    const reading = () => editor.locator(".spot-row.block-reading").evaluateAll((rows) => rows.map((r) => r.getAttribute("data-block")));
    const end = () => page.evaluate(() => (window as unknown as { speech: { end(): void } }).speech.end());
    expect(await reading()).toEqual([]);
    await runFromPalette(page, "Table Read From the Top");
    const bar = page.getByRole("region", { name: "Table read" });
    await bar.waitFor();
    // Each row is read as its picture, then its audio.
    const seen = [await reading()];
    for (const line of ["2 of 4", "3 of 4"]) {
      await end();
      await page.clock.runFor(1);
      await bar.locator(".table-read-count").getByText(line).waitFor();
      seen.push(await reading());
    }
    expect(seen).toEqual([["a0"], ["a0"], ["a1"]]);
    if (shots) await page.screenshot({ path: `${shots}/spot-table-read.png` });
    await bar.getByRole("button", { name: "Stop the table read" }).click();
    expect(await reading()).toEqual([]);
    await context.close();
  });
});
