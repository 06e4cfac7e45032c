// The note being written in a plain browser: its words stay when the composer is shown anew (the
// details panel's tabs, another place, the notes' own column), and a Cancel after such a move can
// still bring them back.
import { describe, expect, it } from "vitest";
import { beginNote, openApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const shots = process.env.FRAMEWICK_SHOTS;

describe("the note being written", { timeout: 120_000 }, () => {
  it.each(["linen", "dusk"])("keeps its words when the composer moves, and a Cancel after the move can bring them back (%s)", async (theme) => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify({ theme }) });
    const { page } = app;
    const { composer } = await beginNote(page);
    await page.keyboard.type("Keep these words");
    const details = page.getByRole("complementary", { name: "Details" });

    // The details panel's Scene tab and back to its Notes.
    await details.getByRole("tab", { name: "Scene" }).click();
    await details.getByRole("tab", { name: /^Notes/ }).click();
    expect(await composer.inputValue()).toBe("Keep these words");

    // The pages: no details panel, so the notes take their own column.
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Pages" }).click();
    const beside = page.locator(".notes-beside").getByPlaceholder("Note as Your Name");
    await beside.waitFor();
    expect(await beside.inputValue()).toBe("Keep these words");
    await page.keyboard.type(" too");
    if (shots) await page.screenshot({ path: `${shots}/note-moved-${theme}.png` });

    // Back in the script, in the details panel again, then cancelled: the toast brings the words back.
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Script" }).click();
    await details.getByRole("tab", { name: /^Notes/ }).click();
    expect(await composer.inputValue()).toBe("Keep these words too");
    await page.locator(".notes-panel").getByRole("button", { name: "Cancel" }).click();
    const toast = page.getByRole("status").filter({ hasText: "Note not saved." });
    await toast.waitFor();
    expect(await composer.count()).toBe(0);
    await toast.getByRole("button", { name: "Undo" }).click();
    await composer.waitFor();
    expect(await composer.inputValue()).toBe("Keep these words too");
    // Saved, the note reads them, and a new note starts empty.
    await page.locator(".notes-panel").getByRole("button", { name: "Save" }).click();
    await page.locator(".notes-panel .note-text", { hasText: "Keep these words too" }).waitFor();
    expect(await (await beginNote(page)).composer.inputValue()).toBe("");
    await app.context.close();
  });
});
