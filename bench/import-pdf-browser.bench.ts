// PDF import in the built app in headless Chromium: a 120-page text PDF (cold, then with the
// reader loaded) and one scanned letter page (render and recognise, engine start apart).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bench, describe } from "vitest";
import { PDFDocument } from "pdf-lib";
import type { Page } from "playwright-core";
import { parseFountain } from "../frontend/formats/fountain";
import { exportScriptPdf } from "../frontend/formats/scriptPdf";
import { startAppSite } from "../frontend/e2e/appPage";
import { report } from "./model-median";

const feature = parseFountain(readFileSync(new URL("../testdata/feature.fountain", import.meta.url), "utf8"));
const pdf = await exportScriptPdf(feature);
const pageCount = (await PDFDocument.load(pdf)).getPageCount();

const work = mkdtempSync(join(tmpdir(), "framewick-bench-scan-"));
writeFileSync(join(work, "f.pdf"), pdf);
execFileSync("pdftoppm", ["-r", "300", "-gray", "-png", "-f", "3", "-l", "3", join(work, "f.pdf"), join(work, "scan")]);
const scan = await PDFDocument.create();
const png = await scan.embedPng(readFileSync(join(work, readdirSync(work).find((n) => n.endsWith(".png")) as string)));
scan.addPage([612, 792]).drawImage(png, { x: 0, y: 0, width: 612, height: 792 });
const scanned = await scan.save();
rmSync(work, { recursive: true, force: true });

const site = await startAppSite();
const context = await site.browser.newContext();
const page: Page = await context.newPage();
await page.addInitScript(() => {
  const seen: [string, number][] = [];
  (window as unknown as { toasts: [string, number][] }).toasts = seen;
  new MutationObserver(() => {
    const text = document.querySelector(".toast-message")?.textContent ?? null;
    if (text !== null && seen[seen.length - 1]?.[0] !== text) seen.push([text, performance.now()]);
  }).observe(document, { subtree: true, childList: true, characterData: true });
});
await page.goto(site.url);
await page.locator(".app").waitFor();

/** Opens a file through the picker; the toasts it showed with their times, from the pick. */
async function open(name: string, bytes: Uint8Array): Promise<[string, number][]> {
  await page.evaluate(() => ((window as unknown as { toasts: unknown[] }).toasts.length = 0));
  const start = await page.evaluate(() => performance.now());
  await page.locator('input[data-picker="open-script"]').setInputFiles({ name, mimeType: "application/pdf", buffer: Buffer.from(bytes) });
  await page.waitForFunction((n) => (window as unknown as { toasts: [string, number][] }).toasts.some(([t]) => t.startsWith(`Opened ${n}`)), name, { timeout: 120_000 });
  const toasts = await page.evaluate(() => (window as unknown as { toasts: [string, number][] }).toasts);
  return toasts.map(([t, at]) => [t, at - start]);
}
const opened = (toasts: [string, number][]) => toasts.find(([t]) => t.startsWith("Opened"))?.[1] ?? NaN;

report(`${pageCount}-page text PDF, first (cold: loading the reader)`, opened(await open("cold.pdf", pdf)), 2000);
const warm: number[] = [];
for (let k = 0; k < 5; k++) warm.push(opened(await open(`warm${k}.pdf`, pdf)));
warm.sort((a, b) => a - b);
report(`${pageCount}-page text PDF, reader loaded`, warm[2], 2000);

const ocr: number[] = [];
for (let k = 0; k < 3; k++) {
  const toasts = await open(`scan${k}.pdf`, scanned);
  const at = (prefix: string) => toasts.find(([t]) => t.startsWith(prefix))?.[1] ?? NaN;
  const pageStart = at("This PDF is scanned pages.");
  const pageEnd = at("Read the scanned pages.");
  console.log(`scan ${k}: engine start and text pass ${pageStart.toFixed(0)} ms, render and recognise ${(pageEnd - pageStart).toFixed(0)} ms, layout ${(opened(toasts) - pageEnd).toFixed(0)} ms`);
  ocr.push(pageEnd - pageStart);
}
ocr.sort((a, b) => a - b);
report("one scanned letter page, render and recognise", ocr[1], 3000);
await context.close();
await site.close();

describe("PDF import in Chromium", () => {
  bench("figures are printed above", () => undefined, { iterations: 1, time: 0 });
});
