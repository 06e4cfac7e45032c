// The script page as drawn, read from screenshots compared within one run: where the ink of a full
// action line falls, how dialogue wraps, the same ink in every theme, and a theme or a pop-over
// that comes and goes leaving no trace.
import pixelmatch from "pixelmatch";
import { PNG } from "pngjs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { scriptFormats, wrapText, charsPerLine, type ScriptDocument } from "../model";
import { openApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

// Underscores ink their whole cell, so the line's ink runs from its first cell to its last.
const sixty = "_The kettle screams. Mara lifts it off the stove and pours._";
const thirtyFive = "Put the kettle on, we'll talk after";
const thirtySix = "Put the kettle on, and we will talk.";

const doc: ScriptDocument = {
  id: "doc_pixels",
  format: "feature",
  titlePage: { title: "Pixels" },
  blocks: [
    { id: "p0", type: "action", text: sixty },
    { id: "p1", type: "character", text: "MARA" },
    { id: "p2", type: "dialogue", text: thirtyFive },
    { id: "p3", type: "character", text: "JON" },
    { id: "p4", type: "dialogue", text: thirtySix },
  ],
};

/** The app at `width` with the script stored, motion off so colours land at once. */
async function open(width: number, theme = "linen") {
  const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.prefs": JSON.stringify({ theme, motion: "reduce" }) });
  await app.page.setViewportSize({ width, height: 1300 });
  await app.page.locator(".paper .block").first().waitFor();
  await app.page.evaluate(() => document.fonts.ready.then(() => undefined));
  return app;
}

/** A screenshot of the paper with the paper's own box and the frame's inch. */
async function paperShot(page: Page) {
  // Where the page is wider than its work area it scrolls sideways under the panel beside it: let
  // the whole sheet show for the picture, at the size the frame gives it.
  await page.addStyleTag({ content: ".workspace { overflow: visible !important } .details, .format-check { visibility: hidden !important }" });
  const paper = page.locator(".paper").first();
  const inch = await page.locator(".app").evaluate((el) => parseFloat(getComputedStyle(el).getPropertyValue("--in")));
  const png = PNG.sync.read(await paper.screenshot());
  return { png, inch };
}

/** Which pixels carry ink: a third of the way or more from the paper's colour (taken at the top-left corner) to the ink's. */
function inkMask(png: PNG): Uint8Array {
  const { data, width, height } = png;
  const lum = (i: number) => 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
  const paper = lum((4 * width + 4) * 4);
  let darkest = paper;
  let lightest = paper;
  for (let i = 0; i < width * height * 4; i += 4) {
    darkest = Math.min(darkest, lum(i));
    lightest = Math.max(lightest, lum(i));
  }
  const ink = Math.abs(darkest - paper) > Math.abs(lightest - paper) ? darkest : lightest;
  const mask = new Uint8Array(width * height);
  for (let p = 0; p < width * height; p++) mask[p] = Math.abs(lum(p * 4) - paper) > Math.abs(ink - paper) / 3 ? 1 : 0;
  return mask;
}

/** The inked columns and rows inside a band of rows [top, bottom). */
function inkSpan(mask: Uint8Array, width: number, top: number, bottom: number) {
  let left = Infinity;
  let right = -Infinity;
  for (let y = Math.floor(top); y < Math.ceil(bottom); y++)
    for (let x = 0; x < width; x++)
      if (mask[y * width + x]) {
        left = Math.min(left, x);
        right = Math.max(right, x + 1);
      }
  return { left, right };
}

/** Bands of consecutive inked rows between two heights. */
function inkRows(mask: Uint8Array, width: number, top: number, bottom: number): number {
  let rows = 0;
  let inked = false;
  for (let y = Math.floor(top); y < Math.ceil(bottom); y++) {
    let any = false;
    for (let x = 0; x < width && !any; x++) any = mask[y * width + x] === 1;
    if (any && !inked) rows++;
    inked = any;
  }
  return rows;
}

async function blockBand(page: Page, id: string) {
  return page.evaluate((id) => {
    const paper = document.querySelector(".paper")!.getBoundingClientRect();
    const r = document.querySelector(`[data-block="${id}"]`)!.getBoundingClientRect();
    return { top: r.top - paper.top, bottom: r.bottom - paper.top };
  }, id);
}

describe("the page's ink", { timeout: 180_000 }, () => {
  it.each([1200, 1600])("at %i px a 60-character action line inks 1.5 to 7.5 inches, its row the first at 1 inch", async (width) => {
    const app = await open(width);
    const { png, inch } = await paperShot(app.page);
    expect(inch).toBe(width === 1200 ? 76 : 84);
    const mask = inkMask(png);
    const band = await blockBand(app.page, "p0");
    expect(band.top).toBeCloseTo(inch, 0);
    const span = inkSpan(mask, png.width, band.top, band.bottom);
    expect(Math.abs(span.left - 1.5 * inch)).toBeLessThanOrEqual(1);
    expect(Math.abs(span.right - 7.5 * inch)).toBeLessThanOrEqual(1);
    // Nothing above the first row.
    expect(inkRows(mask, png.width, 0, band.top)).toBe(0);
    await app.context.close();
  });

  it("keeps 35 dialogue characters on one row and wraps 36 as the printed page does", async () => {
    const app = await open(1280);
    const { png } = await paperShot(app.page);
    const mask = inkMask(png);
    const dialogue = scriptFormats.feature.elements.dialogue!;
    for (const [id, text] of [["p2", thirtyFive], ["p4", thirtySix]] as const) {
      const band = await blockBand(app.page, id);
      expect(inkRows(mask, png.width, band.top, band.bottom), id).toBe(wrapText(text, charsPerLine(scriptFormats.feature, dialogue)).length);
    }
    expect(wrapText(thirtyFive, 35)).toHaveLength(1);
    expect(wrapText(thirtySix, 35)).toHaveLength(2);
    await app.context.close();
  });

  it("lays the same ink in all five themes", async () => {
    const masks: Uint8Array[] = [];
    let width = 0;
    for (const theme of ["linen", "mist", "dusk", "night", "auto"]) {
      const app = await open(1280, theme);
      await app.page.mouse.move(0, 0);
      const { png } = await paperShot(app.page);
      width = png.width;
      masks.push(inkMask(png));
      await app.context.close();
    }
    // Light type on dark paper is smoothed a shade differently at its edges, so strokes may be a
    // pixel thicker or thinner; ink with none within a pixel in the other theme is ink out of place.
    const [first] = masks;
    const near = (m: Uint8Array, i: number) => {
      for (const dy of [-width, 0, width]) for (const dx of [-1, 0, 1]) if (m[i + dy + dx] === 1) return true;
      return false;
    };
    const astray = (m: Uint8Array) => {
      let n = 0;
      for (let i = 0; i < m.length; i++) if (m[i] !== first[i] && !(near(first, i) && near(m, i))) n++;
      return n;
    };
    expect(first.reduce((n, v) => n + v, 0)).toBeGreaterThan(1000);
    expect(masks.map(astray)).toEqual([0, 0, 0, 0, 0]);
  });

  it("leaves identical pixels after a theme there and back, and a pop-over opened and closed", async () => {
    const app = await open(1280);
    const { page } = app;
    const shot = async () => PNG.sync.read(await page.screenshot());
    const same = (a: PNG, b: PNG) => pixelmatch(a.data, b.data, undefined, a.width, a.height, { threshold: 0 });
    const view = page.locator(".statusbar .view-btn");
    await view.focus();
    await page.keyboard.press("Shift");
    const before = await shot();
    await page.keyboard.press("Enter");
    await page.getByRole("dialog", { name: "View" }).waitFor();
    await page.getByRole("radio", { name: "Night" }).click();
    expect(await page.locator("html").getAttribute("data-theme")).toBe("night");
    await page.getByRole("radio", { name: "Linen" }).click();
    await page.keyboard.press("Escape");
    await view.focus();
    await page.keyboard.press("Shift");
    expect(same(before, await shot())).toBe(0);
    await page.keyboard.press("Enter");
    await page.getByRole("dialog", { name: "View" }).waitFor();
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);
    expect(same(before, await shot())).toBe(0);
    await app.context.close();
  });
});
