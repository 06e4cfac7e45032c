// The script page in the application, in headless Chromium: every format's paper, type and
// element boxes measured against the format's numbers, wrapping against wrapText, the font in use,
// zoom, and no request leaving the app's own origin.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { charsPerLine, scriptFormats, wrapText, type Block, type BlockType, type FormatId, type ScriptDocument } from "../model";
import { pitchStorageKey } from "../editor/pagePitch";
import { startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

/** Screenshots go here when the variable is set, for a person to look at. */
const shots = process.env.FRAMEWICK_SHOTS;

/** 60 characters, then the same with a full stop: one row, then two, as wrapText wraps them. */
const sixty = "The kettle screams. Mara lifts it off the stove and pours it";
const sixtyOne = `${sixty}.`;

/** A short script of a screen format holding every element the measurements need. */
function screenScript(format: FormatId): ScriptDocument {
  const line = (type: BlockType, text: string, i: number): Block => ({ id: `${format}_${i}`, type, text });
  const lines: [BlockType, string][] = [
    ["scene_heading", "int. kitchen - night"],
    ["action", "Rain against the window. A kettle on a low flame."],
    ["character", "Mara"],
    ["parenthetical", "(quietly)"],
    ["dialogue", "You came back. I didn't think you would, not after the way we left it last winter."],
    ["action", sixty],
    ["action", sixtyOne],
    ["transition", "cut to:"],
  ];
  return { id: `doc_${format}`, format, titlePage: { title: `A ${format} page` }, blocks: lines.map(([t, s], i) => line(t, s, i)) };
}

const novelScript: ScriptDocument = {
  id: "doc_novel",
  format: "novel",
  titlePage: { title: "A novel page" },
  blocks: [
    { id: "n0", type: "chapter_heading", text: "Chapter One" },
    {
      id: "n1",
      type: "paragraph",
      text: "The house at the end of the lane had stood empty for eleven years when Mara came back to it, and the first thing she noticed was the smell of rain in the hall.",
    },
    { id: "n2", type: "scene_break", text: "#" },
    { id: "n3", type: "paragraph", text: "Nobody answered." },
  ],
};

/** Opens the app with a script stored as the browser's draft, listing every request the page makes. */
async function openWith(doc: ScriptDocument | null, stored: Record<string, string> = {}): Promise<{ page: Page; requests: string[]; close(): Promise<void> }> {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 1000 } });
  const page = await context.newPage();
  const requests: string[] = [];
  page.on("request", (r) => requests.push(r.url()));
  if (doc) await page.addInitScript((draft) => localStorage.setItem("quillary.draft", draft), JSON.stringify(doc));
  await page.addInitScript((items) => {
    for (const [k, v] of Object.entries(items)) if (!sessionStorage.getItem(`seeded ${k}`)) (sessionStorage.setItem(`seeded ${k}`, "1"), localStorage.setItem(k, v));
  }, stored);
  await page.goto(site.url);
  await page.locator(".script-sheet .paper").waitFor();
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  return { page, requests, close: () => context.close() };
}

/** Each block's box in CSS pixels from the paper's top-left corner, with the paper's own size. */
async function measure(page: Page, selector: string) {
  return page.evaluate((sel) => {
    const paper = document.querySelector(".script-sheet .paper") as HTMLElement;
    const at = paper.getBoundingClientRect();
    const style = getComputedStyle(paper);
    const boxes = [...paper.querySelectorAll<HTMLElement>(sel)].map((el) => {
      const r = el.getBoundingClientRect();
      return { type: el.dataset.type ?? el.className, left: r.left - at.left, width: r.width, height: r.height, top: r.top - at.top };
    });
    // One inch of paper at zoom 1: the frame's --in.
    const inch = parseFloat(getComputedStyle(paper.closest(".app") ?? document.documentElement).getPropertyValue("--in"));
    return {
      inch,
      width: at.width,
      minHeight: parseFloat(style.minHeight),
      paddingTop: parseFloat(style.paddingTop),
      paddingBottom: parseFloat(style.paddingBottom),
      fontSize: parseFloat(style.fontSize),
      lineHeight: parseFloat(style.lineHeight),
      fontFamily: style.fontFamily,
      boxes,
    };
  }, selector);
}

