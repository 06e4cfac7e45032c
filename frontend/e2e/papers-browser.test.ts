// The crew's papers in a browser: every production export that cannot be made says so in the
// window's notice and downloads nothing; the papers print the day's date; cast added after a call
// sheet was drafted are called on it; a deal's person and part keep a line each.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import type { Budget } from "../production/budget";
import { emptyProduction, type Production, type Schedule } from "../production/production";
import { openApp, type AppPage, openPlace } from "./appPage";
import { appSiteForFile, scratchFolderForFile } from "./siteFixture";

const site = appSiteForFile(180_000);
const out = scratchFolderForFile("papers-");

const doc = parseFountain("Title: Paper Test\n\nINT. HALL - DAY\n\nMARA waits.\n\nMARA\nLate again.\n\nINT. ROAD - CONTINUOUS\n\nJO\nDrive.\n", "feature");
const [hall, road] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const board: Schedule = {
  id: "sched_1",
  name: "Shooting schedule",
  days: [{ id: "d1", label: "Day 1" }, { id: "d2", label: "Day 2" }],
  strips: [
    { kind: "scene", sceneId: hall },
    { kind: "scene", sceneId: road },
    { kind: "day_break", dayId: "d1" },
    { kind: "day_break", dayId: "d2" },
  ],
};
const production: Production = {
  ...emptyProduction(),
  schedules: [board],
  contacts: [{ id: "person_1", name: "Jo Park", role: "Actor", character: "JO" }],
  // Drafted before anyone played Mara.
  callSheets: [{ id: "cs_d1", dayId: "d1", generalCall: "7:00 AM", locationIds: [], sceneIds: [hall, road], people: [{ contactId: "person_1", callTime: "8:00 AM", status: "pending" }] }],
  credits: [{ id: "cs_1", heading: "Cast", entries: [{ role: "Jo", names: ["Jo Park"] }] }],
  musicCues: [{ id: "mc_1", number: "1M1", title: "Night Drive", timeIn: "01:00:10:00", timeOut: "01:01:40:12", use: "BI" }],
};
const budget: Budget = { currency: "USD", contingencyPct: 10, chart: 2, lines: [], deals: [{ contactId: "person_1", rate: 10000, unit: "day" }] };
const seed = {
  "quillary.draft": JSON.stringify(doc),
  "quillary.production": JSON.stringify(production),
  "quillary.budget": JSON.stringify(budget),
};
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;

const go = (page: Page, place: string) => openPlace(page, place);
const tab = (page: Page, name: string) => page.getByRole("tab", { name, exact: true }).click();

/** Where each export is, and the sentence its screen says when the PDF cannot be made. */
const exports: [string, string, string | null, string][] = [
  ["call sheet", "Call sheets", null, "Could not make the call sheet PDF."],
  ["sides", "Call sheets", null, "Could not make the sides."],
  ["production report", "On set: takes and reports", null, "Could not make the report PDF."],
  ["credits", "Edit, sound and delivery", "Credits", "Could not make the credits PDF."],
  ["music cue sheet", "Edit, sound and delivery", "Music cues", "Could not make the cue sheet PDF."],
  ["deal memo", "Budget", "Deals", "Could not make the deal memo."],
  ["breakdown sheet", "Breakdown", null, "Could not make the breakdown PDF."],
];
const buttons: Record<string, string> = {
  "call sheet": "Export PDF",
  sides: "Sides PDF",
  "production report": "Report PDF",
  credits: "PDF",
  "music cue sheet": "Cue sheet (PDF)",
  "deal memo": "Deal memo",
  "breakdown sheet": "This sheet as PDF",
};

/** Screenshots of the page in the light and the dark theme, each once its colours have settled. */
async function inBothThemes(page: Page, name: string): Promise<void> {
  for (const scheme of ["light", "dark"] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.waitForFunction(() => document.getAnimations().length === 0);
    await page.screenshot({ path: `/tmp/papers-${name}-${scheme}.png`, fullPage: true });
  }
}

async function download(page: Page, button: string): Promise<string> {
  const [file] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: button, exact: true }).click()]);
  const path = join(out, file.suggestedFilename());
  await file.saveAs(path);
  return execFileSync("pdftotext", [path, "-"], { encoding: "utf8" });
}

