// Text as a person meets it in the app: the find bar finds and replaces accents however they were
// typed and never part of a letter, and touching bold and italic stretches leave by the Fountain
// export and come back by Open as they were.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { ScriptDocument } from "../model";
import { openApp, openTopMenu, type AppPage } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile(120_000);

/** The script as stored once the page's writes, 400 ms after a change, are done. */
async function draft(app: AppPage): Promise<ScriptDocument> {
  await app.page.clock.runFor(400);
  return JSON.parse((await app.storage())["quillary.draft"]) as ScriptDocument;
}

async function openFountain(page: Page, name: string, text: string): Promise<void> {
  await page.locator('input[data-picker="open-script"]').setInputFiles({ name, mimeType: "text/plain", buffer: Buffer.from(text) });
  await page.getByText(new RegExp(`^Opened ${name.replace(".", "\\.")} `)).waitFor();
  // The scene list and the page settle, and the toast goes.
  await page.clock.runFor(8_000);
}

async function openFind(page: Page, keys: string): Promise<void> {
  await page.locator(".pm-paper").click();
  await page.keyboard.press(keys);
  await page.clock.runFor(10);
  await page.locator(".find-bar").waitFor();
}

describe("text in the app", { timeout: 120_000 }, () => {
  it.each(["linen", "dusk"])("finds and replaces accents typed apart, never part of a letter (%s)", async (theme) => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify({ theme }) });
    const { page } = app;
    // "café" once whole and once as "e" and an accent; ZOË once as "E" and a diaeresis; a family of three.
    const text = "Title: Accents\n\nINT. CAFE\u0301 - DAY\n\nZOE\u0308 orders a cafe\u0301 and a café, not a cafe.\n\nZOË\nOne for 👨\u200d👩\u200d👧 and one for 👩.\n";
    await openFountain(page, "accents.fountain", text);
    await openFind(page, "Control+Alt+f");
    const find = page.getByRole("textbox", { name: "Find", exact: true });
    const count = page.locator(".find-count");
    const counted = async (query: string) => (await find.fill(query), await page.clock.runFor(10), count.textContent());
    expect(await counted("café")).toBe("3 matches");
    expect(await counted("cafe")).toBe("1 match");
    expect(await counted("zoë")).toBe("2 matches");
    expect(await counted("👩")).toBe("1 match");
    await page.getByLabel("Whole words").check();
    expect(await counted("caf")).toBe("No matches");
    expect(await counted("cafe")).toBe("1 match");
    await page.getByLabel("Whole words").uncheck();
    await counted("café");
    await page.screenshot({ path: `/tmp/text-find-${theme}.png` });

    await page.getByRole("textbox", { name: "Replace with" }).fill("tea");
    await page.getByRole("button", { name: "Replace all" }).click();
    expect(await page.getByRole("alert").locator("span").textContent()).toBe("Replaced 3 matches.");
    await counted("👩");
    await page.getByRole("textbox", { name: "Replace with" }).fill("🧑");
    await page.getByRole("button", { name: "Replace all" }).click();
    expect(await page.getByRole("alert").locator("span").textContent()).toBe("Replaced 1 match.");
    // The accents stay as they were typed; the family keeps all three.
    expect(await page.locator(".pm-paper p.block").allTextContents()).toEqual([
      "INT. tea - DAY",
      "ZOE\u0308 orders a tea and a tea, not a cafe.",
      "ZOË",
      "One for 👨\u200d👩\u200d👧 and one for 🧑.",
    ]);
    await app.context.close();
  });

  it("keeps touching bold and italic stretches through a Fountain export and open", async () => {
    const app = await openApp(site);
    const { page } = app;
    await openFountain(page, "styles.fountain", "Title: Styles\n\nINT. HALL - DAY\n\nShe is **very**\u2060*quietly*\u2060_there_ now.\n");
    const styled = async () => (await draft(app)).blocks.find((b) => b.type === "action")!;
    const read = await styled();
    expect(read.text).toBe("She is veryquietlythere now.");
    expect(read.styles).toEqual([
      { start: 7, end: 11, bold: true },
      { start: 11, end: 18, italic: true },
      { start: 18, end: 23, underline: true },
    ]);
    expect(await page.locator('.pm-paper [data-type="action"] strong').textContent()).toBe("very");
    const menu = await openTopMenu(page, "Export");
    const [file] = await Promise.all([page.waitForEvent("download"), menu.getByRole("menuitem", { name: "Fountain", exact: true }).click()]);
    const written = readFileSync(await file.path(), "utf8");
    expect(written).toContain("She is **very**\u2060*quietly*\u2060_there_ now.");
    await openFountain(page, "again.fountain", written);
    const back = await styled();
    expect([back.text, back.styles]).toEqual([read.text, read.styles]);
    await app.context.close();
  });
});
