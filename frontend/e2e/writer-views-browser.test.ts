// The script views in a plain browser: the spot editor of a commercial, the dialogue pass, the
// page view, and the outline's reports with their CSV download.
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ScriptDocument } from "../model";
import { pythonCsv } from "../production/csvGolden";
import { openApp, startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 60_000);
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

describe("the script views in a browser", { timeout: 40_000 }, () => {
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
    await page.getByRole("navigation", { name: "Places" }).getByRole("button", { name: "Dialogue" }).click();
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

  it("draws the laid-out pages", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.getByRole("navigation", { name: "Places" }).getByRole("button", { name: "Pages" }).click();
    const first = page.getByRole("region", { name: "Page 1" });
    await first.waitFor();
    expect(await first.locator(".page-line").count()).toBeGreaterThan(10);
    if (shots) await page.screenshot({ path: `${shots}/pages.png` });
    await app.context.close();
  });

  it("shows the characters and locations reports and downloads the characters CSV", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.getByRole("navigation", { name: "Places" }).getByRole("button", { name: "Outline and beats" }).click();
    await page.getByRole("tab", { name: "Characters" }).click();
    const table = page.locator(".report-table");
    await table.waitFor();
    const names = await table.locator("tbody strong").allTextContents();
    expect(names.length).toBeGreaterThan(0);
    if (shots) await page.screenshot({ path: `${shots}/characters-report.png` });
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export CSV" }).click()]);
    expect(download.suggestedFilename()).toMatch(/ - Characters\.csv$/);
    const rows = pythonCsv(readFileSync((await download.path())!, "utf8"));
    expect(rows[0][0]).toBe("Character");
    expect(rows.slice(1).map((r) => r[0])).toEqual(names);
    await page.getByRole("tab", { name: "Locations" }).click();
    await page.locator(".report-table").waitFor();
    if (shots) await page.screenshot({ path: `${shots}/locations-report.png` });
    await app.context.close();
  });
});