describe("the crew's papers", { timeout: 180_000 }, () => {
  it("say in the window's notice when a PDF cannot be made, download nothing and change nothing", async () => {
    const app = await openApp(site, seed, { init: () => void (window.__framewickFailPdf = true) });
    const { page } = app;
    let downloads = 0;
    page.on("download", () => void downloads++);
    const before = JSON.stringify(await stored(app));
    const notice = page.locator(".notice");
    for (const [paper, place, inTab, sentence] of exports) {
      await go(page, place);
      if (inTab) await tab(page, inTab);
      await page.getByRole("button", { name: buttons[paper], exact: true }).click();
      await expect.poll(() => notice.textContent(), { message: paper }).toContain(sentence);
      if (paper === "deal memo") await inBothThemes(page, "notice");
      await notice.getByRole("button", { name: "Dismiss" }).click();
      // Dismissed, it is gone: no line of the screen keeps saying it.
      expect(await page.getByText(sentence).count(), paper).toBe(0);
    }
    expect(downloads).toBe(0);
    expect(JSON.stringify(await stored(app))).toBe(before);
    await app.context.close();
  });

  it("print the shoot date given on the stripboard on the call sheet, the production report and the deal memo", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await go(page, "Stripboard");
    await page.getByLabel("Date for Day 1").fill("2026-03-10");
    await go(page, "Call sheets");
    expect(await download(page, "Export PDF")).toContain("Call sheet · Day 1 of 2 · 2026-03-10");
    await go(page, "On set: takes and reports");
    await page.getByRole("button", { name: /^Day 1/ }).click();
    expect(await download(page, "Report PDF")).toContain("Daily production report · Day 1 of 2 · 2026-03-10");
    await go(page, "Budget");
    await tab(page, "Deals");
    expect(await download(page, "Deal memo")).toMatch(/Shoot dates\s+1 day: 2026-03-10/);
    await app.context.close();
  });

  it("leave an undated day's date field empty to the eye, and show a day's date once given", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await go(page, "Stripboard");
    // The field as drawn, and as drawn with its date or time parts hidden by force.
    const drawn = async (label: string) => {
      const field = page.getByLabel(label);
      const shown = await field.screenshot();
      await field.evaluate((el) => el.classList.add("parts-hidden"));
      const hidden = await field.screenshot();
      await field.evaluate((el) => el.classList.remove("parts-hidden"));
      return { shown, hidden };
    };
    await page.addStyleTag({ content: ".parts-hidden::-webkit-datetime-edit-fields-wrapper { visibility: hidden !important; }" });
    const undated = await drawn("Date for Day 2");
    expect(undated.shown.equals(undated.hidden)).toBe(true);
    await page.getByLabel("Date for Day 1").fill("2026-03-10");
    await page.getByLabel("Date for Day 1").blur();
    const dated = await drawn("Date for Day 1");
    expect(dated.shown.equals(dated.hidden)).toBe(false);
    await inBothThemes(page, "stripboard");
    await app.context.close();
  });

  it("call cast added after the sheet was drafted, an hour after the general call", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await go(page, "Cast and crew");
    await page.getByRole("button", { name: "Add a person" }).click();
    const row = page.locator("tbody tr").last();
    await row.getByLabel("Name").fill("Mara Vell");
    await row.getByLabel("Character").fill("mara");
    await go(page, "Call sheets");
    const called = page.locator(".sheet-called tbody tr");
    await expect.poll(() => called.allTextContents()).toEqual([expect.stringContaining("Jo Park"), expect.stringContaining("Mara Vell")]);
    expect(await page.getByLabel("Call time for Mara Vell").inputValue()).toBe("8:00 AM");
    await inBothThemes(page, "called");
    const sheet = (await stored(app)).callSheets[0];
    expect(sheet.people.map((p) => [p.callTime, p.status])).toEqual([["8:00 AM", "pending"], ["8:00 AM", "pending"]]);
    await app.context.close();
  });

  it("call cast for the part they end up with, not for a part on the way to it as they type", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await go(page, "Cast and crew");
    const add = async (name: string, part: string) => {
      await page.getByRole("button", { name: "Add a person" }).click();
      const row = page.locator("tbody tr").last();
      await row.getByLabel("Name").fill(name);
      // Key by key: "MARA" is a part of the day on the way to "MARAT", which speaks nowhere.
      await row.getByLabel("Character").pressSequentially(part);
      await row.getByLabel("Name").focus();
    };
    await add("Marat Oz", "marat");
    await add("Mara Vell", "mara");
    await go(page, "Call sheets");
    const called = page.locator(".sheet-called tbody tr");
    await expect.poll(() => called.allTextContents()).toEqual([expect.stringContaining("Jo Park"), expect.stringContaining("Mara Vell")]);
    expect((await stored(app)).callSheets[0].people.map((p) => p.contactId)).toHaveLength(2);
    await app.context.close();
  });

  it("show a deal's person and part each on a line of its own", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await go(page, "Budget");
    await tab(page, "Deals");
    const cell = page.locator(".budget-table tbody td").first();
    const name = await cell.locator(".deal-person").boundingBox();
    const part = await cell.locator(".deal-part").boundingBox();
    expect([await cell.locator(".deal-person").textContent(), await cell.locator(".deal-part").textContent()]).toEqual(["Jo Park", "JO"]);
    expect(part!.y).toBeGreaterThanOrEqual(name!.y + name!.height);
    await inBothThemes(page, "deals");
    await app.context.close();
  });
});
