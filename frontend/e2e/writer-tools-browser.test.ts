// The writer's tools in a plain browser: rename, margin notes, the outline and beat board, a new
// draft brought in over the production's planning, and the draft comparison.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { parseFountain } from "../formats/fountain";
import { wordPackage, wordParagraph } from "../formats/wordFixtures";
import { emptyProduction } from "../production/production";
import { beginNote, openApp, startAppSite, storedOnHiding, type AppSite, openTopMenu, runFromPalette } from "./appPage";

const repo = join(import.meta.dirname, "../..");
let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const shots = process.env.FRAMEWICK_SHOTS;
const cues = (page: import("playwright-core").Page) => page.locator('.pm-paper [data-type="character"]').allTextContents();


describe("the writer's tools in a browser", { timeout: 120_000 }, () => {
  it.each([
    ["focus mode", { focus: true }, ".focus-bar"],
    ["the checks panel", { showChecks: true }, "aside.format-check"],
  ])("starting a note leaves %s for the script and its notes", async (_name, prefs, shown) => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify(prefs) });
    const { page } = app;
    await page.locator(shown).waitFor();
    await beginNote(page);
    await expect.poll(() => page.locator(shown).count()).toBe(0);
    expect(await page.locator(".topbar").isVisible()).toBe(true);
    expect(JSON.parse((await app.storage())["quillary.prefs"]) as Record<string, unknown>).toMatchObject({ showChecks: false, focus: false });
    await app.context.close();
  });

  it("renames a character from the palette, and one Ctrl+Z takes it back", async () => {
    const app = await openApp(site);
    const { page } = app;
    await runFromPalette(page, "Rename Character");
    const dialog = page.getByRole("dialog", { name: "Rename a character" });
    // The new name has focus, not the first field.
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.placeholder)).toBe("e.g. THEO");
    expect(await dialog.getByLabel("Character").locator("option").allTextContents()).toEqual(["LENA", "MARCUS", "MARKUS"]);
    await dialog.getByLabel("Character").selectOption("LENA");
    const rename = dialog.getByRole("button", { name: "Rename" });
    await dialog.getByPlaceholder("e.g. THEO").fill("lena");
    expect(await rename.isDisabled()).toBe(true);
    await dialog.getByPlaceholder("e.g. THEO").fill("Theo");
    if (shots) await page.screenshot({ path: `${shots}/rename.png` });
    await rename.click();
    await page.getByText("Renamed LENA to THEO in 3 places.").waitFor();
    // Renaming closes the dialog and gives focus back to where the writer was: the palette that
    // opened it is gone, so the page.
    expect(await page.evaluate(() => document.activeElement?.closest(".ProseMirror") !== null)).toBe(true);
    expect(await cues(page)).toEqual(["MARCUS", "THEO", "MARKUS", "THEO (os)"]);
    expect(await page.locator('.pm-paper [data-type="action"]', { hasText: "THEO (30s)" }).count()).toBe(1);
    await page.keyboard.press("Control+z");
    expect(await cues(page)).toEqual(["MARCUS", "LENA", "MARKUS", "LENA (os)"]);
    await app.context.close();
  });

  it("begins a note in the inspector's Notes tab where the inspector holds the notes", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.getByRole("tab", { name: "Scene" }).waitFor();
    // the page takes its new width with the inspector beside it: begin once the line stands still
    const line = page.locator('.pm-paper [data-type="action"]', { hasText: "A single bulb" });
    await expect.poll(async () => {
      const was = await line.boundingBox();
      await page.waitForTimeout(150);
      return JSON.stringify(await line.boundingBox()) === JSON.stringify(was);
    }, { timeout: 60_000 }).toBe(true);
    const { composer } = await beginNote(page);
    expect(await page.getByRole("tab", { name: "Notes" }).getAttribute("aria-selected")).toBe("true");
    expect(await composer.evaluate((el) => el === document.activeElement)).toBe(true);
    await app.context.close();
  });

  it.each([
    [1024, 640, "beside the page"],
    [1440, 900, "in the details panel"],
  ])("at %i × %i opens the note composer whole in view %s, keeps it still while typing, and a Cancel loses nothing", async (width, height, where) => {
    const app = await openApp(site);
    const { page } = app;
    await page.setViewportSize({ width, height });
    const line = page.locator('.pm-paper [data-type="action"]', { hasText: "A single bulb" });
    await expect.poll(async () => {
      const was = await line.boundingBox();
      await page.waitForTimeout(150);
      return JSON.stringify(await line.boundingBox()) === JSON.stringify(was);
    }).toBe(true);
    const { composer } = await beginNote(page);
    const card = page.locator(".note-card.draft");
    const boxes = () =>
      page.evaluate(() => {
        const box = (el: Element | null) => {
          const r = el!.getBoundingClientRect();
          return [r.left, r.top, r.right, r.bottom].map(Math.round);
        };
        const [save, cancel] = document.querySelectorAll(".note-card.draft .note-buttons button");
        const ws = document.querySelector(".workspace")!;
        return { field: box(document.querySelector(".note-card.draft textarea")), save: box(save), cancel: box(cancel), paper: box(document.querySelector(".paper")), bar: box(document.querySelector(".element-bar")), workspace: box(ws), across: ws.scrollLeft };
      });
    const opened = await boxes();
    for (const [left, top, right, bottom] of [opened.field, opened.save, opened.cancel]) {
      expect([left >= 0, top >= 0, right <= width, bottom <= height]).toEqual([true, true, true, true]);
    }
    // The page and its bar start inside the work area.
    expect([opened.paper[0] >= opened.workspace[0], opened.bar[0] >= opened.workspace[0], opened.across]).toEqual([true, true, 0]);
    const words = "Who is awake at this hour, and why does the bulb burn over the door when the camp is meant to be empty?";
    await composer.pressSequentially(words);
    expect(await boxes()).toEqual(opened);
    expect(await card.evaluate((el) => (el.closest(".details") ? "in the details panel" : el.closest(".notes-beside") ? "beside the page" : "elsewhere"))).toBe(where);
    // A click that lands on Cancel throws nothing away: the toast brings the words back.
    await card.getByRole("button", { name: "Cancel" }).click();
    expect(await page.locator(".note-card.draft").count()).toBe(0);
    const toast = page.locator(".toast", { hasText: "Note not saved." });
    await toast.getByRole("button", { name: "Undo" }).click();
    expect(await composer.inputValue()).toBe(words);
    expect(await composer.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.press("Control+Enter");
    expect(await page.locator(".note-card", { hasText: words }).locator(".note-quote").textContent()).toBe("Somebody is awake.");
    if (shots) await page.screenshot({ path: `${shots}/note-composer-${width}.png` });
    await app.context.close();
  });

  it("keeps a note on its words while typing before it; deleting it says so, and Ctrl+Z brings it back", async () => {
    const app = await openApp(site);
    const { page } = app;
    const { line, composer } = await beginNote(page);
    await composer.fill("Who, exactly?");
    await page.keyboard.press("Control+Enter");
    const card = page.locator(".note-card", { hasText: "Who, exactly?" });
    await card.waitFor();
    expect(await card.locator(".note-quote").textContent()).toBe("Somebody is awake.");
    expect(await page.getByRole("button", { name: "Notes (1)" }).count()).toBe(1);
    if (shots) await page.screenshot({ path: `${shots}/notes.png` });

    await line.click();
    await page.keyboard.press("Home");
    await page.keyboard.type("Late. ");
    // the page keeps the note on its words while the typing goes on, before the project hears of it
    expect(await page.locator(".pm-paper .note-mark").allTextContents()).toEqual(["Somebody is awake."]);
    await page.clock.runFor(1_200);
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("quillary.draft") ?? "{}").comments);
    await page.clock.runFor(400);
    const [note] = await stored();
    expect(note).toMatchObject({ quote: "Somebody is awake.", start: 46, end: 64 });

    await card.click();
    await card.getByRole("button", { name: "Delete" }).first().click();
    await page.getByText("Note deleted. Ctrl+Z brings it back.").waitFor();
    expect(await page.locator(".note-card").count()).toBe(0);
    await page.locator(".pm-paper").click();
    await page.keyboard.press("Control+z");
    await card.waitFor();
    await app.context.close();
  });

  it("moves an outline row by dragging, as one undo step, and opens a scene from it", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.getByRole("button", { name: "Outline and beats" }).click();
    const headings = () => page.locator(".outline-row.scene .scene-heading-link").allTextContents();
    expect(await headings()).toEqual(["EXT. BAYOU ROAD - NIGHT", "INT PICKUP TRUCK -- CONTINUOUS", "EXT. FISHING CAMP - NIGHT"]);
    if (shots) await page.screenshot({ path: `${shots}/outline.png` });
    await page.locator(".outline-row", { hasText: "FISHING CAMP" }).locator(".grip").dragTo(page.locator(".outline-row", { hasText: "BAYOU ROAD" }).locator(".grip"));
    expect(await headings()).toEqual(["EXT. FISHING CAMP - NIGHT", "EXT. BAYOU ROAD - NIGHT", "INT PICKUP TRUCK -- CONTINUOUS"]);
    await page.keyboard.press("Control+z");
    expect(await headings()).toEqual(["EXT. BAYOU ROAD - NIGHT", "INT PICKUP TRUCK -- CONTINUOUS", "EXT. FISHING CAMP - NIGHT"]);
    await page.getByRole("button", { name: "EXT. FISHING CAMP - NIGHT" }).click();
    await page.locator(".pm-paper").waitFor();
    await app.context.close();
  });

  it("places a card double-clicked on a scrolled board under the pointer", async () => {
    const far = { id: "beat_far", text: "Far away", x: 1_600, y: 900 };
    const app = await openApp(site);
    const { page } = app;
    await page.getByRole("button", { name: "Outline and beats" }).click();
    await page.getByRole("tab", { name: "Beat board" }).click();
    await page.getByRole("button", { name: "Add a card" }).click();
    await page.locator(".beat-card textarea").first().fill("Opening image");
    // A card far out makes the board scroll.
    await page.evaluate((beat) => {
      const board = document.querySelector(".beat-canvas") as HTMLElement;
      board.style.width = `${beat.x + 600}px`;
      board.style.height = `${beat.y + 600}px`;
    }, far);
    const board = page.locator(".beat-board");
    await board.evaluate((el) => el.scrollTo(300, 200));
    const box = (await board.boundingBox())!;
    await page.mouse.dblclick(box.x + 400, box.y + 150);
    await page.clock.runFor(500);
    const beats = await page.evaluate(() => JSON.parse(localStorage.getItem("quillary.draft") ?? "{}").beats);
    expect(beats.map((b: { x: number; y: number; color: string }) => [b.x, b.y, b.color])).toEqual([
      [40, 60, "sand"],
      [300 + 400 - 100, 200 + 150 - 20, "sage"],
    ]);
    if (shots) await page.screenshot({ path: `${shots}/board.png` });

    // Dragging the first card moves it once; the move is one undo step.
    await board.evaluate((el) => el.scrollTo(0, 0));
    const first = page.locator('.beat-card', { has: page.locator("textarea", { hasText: "Opening image" }) });
    const at = (await first.boundingBox())!;
    await page.mouse.move(at.x + 100, at.y + at.height - 4);
    await page.mouse.down();
    await page.mouse.move(at.x + 160, at.y + at.height + 36, { steps: 4 });
    await page.mouse.up();
    await page.clock.runFor(500);
    const moved = await page.evaluate(() => JSON.parse(localStorage.getItem("quillary.draft") ?? "{}").beats[0]);
    expect([moved.x, moved.y]).toEqual([100, 100]);

    // A card becomes a scene at the end of the script, and the card links to it.
    await first.getByRole("button", { name: "Make it a scene" }).click();
    await page.locator(".pm-paper").waitFor();
    await page.clock.runFor(500);
    const doc = await page.evaluate(() => JSON.parse(localStorage.getItem("quillary.draft") ?? "{}"));
    const made = doc.blocks.at(-3);
    expect([made.type, doc.blocks.at(-2).text]).toEqual(["scene_heading", "Opening image"]);
    expect(doc.beats[0].sceneId).toBe(made.id);
    await app.context.close();
  });

  const oldDraft = "Title: The Long Night\n\nEXT. BAYOU ROAD - NIGHT\n\nHeadlights cut through fog. A rusted pickup crawls along the levee.\n\nEXT. FISHING CAMP - NIGHT\n\nA single bulb burns over a screen door. Somebody is awake.\n";
  const rewrite = "Title: The Long Night\n\nEXT. BAYOU ROAD - NIGHT\n\nHeadlights cut through fog. A rusted pickup crawls along the levee.\n\nEXT. FISHING CAMP - NIGHT\n\nSomebody is awake. A single BULB burns over a screen door.\n";
  const seeded = (production: object) => {
    const doc = { ...parseFountain(oldDraft, "feature"), id: "doc_camp" };
    const camp = doc.blocks.find((b) => b.text === "EXT. FISHING CAMP - NIGHT")!;
    const bulb = doc.blocks.find((b) => b.text.startsWith("A single bulb"))!;
    const tag = { id: "tag_1", sceneId: camp.id, category: "props", name: "bulb", blockId: bulb.id, range: { start: 9, end: 13 } };
    return { doc, camp, bulb, tag, stored: { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify({ ...emptyProduction(), ...production, ...("tags" in production ? { tags: [tag] } : {}) }) } };
  };
  const storedPart = async (page: import("playwright-core").Page, key: string) => JSON.parse((await storedOnHiding(page))[key] ?? "null");

  it("brings in a rewritten draft over a stored tag, re-anchoring it, with its own notes and beats; one undo puts all back", async () => {
    const { doc, camp, bulb, tag, stored } = seeded({ tags: [] });
    const note = { id: "n_1", blockId: bulb.id, start: 2, end: 8, quote: "single", author: "Ada", at: "2026-03-01T10:00:00.000Z", text: "Which bulb?" };
    const beat = { id: "beat_1", text: "The camp", x: 40, y: 60, sceneId: camp.id };
    const app = await openApp(site, { ...stored, "quillary.draft": JSON.stringify({ ...doc, comments: [note], beats: [beat] }) });
    const { page } = app;
    expect(await page.getByRole("button", { name: "Notes (1)" }).count()).toBe(1);
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "rewrite.fountain", mimeType: "text/plain", buffer: Buffer.from(rewrite) });
    const review = page.getByRole("dialog", { name: "A new draft" });
    await review.waitFor();
    expect(await review.locator(".draft-counts").textContent()).toBe("1 the same 1 rewritten 0 new 0 cut");
    if (shots) await page.screenshot({ path: `${shots}/review.png` });
    await review.getByRole("button", { name: "Bring it in and keep the breakdown" }).click();
    await page.getByText("Brought in rewrite.fountain as a new draft. The breakdown, shots and schedule stayed with their scenes.").waitFor();
    await page.clock.runFor(500);
    const kept = await storedPart(page, "quillary.draft");
    const newBulb = kept.blocks.find((b: { text: string }) => b.text.startsWith("Somebody"));
    expect(kept.blocks.find((b: { text: string }) => b.text === "EXT. FISHING CAMP - NIGHT").id).toBe(camp.id);
    expect((await storedPart(page, "quillary.production")).tags).toEqual([{ ...tag, blockId: newBulb.id, range: { start: 28, end: 32 } }]);
    // The old draft's notes and beat board stay with it, not marked as cut on the new one.
    expect([kept.comments, kept.beats]).toEqual([undefined, undefined]);
    expect(await page.getByRole("button", { name: "Notes (1)" }).count()).toBe(0);
    await page.keyboard.press("Control+z");
    await page.clock.runFor(500);
    const back = await storedPart(page, "quillary.draft");
    expect(back.blocks.map((b: { id: string }) => b.id)).toContain(bulb.id);
    expect([back.comments, back.beats]).toEqual([[note], [beat]]);
    expect((await storedPart(page, "quillary.production")).tags).toEqual([tag]);
    await app.context.close();
  });

  it.each([
    ["Bring it in and keep the breakdown", "Brought in rewrite.fountain as a new draft. The breakdown, shots and schedule stayed with their scenes."],
    ["Open it on its own", "Opened rewrite.fountain. Undo puts back what you had."],
  ])("shows the script after %s, from the production place the file was opened on", async (button, toast) => {
    const { stored } = seeded({ tags: [] });
    const app = await openApp(site, stored);
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown", exact: true }).click();
    await page.locator("#workspace h2").first().waitFor();
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "rewrite.fountain", mimeType: "text/plain", buffer: Buffer.from(rewrite) });
    await page.getByRole("dialog", { name: "A new draft" }).getByRole("button", { name: button }).click();
    await page.getByText(toast).waitFor();
    expect(await page.locator("#workspace").getAttribute("aria-label")).toBe("Script");
    await page.getByText("Somebody is awake. A single BULB burns over a screen door.").waitFor();
    await app.context.close();
  });

  it("opens a draft at once when the production holds only contacts", async () => {
    const { stored } = seeded({ contacts: [{ id: "c1", name: "Ada", role: "Gaffer" }] });
    const app = await openApp(site, stored);
    const { page } = app;
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "rewrite.fountain", mimeType: "text/plain", buffer: Buffer.from(rewrite) });
    await page.getByText(/^Opened rewrite\.fountain \(Fountain, 2 scenes\)/).waitFor();
    expect(await page.getByRole("dialog", { name: "A new draft" }).count()).toBe(0);
    await app.context.close();
  });

  it("gives the review's first button focus, and focus goes back to the page on Not now", async () => {
    const { stored } = seeded({ tags: [] });
    const app = await openApp(site, stored);
    const { page } = app;
    await page.locator('.pm-paper [data-type="action"]', { hasText: "Headlights" }).click();
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "rewrite.fountain", mimeType: "text/plain", buffer: Buffer.from(rewrite) });
    const review = page.getByRole("dialog", { name: "A new draft" });
    await review.waitFor();
    // The unchanged-scenes button comes first in the panel; the dialog's chosen button still has focus.
    expect(await review.getByRole("button", { name: "Show the 1 unchanged scenes too" }).count()).toBe(1);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Bring it in and keep the breakdown");
    await review.getByRole("button", { name: "Not now" }).click();
    expect(await review.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.classList.contains("ProseMirror"))).toBe(true);
    await app.context.close();
  });

  it("compares from the review; Escape on the sheet closes only the sheet", async () => {
    const { stored } = seeded({ tags: [] });
    const app = await openApp(site, stored);
    const { page } = app;
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "rewrite.fountain", mimeType: "text/plain", buffer: Buffer.from(rewrite) });
    const review = page.getByRole("dialog", { name: "A new draft" });
    await review.getByRole("button", { name: "See every change" }).click();
    const sheet = page.getByRole("dialog", { name: "Compare drafts" });
    await sheet.waitFor();
    expect(await sheet.locator(".compare-head p").textContent()).toBe("From the draft you have now to rewrite.fountain");
    expect(await sheet.locator(".compare-counts").textContent()).toContain("1 rewritten0 new0 cut1 the same");
    expect(await sheet.locator(".cmp-line.changed").textContent()).toContain("(added) Somebody is awake.");
    if (shots) await page.screenshot({ path: `${shots}/compare.png` });
    await page.mouse.click(5, 5);
    expect(await sheet.count()).toBe(1);
    expect(await review.count()).toBe(1);
    await page.keyboard.press("Escape");
    expect(await sheet.count()).toBe(0);
    expect(await review.count()).toBe(1);
    await page.keyboard.press("Escape");
    expect(await review.count()).toBe(0);
    await app.context.close();
  });

  /** Picks the file in the File menu's "Compare with another draft…". */
  const chooseToCompare = async (page: import("playwright-core").Page, file: { name: string; mimeType: string; buffer: Buffer }) => {
    const menu = await openTopMenu(page, "File");
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), menu.getByRole("menuitem", { name: "Compare with another draft…" }).click()]);
    await chooser.setFiles(file);
  };

  it.each<[string, () => Uint8Array]>([
    ["low-tide.pdf", () => readFileSync(join(repo, "testdata/low-tide.pdf"))],
    ["dock.docx", () => wordPackage([wordParagraph({ text: "EXT. PIER - DAY" }), wordParagraph({ text: "Gulls wheel over the pier." })].join(""))],
    [
      "dock.fdx",
      () =>
        new TextEncoder().encode(
          '<?xml version="1.0"?><FinalDraft DocumentType="Script" Version="5"><Content><Paragraph Type="Scene Heading"><Text>EXT. PIER - DAY</Text></Paragraph><Paragraph Type="Action"><Text>Gulls wheel over the pier.</Text></Paragraph></Content></FinalDraft>',
        ),
    ],
  ])("compares with %s, as Open reads it", async (name, bytes) => {
    const app = await openApp(site);
    const { page } = app;
    await chooseToCompare(page, { name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes()) });
    const sheet = page.getByRole("dialog", { name: "Compare drafts" });
    await sheet.waitFor({ timeout: 60_000 });
    expect(await sheet.locator(".compare-head p").textContent()).toBe(`From ${name} to this draft`);
    expect(await sheet.textContent()).toContain("Gulls wheel over the pier");
    await app.context.close();
  });

  it.each<[string, string, string | null]>([
    ["a project file", JSON.stringify({ app: "quillary", version: 1, document: { id: "doc_kept", format: "feature", titlePage: {}, blocks: [{ id: "h1", type: "scene_heading", text: "EXT. PIER - DAY" }, { id: "a1", type: "action", text: "Gulls wheel over the pier." }] } }), null],
    ["another program's file", JSON.stringify({ app: "other", version: 1, document: { id: "doc_other", format: "feature", titlePage: {}, blocks: [{ id: "a1", type: "action", text: "Gulls wheel over the pier." }] } }), "Could not read pier.quillary: Not a Framewick Studio project file."],
    ["a file that is not JSON", "not a project", "Could not read pier.quillary. If it's a script, try exporting it as PDF, Final Draft or Word."],
  ])("compares with %s ending in .quillary only when opening would take it", async (_, text, notice) => {
    const app = await openApp(site);
    const { page } = app;
    await chooseToCompare(page, { name: "pier.quillary", mimeType: "application/json", buffer: Buffer.from(text) });
    const sheet = page.getByRole("dialog", { name: "Compare drafts" });
    const alert = page.getByRole("alert");
    await sheet.or(alert).waitFor();
    if (notice === null) expect(await sheet.textContent()).toContain("Gulls wheel over the pier");
    else {
      expect(await sheet.count()).toBe(0);
      expect(await alert.locator("span").textContent()).toBe(notice);
    }
    await app.context.close();
  });

  it("compares with another file from the File menu", async () => {
    const app = await openApp(site);
    const { page } = app;
    await chooseToCompare(page, { name: "other.fountain", mimeType: "text/plain", buffer: Buffer.from(oldDraft) });
    const sheet = page.getByRole("dialog", { name: "Compare drafts" });
    await sheet.waitFor();
    expect(await sheet.locator(".compare-head p").textContent()).toBe("From other.fountain to this draft");
    expect(await page.locator('input[data-picker="compare-script"]').inputValue()).toBe("");
    await sheet.getByRole("button", { name: "Close" }).click();
    expect(await sheet.count()).toBe(0);
    await app.context.close();
  });
});

