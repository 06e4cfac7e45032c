// The window's layout in a plain browser: the frame's boxes at the common widths, the page never
// wider than its workspace, the drop zone's count, the keyboard's way through the frame and the
// tour's targets.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { frameTourSteps } from "../writer/tourSteps";
import { openApp, openTopMenu } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

const shots = process.env.FRAMEWICK_SHOTS;

/** The boxes of the frame's parts, left and right edges in CSS pixels; null for a part not shown. */
function frameBoxes(page: Page) {
  return page.evaluate(() => {
    const box = (sel: string) => {
      const el = document.querySelector(sel);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { left: Math.round(r.left), right: Math.round(r.right), top: Math.round(r.top), bottom: Math.round(r.bottom), width: Math.round(r.width) };
    };
    return {
      sidebar: box(".sidebar"),
      topbar: box(".topbar"),
      cards: box(".scene-cards"),
      workspace: box(".workspace"),
      details: box(".details"),
      checks: box(".frame-row > .format-check"),
      statusbar: box(".statusbar"),
      paper: box(".paper"),
      inch: parseFloat(getComputedStyle(document.querySelector(".app")!).getPropertyValue("--in")),
      className: document.querySelector(".app")!.className,
    };
  });
}

/** Resizes the window and waits until the frame has followed it (the page's own clock stands still). */
async function setWidth(page: Page, width: number): Promise<void> {
  await page.setViewportSize({ width, height: 900 });
  let last = "";
  for (const end = Date.now() + 60_000; Date.now() < end; ) {
    await page.waitForTimeout(50);
    const now = await page.evaluate(() => {
      const app = document.querySelector(".app");
      return `${window.innerWidth} ${app?.className} ${app?.getAttribute("style")}`;
    });
    if (now === last && now.startsWith(`${width} `)) return;
    last = now;
  }
}

/**
 * The page is never out of reach on the left: it starts inside its work area, and where it is wider
 * than the work area, scrolling the work area to its right end brings the page's right edge in.
 */
async function pageWithinReach(page: Page): Promise<{ whole: boolean }> {
  const b = await frameBoxes(page);
  expect(b.paper!.left).toBeGreaterThanOrEqual(b.workspace!.left);
  const whole = b.paper!.right <= b.workspace!.right;
  await page.evaluate(() => {
    const ws = document.querySelector(".workspace")!;
    ws.scrollLeft = ws.scrollWidth;
  });
  const scrolled = await frameBoxes(page);
  expect(scrolled.paper!.right).toBeLessThanOrEqual(scrolled.workspace!.right);
  await page.evaluate(() => void (document.querySelector(".workspace")!.scrollLeft = 0));
  return { whole };
}

