// The application in a plain browser: start-up, notices, autosave, undo and opening project files.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import { openApp, openTopMenu, runFromPalette, startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const title = (app: { page: import("playwright-core").Page }) => app.page.getByLabel("Title").inputValue();
const status = (app: { page: import("playwright-core").Page }) => app.page.locator(".save-status");

describe("the application in a browser", { timeout: 120_000 }, () => {
  it("starts with the sample script, saved in this browser, and writes it back after 400 ms", async () => {
    const app = await openApp(site);
    const { page } = app;
    expect(await title(app)).toBe("The Long Night");
    expect(await page.locator('.pm-paper [data-type="scene_heading"]').allTextContents()).toEqual([
      "EXT. BAYOU ROAD - NIGHT",
      "int pickup truck -- continuous",
      "EXT. FISHING CAMP - NIGHT",
    ]);
    expect(await page.evaluate(() => "__framewickBridge" in window)).toBe(false);
    expect(await page.locator("html").getAttribute("data-native")).toBeNull();
    await page.clock.runFor(400);
    const stored = await app.storage();
    expect(JSON.parse(stored["quillary.draft"]).titlePage.title).toBe("The Long Night");
    expect(JSON.parse(stored["quillary.production"])).toEqual(emptyProduction());
    expect(JSON.parse(stored["quillary.budget"])).toEqual(emptyBudget());
    expect(JSON.parse(stored["quillary.previs"])).toEqual({ media: [], frames: [] });
    expect(stored["quillary.later"]).toBe("[]");
    expect(await status(app).textContent()).toBe("Saved just now");
    expect(await status(app).getAttribute("title")).toBe("Saved in this browser");
    // No earlier versions outside the app.
    const file = await openTopMenu(page, "File");
    expect(await file.getByRole("group", { name: "Earlier versions" }).count()).toBe(0);
    await app.context.close();
  });

  it("starts with the sample for a draft that fails validation and keeps the draft aside; a production of 42 loads empty", async () => {
    const broken = JSON.stringify({ id: "doc_1", format: "feature", blocks: [{ id: "b", type: "mist", text: "" }] });
    const app = await openApp(site, { "quillary.draft": broken, "quillary.production": "42" });
    expect(await title(app)).toBe("The Long Night");
    expect(await app.page.getByRole("alert").textContent()).toContain("Your script in this browser couldn't be read");
    await app.page.clock.runFor(400);
    const stored = await app.storage();
    expect(stored["quillary.draft.unreadable"]).toBe(broken);
    expect(JSON.parse(stored["quillary.draft"]).titlePage.title).toBe("The Long Night");
    expect(JSON.parse(stored["quillary.production"])).toEqual(emptyProduction());
    await app.context.close();
  });

  it("shows the script while a novel does not offer the stripboard, and the stripboard again once the format offers it", async () => {
    const app = await openApp(site);
    const { page } = app;
    const workspace = page.locator("#workspace");
    const format = async (name: RegExp) =>
      (await openTopMenu(page, "File")).getByRole("group", { name: "Format" }).getByRole("menuitemcheckbox", { name }).click();
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Stripboard" }).click();
    await expect.poll(() => workspace.getAttribute("aria-label")).toBe("Stripboard");
    await format(/^Novel/);
    await expect.poll(() => workspace.getAttribute("aria-label")).toBe("Script");
    await page.locator(".pm-paper").waitFor();
    await format(/^Feature screenplay/);
    await expect.poll(() => workspace.getAttribute("aria-label")).toBe("Stripboard");
    await page.getByRole("region", { name: "Stripboard" }).waitFor();
    await app.context.close();
  });

  it("shows a notice cut to 300 characters, until dismissed", async () => {
    const app = await openApp(site);
    const text = "n".repeat(299) + "xy" + "z".repeat(199);
    await app.page.evaluate((detail) => window.dispatchEvent(new CustomEvent("quillary:notice", { detail })), text);
    const alert = app.page.getByRole("alert");
    expect(await alert.locator("span").textContent()).toBe(text.slice(0, 300));
    await alert.getByRole("button", { name: "Dismiss" }).click();
    expect(await alert.count()).toBe(0);
    await app.context.close();
  });

  it("keeps a long notice without spaces (a path, an address) inside its line, its Dismiss button in reach", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.evaluate((detail) => window.dispatchEvent(new CustomEvent("quillary:notice", { detail })), "/Users/rae/" + "x".repeat(480));
    const alert = page.getByRole("alert");
    const box = (await alert.boundingBox())!;
    const text = (await alert.locator("span").boundingBox())!;
    const dismiss = (await alert.getByRole("button", { name: "Dismiss" }).boundingBox())!;
    const work = (await page.locator("#workspace").boundingBox())!;
    expect(text.x + text.width).toBeLessThanOrEqual(dismiss.x);
    expect(dismiss.x + dismiss.width).toBeLessThanOrEqual(box.x + box.width);
    expect(box.x + box.width).toBeLessThanOrEqual(work.x + work.width);
    await app.context.close();
  });

  it("keeps an edit made as the page first shows, before its effects have run, in browser storage 400 ms on", async () => {
    // A draft as the app writes it, so the start has nothing of its own to write back.
    const first = await openApp(site);
    await first.page.clock.runFor(400);
    const stored = (await first.storage())["quillary.draft"];
    await first.context.close();
    // The title is typed in as soon as its field is in the page, ahead of the page's effects.
    const init = () => {
      const seen = new MutationObserver(() => {
        const field = document.querySelector<HTMLInputElement>(".title-field");
        if (!field) return;
        seen.disconnect();
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, "First Frame");
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
      seen.observe(document, { childList: true, subtree: true });
    };
    const app = await openApp(site, { "quillary.draft": stored }, { init });
    const { page } = app;
    expect(await title(app)).toBe("First Frame");
    await page.clock.runFor(400);
    const draft = await page.evaluate(() => localStorage.getItem("quillary.draft"));
    expect(JSON.parse(draft ?? "{}").titlePage?.title).toBe("First Frame");
    expect(await status(app).textContent()).toBe("Saved just now");
    await app.context.close();
  });

  it("autosaves an edit to browser storage 400 ms after the last change", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.clock.runFor(1_000);
    await page.getByLabel("Title").fill("Rain");
    expect(await status(app).textContent()).toBe("Saving…");
    await page.clock.runFor(399);
    expect(JSON.parse((await app.storage())["quillary.draft"]).titlePage.title).toBe("The Long Night");
    await page.clock.runFor(1);
    expect(JSON.parse((await app.storage())["quillary.draft"]).titlePage.title).toBe("Rain");
    expect(await status(app).textContent()).toBe("Saved just now");
    // The work is there after a reload.
    await page.reload();
    expect(await title(app)).toBe("Rain");
    await app.context.close();
  });

  it("undoes and redoes title typing by the one-second merge rule", async () => {
    const app = await openApp(site);
    const { page } = app;
    const field = page.getByLabel("Title");
    await field.fill("");
    await page.clock.runFor(1_500);
    await field.press("End");
    for (const [key, pause] of [["A", 500], ["B", 999], ["C", 1_000], ["D", 0]] as const) {
      await field.pressSequentially(key);
      await page.clock.runFor(pause);
    }
    expect(await field.inputValue()).toBe("ABCD");
    // Inside the field, the field keeps its own undo.
    await field.blur();
    const steps: [string, string][] = [
      ["Control+z", "ABC"],
      ["Control+z", ""],
      ["Control+z", "The Long Night"],
      ["Control+z", "The Long Night"],
      ["Control+Shift+z", ""],
      ["Control+y", "ABC"],
      ["Control+y", "ABCD"],
      ["Control+y", "ABCD"],
    ];
    const seen: string[] = [];
    for (const [keys] of steps) {
      await page.keyboard.press(keys);
      seen.push(await field.inputValue());
    }
    expect(seen).toEqual(steps.map(([, v]) => v));
    await app.context.close();
  });

  it("undoes the typing in the focused title field through the field, not a document step made since", async () => {
    const app = await openApp(site);
    const { page } = app;
    const field = page.getByLabel("Title");
    await field.click();
    await field.press("End");
    await field.pressSequentially(" II");
    await page.clock.runFor(1_500);
    // A document step after the typing: the format.
    await (await openTopMenu(page, "File")).getByRole("group", { name: "Format" }).getByRole("menuitemcheckbox", { name: /^Stage play/ }).click();
    await field.focus();
    await page.keyboard.press("Control+z");
    await expect.poll(() => field.inputValue()).toBe("The Long Night");
    const format = (await openTopMenu(page, "File")).getByRole("group", { name: "Format" });
    expect(await format.getByRole("menuitemcheckbox", { checked: true }).allTextContents()).toEqual([expect.stringMatching(/^Stage play/)]);
    await app.context.close();
  });

  it("runs the window's keys: the palette with K but not Shift+K, focus mode, parked ideas; Escape leaves focus mode only once the palette is closed", async () => {
    const app = await openApp(site);
    const { page } = app;
    const palette = page.getByRole("dialog", { name: "Jump to anything" });
    const later = page.getByRole("dialog", { name: "Later" });
    const focusMode = async () => ((await page.locator(".app").getAttribute("class")) ?? "").split(" ").includes("focus");
    await page.locator('.pm-paper [data-type="action"]').first().click();
    const seen: [string, unknown][] = [];
    for (const [keys, read] of [
      ["Control+Shift+k", () => palette.count()],
      ["Control+k", () => palette.count()],
      ["Control+k", () => palette.count()],
      ["Control+Shift+l", () => later.count()],
      ["Control+Shift+l", () => later.count()],
      ["Control+Shift+f", focusMode],
      ["Control+k", () => palette.count()],
      ["Escape", async () => [await palette.count(), await focusMode()]],
      ["Escape", focusMode],
    ] as const) {
      await page.keyboard.press(keys);
      await page.clock.runFor(20);
      seen.push([keys, await read()]);
    }
    expect(seen).toEqual([
      ["Control+Shift+k", 0],
      ["Control+k", 1],
      ["Control+k", 0],
      ["Control+Shift+l", 1],
      ["Control+Shift+l", 0],
      ["Control+Shift+f", true],
      ["Control+k", 1],
      ["Escape", [0, true]],
      ["Escape", false],
    ]);
    await app.context.close();
  });

  it("records typing in the script page as one undo step and autosaves it", async () => {
    const app = await openApp(site);
    const { page } = app;
    const action = page.locator('.pm-paper [data-type="action"]', { hasText: "Headlights" });
    // The action takes two rows on the page: End goes to the end of the row the caret is in.
    await action.click({ position: { x: 4, y: 4 } });
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("End");
    for (const ch of " Rain.") {
      await page.keyboard.type(ch);
      await page.clock.runFor(300);
    }
    const typed = "Headlights cut through fog. A rusted pickup crawls along the levee. Rain.";
    expect(await action.textContent()).toBe(typed);
    await page.clock.runFor(400);
    const draft = JSON.parse((await app.storage())["quillary.draft"]);
    expect(draft.blocks.map((b: { text: string }) => b.text)).toContain(typed);
    await page.keyboard.press("Control+z");
    expect(await action.textContent()).toBe(typed.slice(0, -" Rain.".length));
    await page.keyboard.press("Control+Shift+z");
    expect(await action.textContent()).toBe(typed);
    await app.context.close();
  });

  it("reads Saving… from the first frame of a burst of typing in the script, and Saved once its write is done", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.clock.runFor(1_000);
    expect(await status(app).textContent()).toBe("Saved just now");
    const action = page.locator('.pm-paper [data-type="action"]', { hasText: "Headlights" });
    await action.click({ position: { x: 4, y: 4 } });
    await page.keyboard.press("Home");
    // keys come faster than typing pauses: the screens have not heard of them yet
    for (const key of "Dusk") {
      await page.keyboard.type(key);
      await page.clock.runFor(40);
      expect(await status(app).textContent()).toBe("Saving…");
    }
    await page.clock.runFor(400);
    expect(JSON.parse((await app.storage())["quillary.draft"]).blocks.some((b: { text: string }) => b.text.startsWith("DuskHeadlights"))).toBe(true);
    expect(await status(app).textContent()).toBe("Saved just now");
    await app.context.close();
  });

  it("writes typing in a page that draws no frames (hidden behind another window) once typing pauses", async () => {
    // A hidden page runs its timers but draws no frame.
    const app = await openApp(site, {}, { init: () => void (window.requestAnimationFrame = () => 0) });
    const { page } = app;
    const action = page.locator('.pm-paper [data-type="action"]', { hasText: "Headlights" });
    await action.click({ position: { x: 4, y: 4 } });
    await page.clock.runFor(1_000);
    await page.keyboard.press("Home");
    await page.keyboard.type("Dusk");
    await page.clock.runFor(1_000);
    const draft = JSON.parse((await page.evaluate(() => localStorage.getItem("quillary.draft"))) ?? "{}");
    expect(draft.blocks?.some((b: { text: string }) => b.text.startsWith("DuskHeadlights"))).toBe(true);
    expect(await status(app).textContent()).toMatch(/^Saved/);
    await app.context.close();
  });

  it("marks a line typed during a colour revision as revised at once, and keeps the mark when Enter follows straight away", async () => {
    const doc = {
      id: "doc_rev",
      format: "feature",
      titlePage: { title: "Rev" },
      revisions: [{ color: "blue", label: "Blue", date: "2026-03-01" }],
      blocks: [
        { id: "h1", type: "scene_heading", text: "INT. HOUSE - DAY" },
        { id: "a1", type: "action", text: "Rain falls." },
        { id: "a2", type: "action", text: "Wind." },
      ],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc) });
    const { page } = app;
    await page.locator('.pm-paper [data-block="a1"]').click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Hard.");
    expect(await page.locator('.pm-paper [data-block="a1"] .rev-bar').count()).toBe(1);
    await page.keyboard.press("Enter");
    await page.keyboard.type("Thunder.");
    await page.clock.runFor(1_000);
    const blocks = JSON.parse((await app.storage())["quillary.draft"]).blocks as { text: string; revision?: string }[];
    expect(blocks.map((b) => [b.text, b.revision])).toEqual([
      ["INT. HOUSE - DAY", undefined],
      ["Rain falls. Hard.", "blue"],
      ["Thunder.", "blue"],
      ["Wind.", undefined],
    ]);
    await app.context.close();
  });

  it("saves with Ctrl+S: the toast says it was saved in this browser", async () => {
    const app = await openApp(site);
    await app.page.keyboard.press("Control+s");
    expect(await app.page.getByRole("status").locator(".toast-message").textContent()).toBe("Saved in this browser.");
    await app.page.clock.runFor(7_000);
    expect(await app.page.locator(".toast").count()).toBe(0);
    await app.context.close();
  });

  it("says the script is not saved while browser storage refuses it, in the status bar and on Ctrl+S, and saved once it takes it", async () => {
    const app = await openApp(site, {}, {
      init: () => {
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key: string, value: string) {
          if (key === "quillary.draft" && (window as unknown as { __full?: boolean }).__full) throw new DOMException("full", "QuotaExceededError");
          return set.call(this, key, value);
        };
      },
    });
    const { page } = app;
    await page.evaluate(() => ((window as unknown as { __full: boolean }).__full = true));
    await page.getByLabel("Title").fill("Kept Here");
    await page.clock.runFor(500);
    await expect.poll(() => status(app).textContent()).toBe("Not saved yet. Your work is still here.");
    await page.getByRole("alert").getByText("its storage is full", { exact: false }).waitFor();
    await page.keyboard.press("Control+s");
    await expect.poll(() => status(app).textContent()).toBe("Not saved yet. Your work is still here.");
    await page.clock.runFor(100);
    expect(await page.locator(".toast-message").allTextContents()).not.toContain("Saved in this browser.");
    await page.evaluate(() => ((window as unknown as { __full: boolean }).__full = false));
    await page.keyboard.press("Control+s");
    expect(await page.getByRole("status").locator(".toast-message").textContent()).toBe("Saved in this browser.");
    expect(await status(app).textContent()).toBe("Saved just now");
    await app.context.close();
  });

  it("keeps a toast 7 seconds from the newest one shown, and ages the save state as time passes", async () => {
    const app = await openApp(site);
    const { page } = app;
    const toasts = page.locator(".toast");
    await page.keyboard.press("Control+s");
    await page.clock.runFor(5_000);
    // A second toast starts the time again.
    await page.keyboard.press("Control+s");
    await page.clock.runFor(6_900);
    expect(await toasts.count()).toBe(1);
    await page.clock.runFor(200);
    expect(await toasts.count()).toBe(0);
    const saved = page.locator(".save-status");
    expect(await saved.textContent()).toBe("Saved just now");
    // The status bar looks at the time every 30 seconds.
    await page.clock.runFor(120_000);
    await expect.poll(() => saved.textContent()).toBe("Saved 2 minutes ago");
    await page.clock.runFor(78 * 60_000);
    await expect.poll(() => saved.textContent()).toBe("Saved an hour ago");
    await app.context.close();
  });

  it("downloads a copy of the project under the title's file name, keys in order", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.getByLabel("Title").fill("Rain / Night?");
    const file = await openTopMenu(page, "File");
    const [download] = await Promise.all([page.waitForEvent("download"), file.getByRole("menuitem", { name: "Save a copy of the project" }).click()]);
    expect(download.suggestedFilename()).toBe("Rain   Night.quillary");
    const text = readFileSync(await download.path(), "utf8");
    expect(Object.keys(JSON.parse(text))).toEqual(["app", "version", "document", "previs", "production", "budget", "later"]);
    expect(JSON.parse(text).document.titlePage.title).toBe("Rain / Night?");
    await app.context.close();
  });

  it("keeps an idea parked while a project file without parked ideas is still being read", async () => {
    const app = await openApp(site, { "quillary.later": JSON.stringify([{ id: "l1", text: "mine", done: false, at: 1 }]) }, {
      init: () => {
        // A project file's read waits until the test lets it end.
        const read = Blob.prototype.text;
        const w = window as unknown as { __reading?: () => void };
        Blob.prototype.text = function (this: Blob) {
          if (!(this instanceof File) || !this.name.endsWith(".quillary")) return read.call(this);
          return new Promise<void>((done) => (w.__reading = done)).then(() => read.call(this));
        };
      },
    });
    const { page } = app;
    const file = {
      app: "quillary",
      version: 1,
      document: { id: "doc_other", format: "feature", titlePage: { title: "Other" }, blocks: [{ id: "b1", type: "action", text: "Hi." }] },
    };
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "Other.quillary", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(file)) });
    await page.waitForFunction(() => typeof (window as unknown as { __reading?: () => void }).__reading === "function");
    await page.keyboard.press("Control+Shift+L");
    await page.getByRole("dialog", { name: "Later" }).getByPlaceholder("Check what year the bridge opened…").fill("Parked while it read");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Control+Shift+L");
    await page.evaluate(() => (window as unknown as { __reading: () => void }).__reading());
    await page.getByText("Opened Other.quillary.").waitFor();
    await page.clock.runFor(500);
    const later = JSON.parse((await app.storage())["quillary.later"]) as { text: string }[];
    expect(later.map((i) => i.text)).toEqual(["Parked while it read", "mine"]);
    await app.context.close();
  });

  it("opens a project file, and one undo takes back every part of the project", async () => {
    const app = await openApp(site, { "quillary.later": JSON.stringify([{ id: "l1", text: "mine", done: false, at: 1 }]) });
    const { page } = app;
    await page.clock.runFor(500);
    const before = await app.storage();
    const file = {
      app: "quillary",
      version: 1,
      document: { id: "doc_other", format: "feature", titlePage: { title: "Other" }, blocks: [{ id: "b1", type: "action", text: "Hi." }] },
      previs: { media: [{ id: "m1" }], frames: [] },
      production: { ...emptyProduction(), contacts: [{ id: "c1", name: "Ada", role: "Gaffer" }] },
      budget: emptyBudget(),
      later: [{ id: "l2", text: "theirs", done: true, at: 2 }],
    };
    const picker = page.locator('input[data-picker="open-script"]');
    await picker.setInputFiles({ name: "bad.quillary", mimeType: "application/json", buffer: Buffer.from(JSON.stringify({ ...file, app: "else" })) });
    await page.getByRole("alert").getByText("Could not open bad.quillary: Not a Framewick Studio project file.", { exact: true }).waitFor();
    const damaged = { ...file, document: { ...file.document, blocks: [{ id: "b1", type: "mist", text: "" }] } };
    await picker.setInputFiles({ name: "damaged.quillary", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(damaged)) });
    // The alert of the earlier file may still be showing: wait for this file's sentence.
    await page.getByRole("alert").getByText("Could not open damaged.quillary: Block 1 has an unknown type", { exact: true }).waitFor();
    expect(await title(app)).toBe("The Long Night");

    await picker.setInputFiles({ name: "Other.quillary", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(file)) });
    await page.getByText("Opened Other.quillary.").waitFor();
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await title(app)).toBe("Other");
    await page.clock.runFor(500);
    expect(JSON.parse((await app.storage())["quillary.later"])).toEqual(file.later);

    await page.getByRole("button", { name: "Undo" }).click();
    expect(await title(app)).toBe("The Long Night");
    await page.clock.runFor(500);
    const after = await app.storage();
    for (const key of ["quillary.previs", "quillary.production", "quillary.budget", "quillary.later"]) {
      expect(JSON.parse(after[key]), key).toEqual(JSON.parse(before[key]));
    }
    // Redo brings the opened project back whole.
    await page.keyboard.press("Control+Shift+z");
    await page.clock.runFor(500);
    expect(JSON.parse((await app.storage())["quillary.production"]).contacts).toHaveLength(1);
    await app.context.close();
  });

  it("draws every page of a long script it opens, the page's clock standing still, also after a key pressed at once", async () => {
    const scenes = Array.from({ length: 120 }, (_, i) => `EXT. PIER ${i + 1} - DAY\n\nGulls wheel overhead.\n`).join("\n");
    for (const pressEarly of [false, true]) {
      const app = await openApp(site);
      const { page } = app;
      await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "long.fountain", mimeType: "text/plain", buffer: Buffer.from(scenes) });
      if (pressEarly) {
        await page.locator(".pm-paper.ProseMirror").waitFor();
        await page.keyboard.press("Control+End");
      }
      const blocks = page.locator(".pm-paper p.block");
      await expect.poll(() => blocks.count()).toBe(240);
      // the page's clock stands still: only the painted frame lets the rest in
      await expect.poll(() => page.locator(".script-sheet.opening").count()).toBe(0);
      expect(await blocks.last().isVisible()).toBe(true);
      await app.context.close();
    }
  });

  it("opens a Fountain file as the script, undoably, and exports it under the title's names", async () => {
    const app = await openApp(site);
    const { page } = app;
    const picker = page.locator('input[data-picker="open-script"]');
    const fountain = "Title: Low Tide\n\nEXT. PIER - DAY\n\nGulls wheel overhead.\n";
    await picker.setInputFiles({ name: "tide.fountain", mimeType: "text/plain", buffer: Buffer.from(fountain) });
    await page.getByText("Opened tide.fountain (Fountain, 1 scene). Undo puts back what you had.").waitFor();
    expect(await title(app)).toBe("Low Tide");
    expect(await page.locator('.pm-paper [data-type="scene_heading"]').allTextContents()).toEqual(["EXT. PIER - DAY"]);

    const exported = async (item: string) => {
      const menu = await openTopMenu(page, "Export");
      const [download] = await Promise.all([page.waitForEvent("download"), menu.getByRole("menuitem", { name: item, exact: true }).click()]);
      return download;
    };
    const text = await exported("Fountain");
    expect(text.suggestedFilename()).toBe("Low Tide.fountain");
    expect(readFileSync(await text.path(), "utf8")).toContain("EXT. PIER - DAY");
    expect((await exported("Final Draft (.fdx)")).suggestedFilename()).toBe("Low Tide.fdx");
    const pdf = await exported("PDF");
    expect(pdf.suggestedFilename()).toBe("Low Tide.pdf");
    expect(readFileSync(await pdf.path()).subarray(0, 5).toString()).toBe("%PDF-");
    // No colour revision is open: the revised-pages export is not offered.
    expect(await (await openTopMenu(page, "Export")).getByRole("menuitem", { name: "PDF, revised pages only" }).isDisabled()).toBe(true);
    await page.keyboard.press("Escape");

    const bad = Buffer.from([0, 1, 2, 255, 0, 7]);
    await picker.setInputFiles({ name: "noise.txt", mimeType: "text/plain", buffer: bad });
    expect(await page.getByRole("alert").locator("span").textContent()).toMatch(/^Could not open noise\.txt/);
    expect(await title(app)).toBe("Low Tide");
    await page.keyboard.press("Control+z");
    expect(await title(app)).toBe("The Long Night");
    await app.context.close();
  });
  it("says it could not make the PDF or the Final Draft file when the writer's code does not come, and downloads nothing", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.route(/\/assets\/(scriptPdf|fdx)-[^/]*\.js$/, (route) => route.abort());
    const downloads: string[] = [];
    page.on("download", (d) => downloads.push(d.suggestedFilename()));
    const notice = page.getByRole("alert");
    for (const [item, sentence] of [
      ["PDF", "Could not make the PDF."],
      ["Final Draft (.fdx)", "Could not make the Final Draft file."],
    ]) {
      await (await openTopMenu(page, "Export")).getByRole("menuitem", { name: item, exact: true }).click();
      await notice.getByText(sentence, { exact: true }).waitFor();
      await notice.getByRole("button").click();
    }
    // Once the code comes, the same export is written.
    await page.unroute(/\/assets\/(scriptPdf|fdx)-[^/]*\.js$/);
    const menu = await openTopMenu(page, "Export");
    const [fdx] = await Promise.all([page.waitForEvent("download"), menu.getByRole("menuitem", { name: "Final Draft (.fdx)", exact: true }).click()]);
    expect(fdx.suggestedFilename()).toBe("The Long Night.fdx");
    expect(downloads).toEqual(["The Long Night.fdx"]);
    await app.context.close();
  });

  it("prints the watermark typed beside the exports across the PDF's pages", async () => {
    const app = await openApp(site);
    const { page } = app;
    await openTopMenu(page, "Export");
    const field = page.getByLabel("Watermark (optional)");
    expect(await field.getAttribute("placeholder")).toBe("e.g. COPY FOR J. SMITH");
    await field.fill("  COPY FOR J. SMITH ");
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("menuitem", { name: "PDF", exact: true }).click()]);
    const text = execFileSync("pdftotext", ["-raw", await download.path(), "-"], { encoding: "utf8" }).split("\f");
    // The title page, then the script's pages, each carrying the mark.
    expect(text[0]).not.toMatch(/COPY/);
    expect(text[1].replace(/\s+/g, "")).toContain("COPYFORJ.SMITH");
    // The field keeps its text for the next export while the app runs.
    await openTopMenu(page, "Export");
    expect(await page.getByLabel("Watermark (optional)").inputValue()).toBe("  COPY FOR J. SMITH ");
    await app.context.close();
  });

  it("says before writing a PDF that characters print as ?, writes it when asked, and prints accents typed apart", async () => {
    const app = await openApp(site);
    const { page } = app;
    const picker = page.locator('input[data-picker="open-script"]');
    const exportPdf = async () => (await openTopMenu(page, "Export")).getByRole("menuitem", { name: "PDF", exact: true }).click();
    let downloads = 0;
    page.on("download", () => void downloads++);

    const fountain = "Title: Low Tide\n\nEXT. PIER - DAY\n\nRene\u0301e waves 👋 at Ζωή.\n";
    await picker.setInputFiles({ name: "tide.fountain", mimeType: "text/plain", buffer: Buffer.from(fountain) });
    await page.getByText("Opened tide.fountain (Fountain, 1 scene). Undo puts back what you had.").waitFor();
    await exportPdf();
    const toast = page.locator(".toast");
    await toast.getByText("4 characters can't be printed in Courier and show as ?").waitFor();
    expect(downloads).toBe(0);
    const [pdf] = await Promise.all([page.waitForEvent("download"), toast.getByRole("button", { name: "Export anyway" }).click()]);
    expect(pdf.suggestedFilename()).toBe("Low Tide.pdf");
    const text = execFileSync("pdftotext", ["-raw", await pdf.path(), "-"], { encoding: "utf8" });
    expect(text).toContain("Renée waves ? at ???.");

    // Accents alone print: the file is written at once.
    await picker.setInputFiles({ name: "cafe.fountain", mimeType: "text/plain", buffer: Buffer.from("Title: Cafe\u0301\n\nEXT. PIER - DAY\n\nZoe\u0308 sips.\n") });
    await page.getByText("Opened cafe.fountain (Fountain, 1 scene). Undo puts back what you had.").waitFor();
    const [plain] = await Promise.all([page.waitForEvent("download"), exportPdf()]);
    expect(execFileSync("pdftotext", ["-raw", await plain.path(), "-"], { encoding: "utf8" })).toContain("Zoë sips.");
    await app.context.close();
  });

  it("opens the welcome project from the palette, then offers it no more; a template is one undo", async () => {
    const app = await openApp(site);
    const { page } = app;
    await runFromPalette(page, "The Welcome Project");
    await page
      .getByText("Opened the welcome project: a short script with its schedule, call sheet and budget ready to explore.")
      .waitFor();
    expect(await page.locator(".toast").getByRole("button", { name: "Undo" }).count()).toBe(0);
    await page.clock.runFor(500);
    const stored = await app.storage();
    const production = JSON.parse(stored["quillary.production"]);
    expect(production.contacts.map((c: { name: string }) => c.name)).toEqual(["Actor 1", "Actor 2", "Actor 3", "Director", "First AD"]);
    expect(production.callSheets).toHaveLength(1);
    expect(JSON.parse(stored["quillary.budget"]).lines.length).toBeGreaterThan(0);
    // Disabled now, it leaves the palette.
    await page.keyboard.press("Control+j");
    const palette = page.getByRole("dialog", { name: "Jump to anything" });
    await palette.getByRole("textbox").fill("The Welcome Project");
    expect(await palette.getByRole("option").filter({ hasText: "The Welcome Project" }).count()).toBe(0);
    await page.keyboard.press("Escape");

    await (await openTopMenu(page, "File")).getByRole("menuitem", { name: "TV hour", exact: true }).click();
    await page.getByText("Started from the TV hour template. Undo puts back what you had.").waitFor();
    expect(await page.locator('.pm-paper [data-type="act_break"]').count()).toBe(6);
    await page.locator(".toast").getByRole("button", { name: "Undo" }).click();
    expect(await title(app)).toBe("The Long Night");
    expect(await page.locator('.pm-paper [data-type="act_break"]').count()).toBe(0);
    await app.context.close();
  });
});