async function screenshot(page: Page, name: string): Promise<void> {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`), fullPage: false });
}

/** The face the browser really drew a block's text with, from the page's own font records. */
async function fontsUsed(page: Page, selector: string): Promise<{ familyName: string; isCustomFont: boolean }[]> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("DOM.enable");
  await cdp.send("CSS.enable");
  const { root } = await cdp.send("DOM.getDocument", { depth: -1 });
  const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector });
  const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
  await cdp.detach();
  return fonts;
}

const screenFormats = (Object.keys(scriptFormats) as FormatId[]).filter((id) => scriptFormats[id].kind === "screen");
const measured: BlockType[] = ["scene_heading", "action", "character", "parenthetical", "dialogue"];

describe("the script page", { timeout: 180_000 }, () => {
  it("lays out the sample script on a letter page: paper, margins, type and every element's box", async () => {
    const app = await openWith(null);
    const { page } = app;
    const m = await measure(page, ".block");
    expect(m.width).toBeCloseTo(8.5 * m.inch, 0);
    expect(m.minHeight).toBeCloseTo(11 * m.inch, 0);
    expect([m.paddingTop, m.paddingBottom]).toEqual([m.inch, m.inch]);
    // 12 points at 72 to the inch, six rows to the inch.
    expect(m.fontSize).toBeCloseTo(m.inch / 6, 2);
    expect(m.lineHeight).toBeCloseTo(m.inch / 6, 2);
    expect(m.fontFamily).toMatch(/^"Courier Prime"/);
    const feature = scriptFormats.feature.elements;
    const seen = new Set<string>();
    for (const box of m.boxes) {
      const style = feature[box.type as BlockType];
      if (!style || style.hidden) continue;
      seen.add(box.type);
      expect(Math.abs(box.left - style.left * m.inch), `${box.type} left`).toBeLessThanOrEqual(1);
      expect(Math.abs(box.width - style.width * m.inch), `${box.type} width`).toBeLessThanOrEqual(1);
    }
    for (const type of measured) expect(seen.has(type), type).toBe(true);
    // The heading shows in capitals though it is stored as typed.
    const heading = page.locator('.pm-paper [data-type="scene_heading"]', { hasText: "int pickup truck" });
    expect(await heading.evaluate((el) => getComputedStyle(el).textTransform)).toBe("uppercase");
    // A cue opens a row below the action before it: one blank row, its space before.
    const cue = m.boxes.findIndex((b) => b.type === "character");
    const before = m.boxes[cue - 1];
    expect(m.boxes[cue].top - (before.top + before.height)).toBeCloseTo(m.inch / 6, 0);
    // The first block opens the page at the top margin.
    expect(m.boxes[0].top).toBeCloseTo(m.inch, 0);

    const fonts = await fontsUsed(page, '.pm-paper [data-type="action"]');
    expect(fonts.map((f) => [f.familyName, f.isCustomFont])).toEqual([["Courier Prime", true]]);
    const faces = await page.evaluate(() =>
      [...document.fonts].filter((f) => f.family.replace(/["']/g, "") === "Courier Prime" && f.status === "loaded").map((f) => f.weight),
    );
    expect(faces).toContain("400");
    await screenshot(page, "sample");
    const origin = new URL(site.url).origin;
    expect(app.requests.filter((u) => !u.startsWith(origin + "/") && !/^(data|blob):/.test(u))).toEqual([]);
    expect(app.requests.some((u) => /courier-prime.*\.woff2$/.test(u))).toBe(true);
    await app.close();
  });

  it.each(screenFormats)("puts each element of a %s script at its format's left edge and width; 60 characters fill a row", async (id) => {
    const format = scriptFormats[id];
    const app = await openWith(screenScript(id));
    const { page } = app;
    const m = await measure(page, ".block");
    expect(m.fontFamily).toMatch(/^"Courier Prime"/);
    for (const box of m.boxes) {
      const style = format.elements[box.type as BlockType]!;
      expect(Math.abs(box.left - style.left * m.inch), `${box.type} left`).toBeLessThanOrEqual(1);
      expect(Math.abs(box.width - style.width * m.inch), `${box.type} width`).toBeLessThanOrEqual(1);
    }
    const line = m.inch / format.page.linesPerInch;
    const rows = (i: number) => Math.round(m.boxes[i].height / (line * (format.elements[m.boxes[i].type as BlockType]!.lineSpacing ?? 1)));
    const doc = screenScript(id);
    doc.blocks.forEach((b, i) => {
      const style = format.elements[b.type]!;
      expect(rows(i), `${b.type} rows`).toBe(wrapText(b.text, charsPerLine(format, style)).length);
    });
    // The 60- and 61-character action lines, when the action column is 60 characters wide.
    if (charsPerLine(format, format.elements.action!) === 60) expect([rows(5), rows(6)]).toEqual([1, 2]);
    await screenshot(page, id);
    await app.close();
  });

  it("lays out a novel manuscript at its own page: 3 rows to the inch, a one-inch left margin", async () => {
    const app = await openWith(novelScript);
    const { page } = app;
    const m = await measure(page, ".block");
    expect(m.width).toBeCloseTo(8.5 * m.inch, 0);
    expect(m.lineHeight).toBeCloseTo(m.inch / 3, 2);
    expect(m.fontFamily).toMatch(/^"Times New Roman"/);
    for (const box of m.boxes) {
      const style = scriptFormats.novel.elements[box.type as BlockType]!;
      expect(Math.abs(box.left - style.left * m.inch), `${box.type} left`).toBeLessThanOrEqual(1);
      expect(Math.abs(box.width - style.width * m.inch), `${box.type} width`).toBeLessThanOrEqual(1);
    }
    const indent = await page.locator('.pm-paper [data-type="paragraph"]').first().evaluate((el) => getComputedStyle(el).textIndent);
    expect(parseFloat(indent)).toBeCloseTo(m.inch / 2, 1);
    await screenshot(page, "novel");
    await app.close();
  });

  it("checks the letter spacing kept from the last start against the page laid out, and keeps what it fits", async () => {
    // A spacing no engine needs here: the page is fitted again before it is measured.
    const app = await openWith(screenScript("feature"), { [pitchStorageKey]: JSON.stringify({ "10@1": "3px" }) });
    const { page } = app;
    const m = await measure(page, ".block");
    expect(Math.round(m.boxes[5].height / (m.inch / 6))).toBe(1);
    expect(Math.round(m.boxes[6].height / (m.inch / 6))).toBe(2);
    const fitted = await page.locator(".script-sheet").evaluate((el) => (el as HTMLElement).style.getPropertyValue("--page-tracking"));
    expect(fitted).not.toBe("3px");
    expect(JSON.parse((await page.evaluate((key) => localStorage.getItem(key), pitchStorageKey))!)).toEqual({ "10@1": fitted });
    // The next start takes the spacing kept and draws the same lines.
    await page.reload();
    await page.locator(".script-sheet .paper").waitFor();
    const again = await measure(page, ".block");
    expect(again.boxes.map((b) => b.height)).toEqual(m.boxes.map((b) => b.height));
    await app.close();
  });

  it("zooms the page as a whole with the work area's zoom", async () => {
    const app = await openWith(screenScript("feature"));
    const { page } = app;
    await page.locator(".workspace").evaluate((el) => el.style.setProperty("--zoom", "1.5"));
    // The page fits its pitch to the new inch when the inch's ruler is resized.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const m = await measure(page, ".block");
    expect(m.width).toBeCloseTo(8.5 * m.inch * 1.5, 0);
    const row = (m.inch / 6) * 1.5;
    expect(m.fontSize).toBeCloseTo(row, 2);
    expect(m.lineHeight).toBeCloseTo(row, 2);
    const cue = m.boxes.find((b) => b.type === "character")!;
    expect(cue.left).toBeCloseTo(3.7 * m.inch * 1.5, 0);
    expect(Math.round(m.boxes[5].height / row)).toBe(1);
    expect(Math.round(m.boxes[6].height / row)).toBe(2);
    await app.close();
  });
});
