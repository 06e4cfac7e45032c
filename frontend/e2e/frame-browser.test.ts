// The window's frame in a plain browser: its accessibility and that of each pop-over, one Escape
// for the newest panel, and how frame, panels and page sit at the common window widths.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { animationsEnded, openApp, startAppSite, type AppSite, openTopMenu } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

interface AxeResult {
  id: string;
  nodes: { target: string[] }[];
}

/** The rules broken in `scope`; contrast is logged, not held against it. */
async function axeViolations(page: Page, scope: string, what: string): Promise<string[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: axeSource });
  const found = await page.evaluate(async (sel) => {
    const axe = (window as unknown as { axe: { run(ctx: unknown): Promise<{ violations: AxeResult[] }> } }).axe;
    const r = await axe.run({ include: [sel] });
    return r.violations.map((v) => ({ id: v.id, nodes: v.nodes.map((n) => ({ target: n.target.map(String) })) }));
  }, scope);
  const contrast = found.filter((v) => v.id === "color-contrast");
  if (contrast.length > 0) console.log(`${what}: low contrast at`, contrast.flatMap((v) => v.nodes.map((n) => n.target.join(" "))).join(", "));
  return found.filter((v) => v.id !== "color-contrast").map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

const popovers: { name: string; open(page: Page): Promise<void> }[] = [
  { name: "View", open: (page) => page.locator(".statusbar .view-btn").click() },
  { name: "Today", open: (page) => page.locator(".statusbar .status-today").click() },
  { name: "Later", open: (page) => page.locator(".statusbar .status-later").click() },
  { name: "Keyboard shortcuts", open: (page) => page.keyboard.press("Control+/") },
  {
    name: "Title page",
    open: async (page) => {
      await (await openTopMenu(page, "File")).getByRole("menuitem", { name: "Title page…" }).click();
    },
  },
];

describe("the frame", { timeout: 180_000 }, () => {
  it("passes the accessibility rules, as does each pop-over, which gives focus back to its opener", async () => {
    // The rules' script comes in inline, which the page's policy refuses.
    const app = await openApp(site, {}, { bypassCSP: true });
    const { page } = app;
    // The rules wait on timers.
    await page.clock.resume();
    expect(await axeViolations(page, ".app", "frame")).toEqual([]);
    for (const p of popovers) {
      await page.locator(".statusbar .save-status").click();
      await p.open(page);
      const dialog = page.getByRole("dialog", { name: p.name });
      await dialog.waitFor();
      expect(await dialog.evaluate((el) => el.contains(document.activeElement))).toBe(true);
      expect(await axeViolations(page, ".popover", p.name)).toEqual([]);
      await page.keyboard.press("Escape");
      expect(await dialog.count()).toBe(0);
    }
    await app.context.close();
  });

  it("loads the interface faces from the app's own files", async () => {
    const app = await openApp(site);
    const faces = await app.page.evaluate(async () => {
      const loaded = await Promise.all(["14px Figtree", "600 14px Figtree", "11px Inter", "18px Literata", "ā 14px Figtree"].map((f) => document.fonts.load(f.replace("ā ", ""), f.startsWith("ā") ? "ā" : undefined)));
      return loaded.map((list) => list.filter((face) => face.status === "loaded").length);
    });
    expect(faces.every((n) => n > 0)).toBe(true);
    await app.context.close();
  });

  it("keeps one dialog open at a time, and closes only the newest panel on one Escape, then the one beneath", async () => {
    const app = await openApp(site);
    const { page } = app;
    const opener = page.locator(".statusbar .status-today");
    await opener.click();
    const today = page.getByRole("dialog", { name: "Today" });
    await today.waitFor();
    // Another dialog takes the place of the open one.
    await page.keyboard.press("Control+/");
    const keys = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    await keys.waitFor();
    expect(await today.count()).toBe(0);
    await page.keyboard.press("Escape");
    expect(await keys.count()).toBe(0);
    // The palette opens beside a dialog; Escape closes it first.
    await opener.click();
    await today.waitFor();
    await page.keyboard.press("Control+k");
    const palette = page.getByRole("dialog", { name: "Jump to anything" });
    await palette.waitFor();
    await page.keyboard.press("Escape");
    expect([await palette.count(), await today.count()]).toEqual([0, 1]);
    await page.keyboard.press("Escape");
    expect(await today.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.classList.contains("status-today"))).toBe(true);
    await app.context.close();
  });

  it.each([1024, 1200, 1280, 1440, 1600])("at %i px keeps the frame, a pop-over and a toast inside the window", async (width) => {
    const app = await openApp(site);
    const { page } = app;
    await page.setViewportSize({ width, height: 800 });
    await page.locator(".statusbar .view-btn").click();
    const box = await page.locator(".popover").boundingBox();
    await page.keyboard.press("Escape");
    expect(box).not.toBeNull();
    expect(box!.x).toBeGreaterThanOrEqual(0);
    expect(box!.x + box!.width).toBeLessThanOrEqual(width);
    await page.locator(".pm-paper").first().click();
    await page.keyboard.press("Control+s");
    const toast = await page.locator(".toast").boundingBox();
    expect(toast!.x).toBeGreaterThanOrEqual(0);
    expect(toast!.x + toast!.width).toBeLessThanOrEqual(width);
    await page.locator(".statusbar .view-btn").click();
    await page.locator(".popover").waitFor();
    const bar = await page.locator(".statusbar").boundingBox();
    expect(bar!.x + bar!.width).toBeLessThanOrEqual(width);
    await animationsEnded(page); // the pop-over's fade-in
    await page.screenshot({ path: `/tmp/frame-${width}.png` });
    const sizes = await page.evaluate(() => {
      const work = document.querySelector<HTMLElement>(".workspace")!;
      const edges = () => {
        const paper = document.querySelector(".paper")!.getBoundingClientRect();
        const box = work.getBoundingClientRect();
        return { paper: [paper.left, paper.right], work: [box.left, box.left + work.clientWidth] };
      };
      work.scrollLeft = 0;
      const start = edges();
      work.scrollLeft = work.scrollWidth;
      const end = edges();
      work.scrollLeft = 0;
      return { start, end };
    });
    // The page starts inside its workspace and, where it is the wider, scrolls sideways to its right edge.
    expect(sizes.start.paper[0]).toBeGreaterThanOrEqual(sizes.start.work[0]);
    expect(sizes.end.paper[1]).toBeLessThanOrEqual(sizes.end.work[1]);
    await app.context.close();
  });
});