describe("a long outline", { timeout: 180_000 }, () => {
  // 300 scenes under an act marker every 100, each with a synopsis: only the rows near the view are drawn.
  const long = parseFountain(
    "Title: Long Outline\n\n" +
      Array.from({ length: 300 }, (_, i) => `${i % 100 === 0 ? `# Act ${i / 100 + 1}\n\n` : ""}INT. ROOM ${i + 1} - DAY\n\n= Synopsis ${i + 1}.\n\nAction ${i + 1}.\n\nMARA\nLine.\n`).join("\n"),
    "feature",
  );
  const heads = long.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
  const open = async () => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(long) });
    await app.page.getByRole("button", { name: "Outline and beats" }).click();
    await app.page.locator(".outline-row.scene .synopsis").first().waitFor();
    // The stand-ins past the first screenful come in after it.
    await app.page.clock.runFor(1_000);
    return app;
  };
  const rows = (page: import("playwright-core").Page) => page.getByRole("list", { name: "Outline rows" }).locator(":scope > [data-row]");
  const row = (page: import("playwright-core").Page, scene: number) => page.locator(`.outline-rows > [data-row="${heads[scene - 1]}"]`);
  const storedDoc = async (app: import("./appPage").AppPage) => {
    await app.page.clock.runFor(500);
    return JSON.parse((await app.storage())["quillary.draft"]) as import("../model").ScriptDocument;
  };
  // The scenes in their stored order, by number; acts as "A".
  const storedOrder = async (app: import("./appPage").AppPage) =>
    (await storedDoc(app)).blocks.flatMap((b) => (b.type === "scene_heading" ? [String(heads.indexOf(b.id) + 1)] : b.type === "section" ? ["A"] : []));

  it("holds every row with its words, draws those near the view, and keeps the list's length", async () => {
    const app = await open();
    const { page } = app;
    await expect.poll(() => rows(page).count()).toBe(303);
    const drawn = await rows(page).locator(":scope:not([data-stub])").count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(60);
    const last = row(page, 300);
    expect(await last.getAttribute("data-stub")).toBe("1");
    expect(await last.textContent()).toMatch(/^300 INT\. ROOM 300 - DAY Synopsis 300\. [\d/ ]+ pg · MARA$/);
    expect(await page.locator(".outline-rows > .section[data-stub]").first().textContent()).toBe("Act 2");
    // A stand-in is as tall as the row it stands for, before and after that row was drawn.
    const heights = () =>
      page.locator(".outline-rows").evaluate((ol) => {
        const h = (sel: string) => [...new Set([...ol.querySelectorAll(sel)].map((e) => Math.round(e.getBoundingClientRect().height)))];
        return [h(":scope > .scene:not([data-stub])"), h(":scope > .scene[data-stub]"), h(":scope > .section:not([data-stub])"), h(":scope > .section[data-stub]")];
      });
    const [scene, sceneStub, act, actStub] = await heights();
    expect([scene, act]).toEqual([[sceneStub[0]], [actStub[0]]]);
    expect([sceneStub, actStub].map((h) => h.length)).toEqual([1, 1]);
    // Scrolled down, the rows there are drawn with their fields, and the first rows stand in.
    await last.scrollIntoViewIfNeeded();
    await expect.poll(() => last.getByLabel("Synopsis of INT. ROOM 300 - DAY").inputValue()).toBe("Synopsis 300.");
    expect(await row(page, 1).getAttribute("data-stub")).toBe("1");
    const after = await heights();
    expect([[...new Set([...after[0], ...after[1]])], [...new Set([...after[2], ...after[3]])]]).toEqual([scene, act]);
    if (shots) await page.screenshot({ path: `${shots}/outline-long.png` });
    await app.context.close();
  });

  it("draws every row a tall window shows once the stand-ins past the first screenful come in", async () => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(long) });
    const { page } = app;
    await page.getByRole("button", { name: "Outline and beats" }).click();
    await page.locator(".outline-row.scene .synopsis").first().waitFor();
    await page.setViewportSize({ width: 1280, height: 2400 });
    await page.clock.runFor(1_000);
    const inView = () =>
      rows(page).evaluateAll((els) => els.filter((e) => e.getBoundingClientRect().top < innerHeight).map((e) => (e as HTMLElement).dataset.stub ?? "drawn"));
    await expect.poll(async () => [...new Set(await inView())]).toEqual(["drawn"]);
    expect((await inView()).length).toBeGreaterThan(30);
    await app.context.close();
  });

  it("moves on by Tab into the row past the drawn ones, and keeps each key typed in a far synopsis", async () => {
    const app = await open();
    const { page } = app;
    const edge = await rows(page).evaluateAll((els) => els.findIndex((e) => e.hasAttribute("data-stub")));
    const before = rows(page).nth(edge - 1);
    await before.getByRole("button", { name: "+ Sequence" }).focus();
    await page.keyboard.press("Tab");
    const focused = () => page.evaluate(() => [document.activeElement?.closest("[data-row]")?.getAttribute("data-row"), document.activeElement?.className]);
    expect(await focused()).toEqual([await rows(page).nth(edge).getAttribute("data-row"), "scene-heading-link"]);
    expect(await rows(page).nth(edge).getAttribute("data-stub")).toBe(null);

    const far = row(page, 250);
    await far.scrollIntoViewIfNeeded();
    const field = far.getByLabel("Synopsis of INT. ROOM 250 - DAY");
    await field.click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Rain.");
    expect(await field.inputValue()).toBe("Synopsis 250. Rain.");
    await expect
      .poll(async () => {
        const blocks = (await storedDoc(app)).blocks;
        return blocks[blocks.findIndex((b) => b.id === heads[249]) + 1].text;
      })
      .toBe("Synopsis 250. Rain.");
    await app.context.close();
  });

  it("drops a row dragged from the top onto a far row that stands in, and moves rows drawn far down by mouse", async () => {
    const app = await open();
    const { page } = app;
    const target = row(page, 280);
    expect(await target.getAttribute("data-stub")).toBe("1");
    // The drag starts on scene 2's grip; the drop lands on the stand-in of scene 280, out of view.
    const data = await page.evaluateHandle(() => new DataTransfer());
    await row(page, 2).locator(".grip").dispatchEvent("dragstart", { dataTransfer: data });
    await target.dispatchEvent("dragover", { dataTransfer: data });
    await expect.poll(() => target.getAttribute("class")).toContain("drop-here");
    await target.dispatchEvent("drop", { dataTransfer: data });
    await expect.poll(async () => (await storedOrder(app)).slice(0, 3)).toEqual(["A", "1", "3"]);
    expect((await storedOrder(app)).slice(280, 283)).toEqual(["279", "2", "280"]);
    await page.keyboard.press("Control+z");
    await expect.poll(async () => (await storedOrder(app)).slice(0, 3)).toEqual(["A", "1", "2"]);

    const from = row(page, 290);
    await from.scrollIntoViewIfNeeded();
    await expect.poll(() => from.getAttribute("data-stub")).toBe(null);
    await from.locator(".grip").dragTo(row(page, 288).locator(".grip"));
    await expect.poll(async () => (await storedOrder(app)).slice(290, 293)).toEqual(["290", "288", "289"]);
    await app.context.close();
  });
});
