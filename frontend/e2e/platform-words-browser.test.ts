// In a browser on Linux the frame's panels name this computer and its desktop, never a Mac: the
// sharing dialogs, the table read's voices, the view options with the distraction shield's hint,
// the backups, the menus, the palette, the status bar and every step of the tour.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { animationsEnded, openApp, openTopMenu, runFromPalette } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const shots = process.env.FRAMEWICK_SCREENSHOTS;

/** Words of another platform, in any text a writer can see or hover. */
const macWords = /\bMac\b|\bMac's\b|Dock|Control Center|System Settings|Finder|⌘|⌥/;

/** The visible text, titles, labels and placeholders under `root` that name a Mac. */
async function macTexts(root: Locator): Promise<string[]> {
  const texts = await root.evaluate((el) => {
    const out = [(el as HTMLElement).innerText];
    for (const node of el.querySelectorAll("[title], [aria-label], [placeholder]")) {
      for (const a of ["title", "aria-label", "placeholder"]) {
        const v = node.getAttribute(a);
        if (v) out.push(v);
      }
    }
    return out.flatMap((t) => t.split("\n"));
  });
  return texts.filter((t) => macWords.test(t));
}

// In a browser the top bar holds File, Revisions and Export.
const openMenuEntry = async (page: Page, menu: "File" | "Export", entry: string) =>
  (await openTopMenu(page, menu)).getByRole("menuitem", { name: entry, exact: true }).click();

// A page whose speech synthesis has no voices at all, as on a desktop without a speech engine.
function noVoices() {
  class Utterance {
    constructor(public text: string) {}
  }
  Object.defineProperty(window, "SpeechSynthesisUtterance", { value: Utterance, configurable: true });
  Object.defineProperty(window, "speechSynthesis", {
    configurable: true,
    value: { getVoices: () => [], speak: () => undefined, cancel: () => undefined, addEventListener: () => undefined, removeEventListener: () => undefined },
  });
}

describe("the platform's words in a browser on Linux", { timeout: 180_000 }, () => {
  it("name this computer and the desktop in every panel, menu and tour step", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.clock.resume();
    const found: string[] = [];
    const look = async (where: string, root: Locator, shows: string[]) => {
      const text = () => root.evaluate((el) => (el as HTMLElement).innerText + " " + [...el.querySelectorAll("[title]")].map((n) => n.getAttribute("title")).join(" "));
      for (const words of shows) await expect.poll(text, { message: where }).toContain(words);
      found.push(...(await macTexts(root)).map((t) => `${where}: ${t}`));
    };

    await look("the frame", page.locator(".app"), []);
    expect(await page.locator(".save-status").getAttribute("title")).toBe("Saved in this browser");

    await openMenuEntry(page, "File", "People and devices…");
    const devices = page.getByRole("dialog", { name: "People and devices" });
    await devices.waitFor();
    await look("People and devices", devices, ["runs in the Framewick Studio desktop app"]);
    if (shots) await devices.screenshot({ path: `${shots}/words-devices.png` });
    await page.keyboard.press("Escape");

    await openMenuEntry(page, "Export", "Share a read-only link…");
    const share = page.getByRole("dialog", { name: "Share a read-only link" });
    await share.waitFor();
    await look("Share a read-only link", share, []);
    await page.keyboard.press("Escape");

    await openMenuEntry(page, "File", "Backups…");
    const backups = page.getByRole("dialog", { name: "Backups" });
    await backups.waitFor();
    await look("Backups", backups, ["Backups to a folder work in the desktop app."]);
    await page.keyboard.press("Escape");

    await page.locator(".view-btn").click();
    const view = page.getByRole("dialog", { name: "View" });
    await view.waitFor();
    await look("View", view, [
      "(follows your desktop)",
      "hiding the desktop's panels",
      "For desktop notifications, turn on Do Not Disturb in your desktop's settings too.",
      "Also follows Reduce motion in your desktop's settings.",
    ]);
    if (shots) {
      await view.screenshot({ path: `${shots}/words-view.png` });
      await page.emulateMedia({ colorScheme: "dark" });
      await animationsEnded(page);
      await view.screenshot({ path: `${shots}/words-view-dark.png` });
      await page.emulateMedia({ colorScheme: "light" });
    }
    await page.keyboard.press("Escape");

    await page.locator(".topbar").getByRole("button", { name: "File", exact: true }).click();
    const fileMenu = page.getByRole("menu", { name: "File" });
    await fileMenu.waitFor();
    await look("the File menu", fileMenu, []);
    await page.keyboard.press("Escape");

    await page.keyboard.press("Control+j");
    const palette = page.getByRole("dialog", { name: "Jump to anything" });
    await palette.waitFor();
    await look("the palette", palette, []);
    for (const [action, hint] of [["Table read", "Hear the script in the computer's own voices"], ["Check spelling", "On this computer; names and places are left alone"]]) {
      await palette.getByRole("textbox").fill(action);
      await look(`the palette's "${action}"`, palette, [hint]);
    }
    await page.keyboard.press("Escape");
    expect(found).toEqual([]);

    await app.context.close();
  });

  it("says where to add voices on this computer", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.addInitScript(noVoices);
    await page.reload();
    await page.locator(".pm-paper").waitFor();
    await page.clock.resume();
    await runFromPalette(page, "Table Read");
    const bar = page.getByRole("region", { name: "Table read" });
    await bar.waitFor();
    await bar.getByRole("button", { name: "Voices" }).click();
    const voices = bar.getByRole("group", { name: "Voices" });
    await voices.waitFor();
    expect(await macTexts(bar)).toEqual([]);
    expect(await voices.innerText()).toContain("No voices found on this computer. Add some in your desktop's speech settings.");
    expect(await bar.innerText()).toContain("Read by this computer's own voices. Nothing is sent anywhere.");
    if (shots) {
      await page.screenshot({ path: `${shots}/words-voices.png` });
      await page.emulateMedia({ colorScheme: "dark" });
      await animationsEnded(page);
      await page.screenshot({ path: `${shots}/words-voices-dark.png` });
    }
    await app.context.close();
  });

  it("walks the tour without a Mac in it, following the desktop at the end", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.clock.resume();
    await runFromPalette(page, "Show the Tour");
    const tour = page.getByRole("dialog", { name: "A quick tour of Framewick Studio" });
    await tour.waitFor();
    const said: string[] = [];
    for (let i = 0; i < 14 && (await tour.getByText("You're set").count()) === 0; i++) {
      said.push(await tour.innerText());
      await page.keyboard.press("ArrowRight");
    }
    expect(said.length).toBeGreaterThan(8);
    expect(said.filter((t) => macWords.test(t))).toEqual([]);
    expect(said.join("\n")).toContain("Warm paper by day, a dim desk at night, or follow your desktop.");
    expect(said.join("\n")).toContain("Ctrl+K");
    await app.context.close();
  });
});
