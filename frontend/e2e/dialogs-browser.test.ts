// Each dialog in a plain browser, opened from every place that offers it (the top bar's menus, keys,
// the status bar, the palette, which holds the other menus' commands) and closed by its "×", by Escape and by a press outside it.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

type Opener = [where: string, open: (page: Page) => Promise<void>];

const fromMenu = (menu: string, entry: string): Opener => [
  `${menu} › ${entry}`,
  async (page) => {
    await page.locator(".topbar").getByRole("button", { name: menu, exact: true }).click();
    await page.getByRole("menu", { name: menu }).getByRole("menuitem", { name: entry, exact: true }).click();
  },
];
const fromKey = (keys: string): Opener => [keys, (page) => page.keyboard.press(keys)];
const fromStatusBar = (selector: string, name: string): Opener => [`the status bar's ${name}`, (page) => page.locator(selector).click()];
const fromPalette = (action: string): Opener => [
  `the palette's "${action}"`,
  async (page) => {
    await page.keyboard.press("Control+j");
    const field = page.getByRole("dialog", { name: "Jump to anything" }).getByRole("textbox");
    await field.fill(action);
    await page.getByRole("option").filter({ has: page.getByText(action, { exact: true }) }).first().click();
  },
];

const dialogs: [name: string, openers: Opener[]][] = [
  ["Title page", [fromMenu("File", "Title page…"), fromPalette("Title page")]],
  ["View", [fromStatusBar(".view-btn", "View"), fromPalette("View Options")]],
  ["Today", [fromStatusBar(".status-today", "Today"), fromPalette("Writing Goal and Sound"), fromPalette("Today's goal and sound")]],
  ["Later", [fromStatusBar(".status-later", "Later"), fromKey("Control+Shift+L"), fromPalette("Park an idea for later")]],
  ["Keyboard shortcuts", [fromKey("Control+/"), fromPalette("Keyboard Shortcuts")]],
  ["Check spelling", [fromKey("Control+;"), fromPalette("Check Spelling"), fromPalette("Check spelling")]],
  ["Backups", [fromMenu("File", "Backups…"), fromPalette("Backups")]],
  ["Share a read-only link", [fromMenu("Export", "Share a read-only link…"), fromPalette("Share a read-only link")]],
  ["People and devices", [fromMenu("File", "People and devices…"), fromPalette("People and devices")]],
  ["Rename a character", [fromPalette("Rename Character")]],
  ["What's new", [fromPalette("What's New")]],
  ["Tester checklist", [fromPalette("Tester Checklist")]],
];

const closers: [how: string, close: (page: Page, dialog: ReturnType<Page["getByRole"]>) => Promise<void>][] = [
  ["×", (_page, dialog) => dialog.getByRole("button", { name: "Close", exact: true }).first().click()],
  ["Escape", (page) => page.keyboard.press("Escape")],
  [
    "a press outside",
    async (page, dialog) => {
      // A quiet spot of the workspace beside the panel.
      const box = (await dialog.boundingBox())!;
      const ws = (await page.locator(".workspace").boundingBox())!;
      const x = box.x > ws.x + 40 ? ws.x + 10 : ws.x + ws.width - 30;
      await page.mouse.click(x, ws.y + ws.height - 20);
    },
  ],
];

describe("the dialogs", { timeout: 300_000 }, () => {
  it.each(dialogs)("%s opens from each of its places and closes by ×, Escape and an outside press", async (name, openers) => {
    const app = await openApp(site);
    const { page } = app;
    await page.clock.resume();
    const failures: string[] = [];
    for (const [where, open] of openers) {
      for (const [how, close] of closers) {
        await page.locator(".pm-paper [data-type=action]").first().click();
        await open(page);
        const dialog = page.getByRole("dialog", { name, exact: true });
        try {
          await dialog.waitFor();
        } catch {
          failures.push(`not opened from ${where}`);
          break;
        }
        await close(page, dialog);
        try {
          await dialog.waitFor({ state: "hidden" });
        } catch {
          failures.push(`opened from ${where}, not closed by ${how}`);
          await page.keyboard.press("Escape");
        }
      }
    }
    expect(failures).toEqual([]);
    await app.context.close();
  });
});
