// The top bar's File, Revisions and Export menus and the status bar, in a browser and inside the
// app (a bridge of the test's own): their entries, texts and hints, what they run, the caret's
// page, the one open panel and a toast that waits to be used.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument, scriptFormats, scriptTemplates } from "../model";
import { animationsEnded, openApp, openInStandInApp, pauseClockSoon } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const shots = process.env.FRAMEWICK_SHOTS;

/** The app inside a bridge; `answers` gives what some commands answer. */
async function openInApp(answers: Record<string, unknown> = {}): Promise<Page> {
  const page = await openInStandInApp(site, { answers, time: new Date("2026-03-02T10:00:00Z") });
  await pauseClockSoon(page);
  return page;
}

const topButtons = (page: Page) => page.locator(".topbar .top-menu > button").allTextContents();
/** Opens a top menu and answers its whole panel: the lines, the menu's list and the controls. */
const openMenu = async (page: Page, label: string) => {
  await page.locator(`.topbar button[data-menu="${label}"]`).click();
  await page.getByRole("menu", { name: label }).waitFor();
  return page.locator(".topbar .top-menu > .menu");
};
const texts = (menu: ReturnType<Page["locator"]>) => menu.locator(".menu-status, .menu-note").allTextContents();

describe("the top bar's menus", { timeout: 180_000 }, () => {
  it("are File, Revisions and Export in a browser, with the File menu's starting points, format, pickers and dialogs", async () => {
    const { page, context } = await openApp(site);
    expect(await topButtons(page)).toEqual(["File", "Revisions", "Export"]);
    const file = await openMenu(page, "File");
    const group = (name: string) => file.getByRole("group", { name });
    expect(await group("New").getByRole("menuitem").allTextContents()).toEqual(Object.values(scriptFormats).map((f) => f.name));
    expect(await group("From a template").getByRole("menuitem").allTextContents()).toEqual(scriptTemplates.map((t) => t.name));
    expect(await group("From a template").getByRole("menuitem").first().getAttribute("title")).toBe(scriptTemplates[0].hint);
    expect(await group("Format").locator(".menu-note").textContent()).toBe("Change the format");
    expect(await group("Format").getByRole("menuitemcheckbox", { name: scriptFormats.feature.name }).getAttribute("aria-checked")).toBe("true");
    expect(await file.getByRole("menuitem", { name: "Save a copy of the project" }).getAttribute("title")).toBe("Everything in this project as one .quillary file");
    for (const name of ["The sample script", "Open or import…", "Compare with another draft…", "Title page…", "Backups…", "People and devices…"]) {
      expect(await file.getByRole("menuitem", { name, exact: true }).count(), name).toBe(1);
    }
    // No earlier versions in a browser.
    expect(await group("Earlier versions").count()).toBe(0);
    if (shots) await page.screenshot({ path: `${shots}/topbar-file-linen.png` });

    // The pickers: "Compare with another draft…" clicks the compare picker.
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), file.getByRole("menuitem", { name: "Compare with another draft…" }).click()]);
    expect(await chooser.element().getAttribute("id")).toBe("compare-script");
    expect(await page.getByRole("menu", { name: "File" }).count()).toBe(0);

    // A template shows the script, the welcome project the stripboard; a format of the family is set.
    await page.locator(".sidebar").getByRole("button", { name: "Budget" }).click();
    await (await openMenu(page, "File")).getByRole("menuitem", { name: "TV hour", exact: true }).click();
    await page.getByText("Started from the TV hour template. Undo puts back what you had.").waitFor();
    expect(await page.locator(".sidebar [aria-current=page]").textContent()).toBe("Script");
    await (await openMenu(page, "File")).getByRole("menuitem", { name: scriptFormats.commercial.name }).click();
    await page.getByText(`Started a new ${scriptFormats.commercial.name}.`).waitFor();
    const av = await openMenu(page, "File");
    expect(await av.getByRole("group", { name: "Format" }).locator(".menu-note").textContent()).toBe("Two-column AV scripts start from New > Commercial");
    expect(await av.getByRole("group", { name: "Format" }).getByRole("menuitemcheckbox").allTextContents()).toEqual([scriptFormats.commercial.name]);
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+k");
    await page.getByRole("dialog", { name: "Jump to anything" }).getByRole("textbox").fill("The Welcome Project");
    await page.getByRole("option").filter({ hasText: "The Welcome Project" }).first().click();
    await expect.poll(() => page.locator(".sidebar [aria-current=page]").textContent()).toBe("Stripboard");
    await context.close();
  });

  it("tells the lock and the revision in the Revisions menu, signs off the script draft, and exports from the Export menu", async () => {
    const { page, context } = await openApp(site);
    let rev = await openMenu(page, "Revisions");
    expect(await texts(rev)).toEqual(["Pages are not locked. Lock when the shooting script goes out.", "No revision open."]);
    expect(await rev.getByRole("menuitem", { name: "Clear revision marks" }).isDisabled()).toBe(true);
    await rev.getByRole("menuitem", { name: "Lock pages and scene numbers" }).click();
    expect(await topButtons(page)).toEqual(["File", "Locked", "Export"]);
    rev = await openMenu(page, "Revisions");
    expect((await texts(rev))[0]).toBe("Pages locked 2026-03-02");
    await rev.getByRole("menuitem", { name: "Start Blue revision" }).click();
    expect(await topButtons(page)).toEqual(["File", "Blue rev", "Export"]);
    rev = await openMenu(page, "Revisions");
    expect((await texts(rev))[1]).toMatch(/^Writing Blue revisions \(.+\)\. Changes are marked automatically\.$/);
    expect(await rev.getByRole("menuitem", { name: "Start Pink revision" }).locator(".rev-swatch").count()).toBe(1);
    expect(await rev.getByRole("menuitem", { name: "Unlock pages" }).count()).toBe(1);

    // The script draft's sign-off: signed, then marked as changed when the script changes.
    await rev.getByRole("button", { name: "Sign off" }).click();
    expect(await page.getByRole("menu", { name: "Revisions" }).count()).toBe(0);
    rev = await openMenu(page, "Revisions");
    expect(await rev.locator(".sign-off-state").textContent()).toMatch(/^Approved by \S/);
    expect(await rev.getByRole("button", { name: "Sign off" }).count()).toBe(0);
    if (shots) await page.screenshot({ path: `${shots}/topbar-revisions-linen.png` });
    await page.keyboard.press("Escape");
    await page.locator(".pm-paper [data-type=action]").first().click();
    await page.keyboard.type(" More.");
    // the screens hear of the editor's typing once it pauses
    await page.clock.runFor(300);
    rev = await openMenu(page, "Revisions");
    await expect.poll(() => rev.locator(".sign-off-state").textContent()).toMatch(/ · changed since$/);
    expect(await rev.getByRole("menuitem", { name: "Clear revision marks" }).isDisabled()).toBe(false);
    await page.keyboard.press("Escape");

    // Export: the share link, the PDFs with the watermark, Final Draft and Fountain with their hints.
    const exp = await openMenu(page, "Export");
    expect(await exp.getByRole("menuitem").allTextContents()).toEqual(["Share a read-only link…", "PDF", "PDF, Blue pages only", "Final Draft (.fdx)", "Fountain"]);
    expect(await exp.getByRole("menuitem", { name: "Final Draft (.fdx)" }).getAttribute("title")).toBe("Final Draft, with scene numbers and revision marks");
    expect(await exp.getByRole("menuitem", { name: "PDF, Blue pages only" }).isDisabled()).toBe(false);
    expect(await exp.getByPlaceholder("e.g. COPY FOR J. SMITH").count()).toBe(1);
    if (shots) await page.screenshot({ path: `${shots}/topbar-export-linen.png` });
    const [download] = await Promise.all([page.waitForEvent("download"), exp.getByRole("menuitem", { name: "Fountain" }).click()]);
    expect(download.suggestedFilename()).toMatch(/\.fountain$/);
    await context.close();
  });

  it("inside the app keeps the same three menus and lists the 12 newest versions, or says none are kept yet", async () => {
    const empty = await openInApp();
    expect(await topButtons(empty)).toEqual(["File", "Revisions", "Export"]);
    const none = await openMenu(empty, "File");
    expect(await none.getByRole("group", { name: "Earlier versions" }).locator(".menu-note").textContent()).toBe(
      "None yet. A version is kept every ten minutes while you write.",
    );
    await empty.context().close();

    const versions = Array.from({ length: 14 }, (_, i) => `The Long Night.${String(Date.UTC(2026, 2, 1, 9, i)).padStart(15, "0")}.quillary`);
    const page = await openInApp({ list_backups: versions });
    const file = await openMenu(page, "File");
    await expect.poll(() => file.getByRole("group", { name: "Earlier versions" }).getByRole("menuitem").count()).toBe(12);
    await page.context().close();
  });
});

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** The accessibility rules `scope` breaks, contrast among them. */
async function axeViolations(page: Page, scope: string): Promise<string[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async (sel) => {
    type Result = { id: string; nodes: { target: unknown[] }[] };
    const axe = (window as unknown as { axe: { run(ctx: unknown): Promise<{ violations: Result[] }> } }).axe;
    const r = await axe.run({ include: [sel] });
    return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.map(String).join(" ") + " " + ((n as { failureSummary?: string }).failureSummary ?? "")).join(", ")}`);
  }, scope);
}

describe("the top bar with a long scene name", { timeout: 180_000 }, () => {
  const heading = "INT. THE OLD LIGHTHOUSE KEEPER'S COTTAGE ON THE FAR SIDE OF THE ISLAND WHERE NOBODY GOES ANY MORE SINCE THE STORM TOOK THE PIER AND THE LAST FERRY STOPPED RUNNING - NIGHT";
  it.each([
    [1024, 640, "linen"],
    [1440, 900, "dusk"],
  ])("keeps one row at %i × %i (%s): the scene's name gives way to the menus and buttons", async (width, height, theme) => {
    const { page, context } = await openApp(site, { "quillary.prefs": JSON.stringify({ theme }) });
    await page.setViewportSize({ width, height });
    await page.setInputFiles('input[data-picker="open-script"]', { name: "cottage.fountain", mimeType: "text/plain", buffer: Buffer.from(`${heading}\n\nThe wind.\n`) });
    await page.locator('.pm-paper [data-type="action"]', { hasText: "The wind." }).click();
    const crumb = page.locator(".topbar .crumb-here");
    // The scenes come from the settled copy of the script, on the page's stopped clock.
    await expect.poll(async () => (await page.clock.runFor(500), await crumb.textContent())).toBe(`Script · ${heading.slice("INT. ".length, heading.lastIndexOf(" - "))}`);
    const row = await page.locator(".topbar").evaluate((bar) => {
      const box = (el: Element) => el.getBoundingClientRect();
      const parts = [...bar.querySelectorAll(".top-menu > button, .notes-btn, .focus-btn")].map((el) => ({ name: el.textContent, middle: Math.round((box(el).top + box(el).bottom) / 2), right: box(el).right }));
      const here = bar.querySelector(".crumb-here")!;
      return { height: Math.round(box(bar).height), parts, cut: here.scrollWidth > here.clientWidth, crumbEnd: box(here).right, barEnd: box(bar).right };
    });
    if (shots) await page.screenshot({ path: `${shots}/topbar-long-scene-${width}-${theme}.png` });
    expect(row.parts.map((p) => p.name)).toEqual(["File", "Revisions", "Export", "Notes", "Focus"]);
    expect(row.height).toBe(52);
    expect(new Set(row.parts.map((p) => p.middle)).size).toBe(1);
    expect(row.cut).toBe(true);
    expect(row.crumbEnd).toBeLessThanOrEqual(Math.min(...row.parts.map((p) => p.right)));
    expect(Math.max(...row.parts.map((p) => p.right))).toBeLessThanOrEqual(row.barEnd);
    await context.close();
  });
});

describe("the top bar's menus and the status bar in the themes", { timeout: 180_000 }, () => {
  it.each(["linen", "night"])("meet the accessibility rules, contrast included, in %s", async (theme) => {
    const { page, context } = await openApp(site, { "quillary.prefs": JSON.stringify({ theme }) }, { bypassCSP: true });
    await page.clock.resume();
    // A revision open and the pages locked: every line of the Revisions menu shows.
    await (await openMenu(page, "Revisions")).getByRole("menuitem", { name: "Lock pages and scene numbers" }).click();
    await (await openMenu(page, "Revisions")).getByRole("menuitem", { name: "Start Blue revision" }).click();
    for (const label of ["File", "Revisions", "Export"]) {
      await openMenu(page, label);
      await animationsEnded(page);
      if (shots) await page.screenshot({ path: `${shots}/topbar-${label.toLowerCase()}-${theme}.png` });
      expect(await axeViolations(page, ".topbar .top-menu > .menu"), label).toEqual([]);
      await page.keyboard.press("Escape");
    }
    expect(await axeViolations(page, ".statusbar")).toEqual([]);
    if (shots) await page.locator(".statusbar").screenshot({ path: `${shots}/statusbar-${theme}.png` });
    await context.close();
  });
});

describe("the status bar", { timeout: 180_000 }, () => {
  it("shows the caret's page and the save dot, keeps one panel open at a time, and a second press closes it", async () => {
    const doc = makeDocument("feature", [
      makeBlock("scene_heading", "INT. HALL - NIGHT"),
      ...Array.from({ length: 120 }, (_, i) => makeBlock("action", `Line ${i + 1} of the long walk down the hall, one step at a time.`)),
    ]);
    const { page, context } = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
    const count = page.locator(".statusbar .status-count");
    await expect.poll(() => count.textContent()).toMatch(/^[\d,]+ words · page 1 of \d+$/);
    const pages = Number(/of (\d+)$/.exec((await count.textContent())!)![1]);
    expect(pages).toBeGreaterThan(2);
    await page.locator(".pm-paper [data-type=action]").last().click();
    await expect.poll(() => count.textContent()).toMatch(new RegExp(` · page ${pages} of ${pages}$`));
    await page.locator(".pm-paper [data-type=action]").first().click();
    await expect.poll(() => count.textContent()).toMatch(new RegExp(` · page 1 of ${pages}$`));
    expect(await page.locator(".statusbar .save-status .save-dot").count()).toBe(1);
    // On a place without pages the count is the number of pages again.
    await page.locator(".sidebar").getByRole("button", { name: "Outline and beats" }).click();
    await expect.poll(() => count.textContent()).toMatch(/ · \d+ pages$/);
    await page.locator(".sidebar").getByRole("button", { name: "Script" }).click();

    const dialogs = () =>
      page.getByRole("dialog").evaluateAll((all) => all.map((d) => document.getElementById(d.getAttribute("aria-labelledby") ?? "")?.textContent ?? null));
    await page.locator(".statusbar .status-later").click();
    expect(await dialogs()).toEqual(["Later"]);
    await page.locator(".statusbar .status-today").click();
    expect(await dialogs()).toEqual(["Today"]);
    await page.locator(".statusbar .view-btn").click();
    expect(await dialogs()).toEqual(["View"]);
    if (shots) await page.screenshot({ path: `${shots}/statusbar-view-linen.png` });
    await page.locator(".statusbar .view-btn").click();
    expect(await dialogs()).toEqual([]);
    await page.locator(".statusbar .status-later").click();
    await page.locator(".statusbar .status-later").click();
    expect(await dialogs()).toEqual([]);
    await context.close();
  });

  it("keeps a toast with an action until it is used or replaced; one without goes after 7 seconds", async () => {
    const page = await openInApp({ "plugin:updater|check": { version: "0.3.0" } });
    const choose = (id: string) => page.evaluate((i) => (window as unknown as { __chooseMenu(id: string): void }).__chooseMenu(i), id);
    await page.locator(".app").waitFor();
    await expect.poll(() => page.evaluate(() => typeof (window as unknown as { __chooseMenu?: unknown }).__chooseMenu)).toBe("function");
    await choose("Help/Check for Updates…");
    const toast = page.locator(".toast");
    await toast.getByRole("button", { name: "Restart now" }).waitFor();
    await page.clock.runFor(20_000);
    expect(await toast.getByRole("button", { name: "Restart now" }).count()).toBe(1);
    // Replaced by a toast without an action, which goes by itself.
    await page.locator(".pm-paper [data-type=action]").nth(1).click();
    const omitEnabled = () =>
      page.evaluate(() => {
        type Entry = { label?: string; enabled?: boolean; items?: Entry[] };
        const bar = ((window as unknown as { __bars: Entry[][] }).__bars.at(-1) ?? []) as Entry[];
        const scene = bar.find((m) => m.label === "Script")?.items?.find((e) => e.label === "Scene Numbers");
        return scene?.items?.find((e) => e.label === "Omit Current Scene")?.enabled !== false;
      });
    await expect.poll(omitEnabled).toBe(true);
    await choose("Script/Scene Numbers/Omit Current Scene");
    await toast.getByText(/^Scene omitted/).waitFor();
    expect(await toast.getByRole("button", { name: "Restart now" }).count()).toBe(0);
    await page.clock.runFor(7_100);
    expect(await toast.count()).toBe(0);
    await page.context().close();
  });
});