describe("the window's layout", { timeout: 180_000 }, () => {
  // width → sidebar, cards, details, inch, page whole in view
  it.each([
    [1024, true, false, false, 84, true],
    [1101, true, true, true, 76, false],
    [1200, true, true, true, 76, false],
    [1280, true, true, true, 76, false],
    [1440, true, true, true, 76, true],
    [1600, true, true, true, 84, true],
  ] as const)("at %i px lays the frame out with the page within reach in its workspace", async (width, sidebar, cards, details, inch, whole) => {
    const app = await openApp(site);
    const { page } = app;
    await setWidth(page, width);
    await page.locator(".paper").waitFor();
    const b = await frameBoxes(page);
    if (shots) await page.screenshot({ path: `${shots}/layout-${width}.png` });
    expect([b.sidebar !== null, b.cards !== null, b.details !== null, b.inch]).toEqual([sidebar, cards, details, inch]);
    expect(b.sidebar!.width).toBe(228);
    if (b.cards) expect([b.cards.left, b.cards.width]).toEqual([228, 236]);
    if (b.details) expect([b.details.right, b.details.width]).toEqual([width, 290]);
    expect(b.topbar!.left).toBe(228);
    expect(b.statusbar).toMatchObject({ left: 0, right: width, bottom: 900 });
    expect(b.statusbar!.bottom - b.statusbar!.top).toBe(34);
    // The page is its inch wide, whole in view where the window holds it, else a scroll away.
    expect(b.paper!.width).toBe(Math.round(8.5 * inch));
    expect(await pageWithinReach(page)).toEqual({ whole });
    await app.context.close();
  });

  it("keeps the checks panel beside the cards, the page within reach", async () => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify({ showChecks: true }) });
    const { page } = app;
    for (const [width, cards] of [[1024, false], [1200, true], [1440, true], [1600, true]] as const) {
      await setWidth(page, width);
      await page.locator(".frame-row > .format-check").waitFor();
      const b = await frameBoxes(page);
      if (shots) await page.screenshot({ path: `${shots}/layout-checks-${width}.png` });
      expect(b.details).toBeNull();
      expect(b.cards !== null).toBe(cards);
      expect(b.checks!.width).toBe(340);
      expect(b.className).not.toContain("no-side");
      await pageWithinReach(page);
    }
    await app.context.close();
  });

  it("shows the drop zone for file drags only, counting enter against leave", async () => {
    const app = await openApp(site);
    const { page } = app;
    const fire = (type: string, files: boolean, on = ".workspace") =>
      page.evaluate(
        ([type, files, on]) => {
          const data = new DataTransfer();
          if (files) data.items.add(new File(["INT. HALL - DAY"], "a.fountain", { type: "text/plain" }));
          else data.setData("text/plain", "words");
          document.querySelector(on as string)!.dispatchEvent(new DragEvent(type as string, { bubbles: true, cancelable: true, dataTransfer: data }));
        },
        [type, files, on] as const,
      );
    const zone = page.locator(".drop-zone");
    await fire("dragenter", false);
    expect(await zone.count()).toBe(0);
    await fire("dragenter", true);
    await fire("dragenter", true, ".paper");
    await fire("dragleave", true);
    expect(await zone.textContent()).toBe("Drop a script to open itPDF, Final Draft, Fountain, Word, RTF, Fade In, Highland, Celtx or plain text");
    await fire("dragleave", true, ".paper");
    expect(await zone.count()).toBe(0);
    // Two files dropped: only the first opens.
    await fire("dragenter", true);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(["INT. HALL - DAY\n\nA door.\n"], "first.fountain", { type: "text/plain" }));
      data.items.add(new File(["EXT. GARDEN - NIGHT\n\nRain.\n"], "second.fountain", { type: "text/plain" }));
      document.querySelector(".paper")!.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data }));
    });
    expect(await zone.count()).toBe(0);
    await page.locator(".pm-paper", { hasText: "HALL" }).waitFor();
    expect(await page.locator(".pm-paper").textContent()).not.toContain("GARDEN");
    await app.context.close();
  });

  it("takes Tab from \"Skip to the page\" through sidebar, top bar and cards to the page, and on from the details to the status bar", async () => {
    const app = await openApp(site);
    const { page } = app;
    await setWidth(page, 1600);
    const region = () =>
      page.evaluate(() => {
        const el = document.activeElement!;
        if (el.classList.contains("skip-link")) return "skip";
        for (const r of ["sidebar", "topbar", "scene-cards", "pm-paper", "workspace", "details", "statusbar"]) if (el.closest(`.${r}`)) return r;
        return el.tagName;
      });
    await page.keyboard.press("Tab");
    expect(await region()).toBe("skip");
    expect(await page.evaluate(() => document.activeElement!.textContent)).toBe("Skip to the page");
    const order = ["skip"];
    for (let i = 0; i < 80 && order[order.length - 1] !== "pm-paper"; i++) {
      await page.keyboard.press("Tab");
      const r = await region();
      if (r !== order[order.length - 1]) order.push(r);
    }
    expect(order).toEqual(["skip", "sidebar", "topbar", "scene-cards", "workspace", "pm-paper"]);
    // Tab in the page changes the line's type, so the way on starts at the details panel.
    await page.locator(".details [role=tab]").first().focus();
    const after = ["details"];
    for (let i = 0; i < 40 && after[after.length - 1] !== "statusbar"; i++) {
      await page.keyboard.press("Tab");
      const r = await region();
      if (r !== after[after.length - 1]) after.push(r);
    }
    expect(after).toEqual(["details", "statusbar"]);
    // The skip link moves the focus to the workspace.
    await page.keyboard.press("Shift+Tab");
    await page.locator(".skip-link").focus();
    await page.keyboard.press("Enter");
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("workspace");
    await app.context.close();
  });

  it("finds a visible element for every step of the tour", async () => {
    const app = await openApp(site);
    const { page } = app;
    await setWidth(page, 1600);
    await page.locator(".paper").waitFor();
    const targets = frameTourSteps({ showScript: () => {}, native: false, mac: false }).flatMap((s) => (s.target ? [s.target] : []));
    expect(targets).toHaveLength(11);
    const hidden = await page.evaluate(
      (list) => list.filter((sel) => ![...document.querySelectorAll(sel)].some((el) => el.getBoundingClientRect().width > 0 && el.getBoundingClientRect().height > 0)),
      targets,
    );
    expect(hidden).toEqual([]);
    await app.context.close();
  });

  it("hides sidebar, top bar and side panels in focus mode, on the dark focus palette whatever the theme", async () => {
    const app = await openApp(site, { "quillary.prefs": JSON.stringify({ theme: "mist", motion: "reduce" }) });
    const { page } = app;
    await setWidth(page, 1600);
    await page.locator(".topbar .focus-btn").click();
    const b = await frameBoxes(page);
    expect([b.sidebar, b.topbar, b.cards, b.details]).toEqual([null, null, null, null]);
    expect(b.className).toContain("focus");
    expect(b.workspace!.left).toBe(0);
    expect(await page.locator(".paper").evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(30, 28, 25)");
    await page.keyboard.press("Escape");
    expect((await frameBoxes(page)).sidebar).not.toBeNull();
    await app.context.close();
  });

  it("marks the project with the sidebar title's first letter and cuts a title at 2,000 characters with a notice", async () => {
    const app = await openApp(site);
    const { page } = app;
    const title = page.locator(".sidebar").getByLabel("Title");
    await title.fill("");
    expect(await page.locator(".project-mark").textContent()).toBe("S");
    await title.fill(`low tide ${"x".repeat(2_000)}`);
    expect(await page.locator(".project-mark").textContent()).toBe("L");
    expect((await title.inputValue()).length).toBe(2_000);
    expect(await page.locator(".notice").textContent()).toContain("A title page field holds at most 2,000 characters, so the rest was left out.");
    // The sidebar's groups follow the format: a novel has only the Write stage.
    await (await openTopMenu(page, "File")).getByRole("group", { name: "Format" }).getByRole("menuitemcheckbox", { name: /Novel/ }).click();
    expect(await page.locator(".sidebar .side-group").evaluateAll((els) => els.map((el) => el.getAttribute("data-stage")))).toEqual(["Write"]);
    expect(await page.locator(".sidebar .side-link").allTextContents()).toEqual(["Script", "Outline and beats", "Pages"]);
    await app.context.close();
  });

  it.each(["linen", "night"])("keeps a notice in view at the top of the work area while the place is scrolled far down (%s)", async (theme) => {
    const blocks = Array.from({ length: 240 }, (_, i) => ({ id: `b${i}`, type: "action", text: `Line ${i + 1} of a long night.` }));
    const doc = { id: "doc_long", format: "feature", titlePage: { title: "Long" }, blocks };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.prefs": JSON.stringify({ theme }) });
    const { page } = app;
    const workspace = page.locator(".workspace");
    await workspace.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expect.poll(() => workspace.evaluate((el) => el.scrollTop)).toBeGreaterThan(2_000);
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "bad.quillary", mimeType: "application/json", buffer: Buffer.from("{}") });
    const notice = page.getByRole("alert").filter({ hasText: "Could not open bad.quillary" });
    await notice.waitFor();
    const [area, box] = await Promise.all([workspace.boundingBox(), notice.boundingBox()]);
    expect(box!.y).toBeGreaterThanOrEqual(area!.y);
    expect(box!.y + box!.height).toBeLessThanOrEqual(area!.y + area!.height);
    // It stands over what is scrolled under it, so it is drawn on a ground of its own.
    expect(await notice.evaluate((el) => getComputedStyle(el).backgroundColor)).not.toMatch(/rgba\(.*, 0\)$|transparent/);
    if (shots) await page.screenshot({ path: `${shots}/notice-scrolled-${theme}.png` });
    // Dismissed, it leaves the place where it was.
    const top = await workspace.evaluate((el) => el.scrollTop);
    await notice.getByRole("button").click();
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(Math.abs((await workspace.evaluate((el) => el.scrollTop)) - top)).toBeLessThan(200);
    await app.context.close();
  });
});
