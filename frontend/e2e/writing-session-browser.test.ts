// The writing session as the application wires it, in a plain browser: the tour at first start, the
// hourly check-in, the shield's full screen, typewriter scrolling, sound from the first press and
// the note for next time.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openApp, runFromPalette } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

const shots = process.env.FRAMEWICK_SHOTS;
const checkInText = "You've been writing for an hour. A good moment to stretch, drink some water or rest your eyes.";
const prefs = (p: object) => ({ "quillary.prefs": JSON.stringify(p) });

/** Puts the caret at the end of the sample's first action line. */
async function caretInAction(page: Page): Promise<void> {
  await page.locator('.pm-paper [data-type="action"]', { hasText: "A single bulb" }).click();
  await page.keyboard.press("End");
}

describe("the writing session in a browser", { timeout: 180_000 }, () => {
  it("starts the tour by itself for a new writer, holds the welcome-back card meanwhile, and never again", async () => {
    const point = { docId: "x", blockId: "y", note: "", at: Date.parse("2026-03-02T10:00:00Z") - 11 * 60_000 };
    const app = await openApp(site, { "quillary.tour.done": "0", "quillary.resume": JSON.stringify(point) });
    const { page } = app;
    const tour = page.getByRole("dialog", { name: "A quick tour of Framewick Studio" });
    await tour.waitFor();
    expect(await page.getByText("Welcome back.").count()).toBe(0);
    await page.keyboard.press("Escape");
    expect(await tour.count()).toBe(0);
    expect((await app.storage())["quillary.tour.done"]).toBe("1");
    await page.getByText("Welcome back.").waitFor();
    await page.reload();
    await page.locator(".app").waitFor();
    expect(await tour.count()).toBe(0);
    await app.context.close();
  });

  it("checks in after each hour of writing, twice in two hours; a 20-minute pause starts the hour anew", async () => {
    const app = await openApp(site, prefs({ checkIns: true }));
    const { page } = app;
    await caretInAction(page);
    let toasts = 0;
    /** Types one word a minute for `minutes` minutes, counting the check-ins that show. */
    const write = async (minutes: number) => {
      for (let i = 0; i < minutes; i++) {
        await page.keyboard.type(" a");
        await page.clock.runFor(1_000);
        if ((await page.getByText(checkInText).count()) > 0) toasts++;
        await page.clock.runFor(59_000);
      }
    };
    await write(122);
    expect(toasts).toBe(2);
    toasts = 0;
    await write(50);
    await page.clock.runFor(20 * 60_000);
    await write(50);
    expect(toasts).toBe(0);
    await write(12);
    expect(toasts).toBe(1);
    await app.context.close();
  }, 300_000); // four hours of the page's time, a minute at a step

  it("fills the screen in focus mode with the shield, holds notices, and leaving full screen ends focus mode", async () => {
    const app = await openApp(site);
    const { page } = app;
    const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
    const notice = page.getByRole("alert");
    await caretInAction(page);
    await page.keyboard.press("Control+Shift+F");
    await page.locator(".focus-bar").waitFor();
    await expect.poll(fullscreen).toBe(true);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("quillary:notice", { detail: "A notice for later." })));
    expect(await notice.count()).toBe(0);
    // The writer presses Escape in the browser's full screen: focus mode ends, the notice shows.
    await page.evaluate(() => document.exitFullscreen());
    await page.locator(".focus-bar").waitFor({ state: "detached" });
    expect(JSON.parse((await app.storage())["quillary.prefs"]).focus).toBe(false);
    expect(await notice.textContent()).toContain("A notice for later.");
    // Escape on the page leaves focus mode, also when the editor has used the key itself.
    await caretInAction(page);
    await page.keyboard.press("Control+Shift+F");
    await page.locator(".focus-bar").waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".focus-bar").waitFor({ state: "detached" });
    await expect.poll(fullscreen).toBe(false);
    // Without the shield, focus mode leaves the window as it is.
    await page.evaluate(() => {
      const p = JSON.parse(localStorage.getItem("quillary.prefs") ?? "{}");
      localStorage.setItem("quillary.prefs", JSON.stringify({ ...p, shield: false }));
    });
    await page.reload();
    await caretInAction(page);
    await page.keyboard.press("Control+Shift+F");
    await page.locator(".focus-bar").waitFor();
    await page.clock.runFor(500);
    expect(await fullscreen()).toBe(false);
    await app.context.close();
  });

  it("keeps the caret line in the middle of the workspace while typing with typewriter scrolling", async () => {
    const app = await openApp(site, prefs({ typewriter: true, motion: "reduce" }));
    const { page } = app;
    await page.setViewportSize({ width: 1280, height: 600 });
    const paper = page.locator(".pm-paper");
    const last = paper.locator("[data-block]").last();
    await last.scrollIntoViewIfNeeded();
    await last.click();
    await page.keyboard.press("End");
    // Where the caret's line sits from the workspace's middle, once the scroll that follows the key has run
    // (a loaded machine may draw the key's frame late).
    const caretOffset = () =>
      page.evaluate(() => {
        const ws = document.querySelector(".workspace")!.getBoundingClientRect();
        const caret = getSelection()!.getRangeAt(0).getBoundingClientRect();
        return caret.top + caret.height / 2 - (ws.top + ws.height / 2);
      });
    const scrollTop = () => page.evaluate(() => document.querySelector(".workspace")!.scrollTop);
    const room = () =>
      page.evaluate(() => {
        const ws = document.querySelector(".workspace")!;
        return ws.scrollHeight - ws.clientHeight - ws.scrollTop;
      });
    // The page's clock runs on until the scroll has followed the key.
    const holds = (rule: () => Promise<boolean>) =>
      expect.poll(async () => (await page.clock.runFor(50), await rule())).toBe(true);
    await page.keyboard.type("x");
    // The last line can scroll no further than the page's end allows; short of that, it is centred.
    await holds(async () => ((await room()) > 1 ? Math.abs(await caretOffset()) <= 8 : (await caretOffset()) > 0));
    // Near the top of a long script, a line is brought to the middle.
    await paper.locator("[data-block]").nth(6).click();
    await page.keyboard.press("End");
    await page.keyboard.type("y");
    await holds(async () => (await scrollTop()) === 0 || Math.abs(await caretOffset()) <= 8);
    await app.context.close();
  });

  it("starts the stored sound at the first pointer press, once, and changes it from Today", async () => {
    const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(() => {
      const w = window as unknown as { audio: { contexts: number; starts: number } };
      w.audio = { contexts: 0, starts: 0 };
      const Base = window.AudioContext;
      window.AudioContext = class extends Base {
        constructor(options?: AudioContextOptions) {
          super(options);
          w.audio.contexts++;
        }
      };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args: Parameters<typeof start>) {
        w.audio.starts++;
        return start.apply(this, args);
      };
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("quillary.prefs", JSON.stringify({ sound: "rain", volume: 0.5 }));
      }
    });
    await page.goto(site.url);
    await page.locator(".pm-paper").waitFor();
    const audio = () => page.evaluate(() => (window as unknown as { audio: { contexts: number; starts: number } }).audio);
    expect(await audio()).toEqual({ contexts: 0, starts: 0 });
    await page.locator(".pm-paper").click();
    // Rain: white and brown noise, two looping buffers.
    await expect.poll(audio).toEqual({ contexts: 1, starts: 2 });
    await page.locator(".pm-paper").click();
    expect(await audio()).toEqual({ contexts: 1, starts: 2 });
    await page.getByTitle("Today's goal, sprints and sound").click();
    const today = page.getByRole("dialog", { name: "Today" });
    const sound = today.getByRole("radiogroup", { name: "Sound" });
    expect(await sound.getByRole("radio", { checked: true }).textContent()).toBe("Rain");
    if (shots) await page.screenshot({ path: `${shots}/today-sound.png` });
    await sound.getByRole("radio", { name: "Brown noise" }).click();
    expect(await audio()).toEqual({ contexts: 1, starts: 3 });
    await today.getByRole("slider", { name: "Volume" }).fill("0.8");
    await sound.getByRole("radio", { name: "Silence" }).click();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("quillary.prefs") ?? "{}"));
    expect([stored.sound, stored.volume]).toEqual(["off", 0.8]);
    await context.close();
  });

  it("moves the resume point to the line typed in: at once when the page is hidden, else once typing pauses, keeping the note", async () => {
    const app = await openApp(site);
    const { page } = app;
    const resume = (stored: Record<string, string>) => JSON.parse(stored["quillary.resume"] ?? "null") as { docId: string; blockId: string; note: string; at: number } | null;
    const blockOf = (text: string) => page.locator('.pm-paper [data-type="action"]', { hasText: text }).first().getAttribute("data-block");
    await caretInAction(page);
    await page.keyboard.type(" a");
    const first = resume(await app.storage());
    expect(first?.blockId).toBe(await blockOf("A single bulb"));
    expect(first?.at).toBe(await page.evaluate(() => Date.now()));
    await page.evaluate((point) => localStorage.setItem("quillary.resume", JSON.stringify(point)), { ...first!, note: "Lena finds the letter." });
    const other = page.locator('.pm-paper [data-type="action"]').nth(1);
    await other.click();
    await page.keyboard.press("End");
    await page.keyboard.type(" b");
    await page.clock.runFor(600);
    const paused = resume(await page.evaluate(() => Object.fromEntries(Object.entries(localStorage))));
    expect(paused?.blockId).toBe(await other.getAttribute("data-block"));
    expect(paused?.note).toBe("Lena finds the letter.");
    await app.context.close();
  });

  it.each([
    [1440, 900, "the details panel's tab"],
    [1024, 640, "a panel of its own"],
  ])("at %i×%i opens the note for next time when a sprint stops without one, in %s", async (width, height) => {
    const app = await openApp(site);
    const { page } = app;
    await page.setViewportSize({ width, height });
    await caretInAction(page);
    await runFromPalette(page, "Start a 25 Minute Sprint");
    await page.clock.runFor(25 * 60_000 + 1_000);
    const done = page.getByRole("dialog", { name: "Sprint finished" });
    await done.getByRole("button", { name: "Stop for now" }).click();
    await page.clock.runFor(50);
    // Where the window shows the details panel the note opens in its tab, else on its own.
    const inPanel = width > 1100;
    const next = inPanel ? page.getByRole("complementary", { name: "Details" }).getByRole("tabpanel") : page.getByRole("dialog", { name: "Next time" });
    await next.getByText("Where you're headed next, so starting tomorrow is easy.").waitFor();
    if (inPanel) expect(await page.getByRole("tab", { name: "Next time" }).getAttribute("aria-selected")).toBe("true");
    await next.getByRole("textbox").fill("Lena finds the letter.");
    if (shots) await page.screenshot({ path: `${shots}/next-time-${width}.png` });
    const resume = JSON.parse((await app.storage())["quillary.resume"]) as { note: string };
    expect(resume.note).toBe("Lena finds the letter.");
    await app.context.close();
  });
});
