// Opening scripts in the built app in Chromium, under the host's content security policy: text PDFs,
// scanned pages read by the text recogniser with progress and Cancel, and the other programs' files.
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { strToU8, zipSync } from "fflate";
import { PDFDocument } from "pdf-lib";
import type { Page } from "playwright-core";
import { parseFountain, splitCue } from "../formats/fountain";
import { wordPackage, wordParagraph as p, wordTable } from "../formats/wordFixtures";
import { decodeEntities } from "../formats/xml";
import { exportScriptPdf } from "../formats/scriptPdf";
import { startAppSite, type AppSite } from "./appPage";

/** Workers the PDF reader and the recogniser started (the spelling engine keeps its own). */
const readerWorkers = (page: import("playwright-core").Page) => page.workers().filter((w) => !/spell/i.test(w.url())).length;

/** The policy the host sends: its script hashes are those of every script file of the build. */
function hostPolicy(dir: string): Record<string, string> {
  const hashes: string[] = [];
  const walk = (d: string) => {
    for (const name of readdirSync(d).sort()) {
      const p = join(d, name);
      if (statSync(p).isDirectory()) walk(p);
      else if (/\.m?js$/.test(name)) hashes.push(`'sha256-${createHash("sha256").update(readFileSync(p)).digest("base64")}'`);
    }
  };
  walk(dir);
  const policy =
    `default-src 'self'; script-src 'self' 'wasm-unsafe-eval' ${hashes.join(" ")}` +
    "; style-src 'self' 'unsafe-inline'; font-src 'self'; img-src 'self' blob: data:; " +
    "media-src 'self' blob:; object-src 'self' blob:; frame-src 'none'; connect-src 'self'; " +
    "base-uri 'none'; form-action 'none'";
  return { "content-security-policy": policy };
}

let site: AppSite;
let work: string;
let featurePdf: Uint8Array;

/** Pages of a PDF rendered by poppler at 300 dpi, as scanners do, and wrapped as image-only pages. */
async function scanned(pdf: Uint8Array, first: number, last: number): Promise<Uint8Array> {
  const source = join(work, `source-${first}-${last}.pdf`);
  writeFileSync(source, pdf);
  execFileSync("pdftoppm", ["-r", "300", "-gray", "-png", "-f", String(first), "-l", String(last), source, join(work, `scan-${first}-${last}`)]);
  const out = await PDFDocument.create();
  const pngs = readdirSync(work).filter((n) => n.startsWith(`scan-${first}-${last}-`) && n.endsWith(".png")).sort();
  for (const name of pngs) {
    const image = await out.embedPng(readFileSync(join(work, name)));
    const page = out.addPage([612, 792]);
    page.drawImage(image, { x: 0, y: 0, width: 612, height: 792 });
  }
  return out.save();
}

/** The words poppler finds on one page of a PDF. */
function popplerWords(pdf: Uint8Array, page: number): string[] {
  const file = join(work, `words-${page}.pdf`);
  writeFileSync(file, pdf);
  return execFileSync("pdftotext", ["-f", String(page), "-l", String(page), file, "-"], { encoding: "utf8" }).split(/\s+/).filter((w) => /\w/.test(w));
}

async function openPage(): Promise<Page> {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("console", (m) => {
    // The test server has no icon; the app's own origin does not ask for one.
    if (m.type() === "error" && !m.location().url.endsWith("/favicon.ico")) errors.push(`${m.text()} ${m.location().url}`);
  });
  (page as unknown as { errors: string[] }).errors = errors;
  // Every toast message, in order, as the page shows them.
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { toasts: string[] }).toasts = seen;
    new MutationObserver(() => {
      const text = document.querySelector(".toast-message")?.textContent ?? null;
      if (text !== null && seen[seen.length - 1] !== text) seen.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  return page;
}

const pick = (page: Page, name: string, bytes: Uint8Array) =>
  page.locator('input[data-picker="open-script"]').setInputFiles({ name, mimeType: "application/pdf", buffer: Buffer.from(bytes) });
const toasts = (page: Page) => page.evaluate(() => (window as unknown as { toasts: string[] }).toasts);
const texts = (page: Page, type: string) => page.locator(`.pm-paper [data-type="${type}"]`).allTextContents();

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), "framewick-scan-"));
  const source = parseFountain(readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8"));
  featurePdf = await exportScriptPdf(source, { now: new Date("2025-03-14T00:00:00Z") });
  site = await startAppSite(hostPolicy);
}, 180_000);

afterAll(async () => {
  await site?.close();
  rmSync(work, { recursive: true, force: true });
});

describe("opening PDFs in the browser", { timeout: 120_000 }, () => {
  it("opens a text PDF through the picker and leaves no worker", async () => {
    const page = await openPage();
    await pick(page, "feature.pdf", featurePdf);
    await page.getByText(/^Opened feature\.pdf \(PDF, \d+ scenes\)\. Elements were read from the page layout/).waitFor({ timeout: 60_000 });
    expect((await texts(page, "scene_heading")).slice(0, 2)).toEqual(["EXT. FERRY TERMINAL - NIGHT", "INT. TICKET BOOTH - CONTINUOUS"]);
    await expect.poll(() => readerWorkers(page)).toBe(0);
    expect((page as unknown as { errors: string[] }).errors).toEqual([]);
    await page.context().close();
  });

  it("reads a scanned page with the recogniser: its words, headings and cues, with the progress sentences", async () => {
    const page = await openPage();
    const scan = await scanned(featurePdf, 2, 2);
    await pick(page, "scan.pdf", scan);
    await page.getByText(/^Opened scan\.pdf \(PDF, \d+ scenes?\)\./).waitFor({ timeout: 90_000 });
    expect(await toasts(page)).toEqual([
      "Reading scan.pdf\u2026",
      "This PDF is scanned pages. Reading them on this computer: page 1 of 1\u2026",
      "Read the scanned pages. Laying out the script\u2026",
      expect.stringMatching(/^Opened scan\.pdf \(PDF, \d+ scenes?\)\. Elements were read from the page layout, so give it a quick look\. Undo puts back what you had\.$/),
    ]);
    const printed = popplerWords(featurePdf, 2);
    const read = (await page.locator(".pm-paper").innerText()).split(/\s+/);
    const pool = new Map<string, number>();
    for (const w of read) pool.set(w, (pool.get(w) ?? 0) + 1);
    let found = 0;
    for (const w of printed) {
      const n = pool.get(w) ?? 0;
      if (n > 0) {
        found++;
        pool.set(w, n - 1);
      }
    }
    console.log(`scanned page: ${found} of ${printed.length} words recovered`);
    expect(found / printed.length).toBeGreaterThanOrEqual(0.9);
    const headings = execFileSync("pdftotext", ["-f", "2", "-l", "2", "-layout", join(work, "words-2.pdf"), "-"], { encoding: "utf8" })
      .split("\n")
      .map((l) => l.trim())
      .filter((l) => /^\d+\s+(?:INT|EXT)[. ]/.test(l))
      .map((l) => l.replace(/^\d+\s+/, "").replace(/\s+\d+$/, ""));
    // The recogniser may read a hyphen as a dash.
    const dashes = (list: string[]) => list.map((t) => t.replace(/[-\u2013\u2014]+/g, "-"));
    expect(dashes(await texts(page, "scene_heading"))).toEqual(headings);
    // Cues are the lines poppler finds starting 3.7 inches in.
    const layout = execFileSync("pdftotext", ["-bbox-layout", "-f", "2", "-l", "2", join(work, "words-2.pdf"), "-"], { encoding: "utf8" });
    const cues = [...layout.matchAll(/<line xMin="([\d.]+)"[^>]*>((?:\s*<word[^>]*>[^<]*<\/word>)+)/g)]
      .filter((m) => Math.abs(Number(m[1]) - 3.7 * 72) < 2)
      .map((m) => [...m[2].matchAll(/>([^<]*)<\/word>/g)].map((w) => decodeEntities(w[1])).join(" "))
      .map((cue) => splitCue(cue).name);
    expect(cues.length).toBeGreaterThan(3);
    expect((await texts(page, "character")).map((c) => splitCue(c).name)).toEqual(cues);
    await expect.poll(() => readerWorkers(page)).toBe(0);
    expect((page as unknown as { errors: string[] }).errors).toEqual([]);
    await page.context().close();
  });

  it("stops on Cancel between pages: the script stays, no notice, no worker", async () => {
    const page = await openPage();
    const before = await page.getByLabel("Title").inputValue();
    const scan = await scanned(featurePdf, 2, 4);
    await pick(page, "three.pdf", scan);
    await page.getByText("This PDF is scanned pages. Reading them on this computer: page 2 of 3\u2026").waitFor({ timeout: 90_000 });
    await page.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => readerWorkers(page)).toBe(0);
    expect(await page.getByLabel("Title").inputValue()).toBe(before);
    expect(await page.getByRole("alert").count()).toBe(0);
    expect((await toasts(page)).some((t) => t.startsWith("Opened"))).toBe(false);
    await page.context().close();
  });
});

describe("opening other programs' scripts in the browser", { timeout: 180_000 }, () => {
  const osf =
    '<?xml version="1.0"?><document type="Open Screenplay Format document" version="30"><paragraphs>' +
    '<para><style baseStyleName="Scene Heading"/><text>INT. DOCK - NIGHT</text></para><para><style baseStyleName="Action"/><text>Fog.</text></para>' +
    "</paragraphs></document>";
  const celtx = "<html><body><p class=sceneheading>INT. DOCK - NIGHT</p><p class=action>Fog.</p><p class=sceneheading>EXT. SEA - DAY</p></body></html>";
  const rtf = "{\\rtf1\\ansi\\pard INT. DOCK - NIGHT\\par\\pard Fog\\'85\\par}";
  const word = wordPackage([p({ text: "INT. DOCK - NIGHT" }), p({ text: "Fog." })].join(""));
  const spot = wordPackage(p({ text: "Sunny Beach" }) + wordTable([["TIME", "VIDEO", "AUDIO"], ["0:00-0:05", "OPEN ON a beach.", "VO: Summer."]]));
  it.each<[string, Uint8Array, string]>([
    ["dock.docx", word, "Opened dock.docx (Word, 1 scene). Elements were read from the page layout, so give it a quick look. Undo puts back what you had."],
    ["dock.rtf", new TextEncoder().encode(rtf), "Opened dock.rtf (RTF, 1 scene). Elements were read from the page layout, so give it a quick look. Undo puts back what you had."],
    ["dock.fadein", zipSync({ "document.xml": strToU8(osf) }), "Opened dock.fadein (Fade In, 1 scene). Undo puts back what you had."],
    ["dock.osf", strToU8(osf), "Opened dock.osf (Open Screenplay Format, 1 scene). Undo puts back what you had."],
    ["dock.celtx", zipSync({ "project.rdf": strToU8("<rdf/>"), "script-1.html": strToU8(celtx) }), "Opened dock.celtx (Celtx, 2 scenes). Undo puts back what you had."],
  ])("opens %s through the picker", async (name, bytes, toast) => {
    const page = await openPage();
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
    await page.getByText(toast, { exact: true }).waitFor();
    expect((await texts(page, "scene_heading"))[0]).toBe("INT. DOCK - NIGHT");
    await page.context().close();
  });

  it("reads a large file in a worker of its own, which ends once the script is open", async () => {
    const page = await openPage();
    const started: string[] = [];
    page.on("worker", (w) => started.push(w.url()));
    const big = `INT. DOCK - NIGHT\n\n${"Fog rolls in over the water and the gulls go quiet.\n\n".repeat(40_000)}EXT. PIER - DAWN\n\nLight.\n`;
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "fog.fountain", mimeType: "text/plain", buffer: Buffer.from(big) });
    await page.getByText("Opened fog.fountain (Fountain, 2 scenes). Undo puts back what you had.", { exact: true }).waitFor();
    expect(started.filter((url) => /importWorker/.test(url))).toHaveLength(1);
    // the page builds the blocks after its first pages in the tasks after the first frame
    await expect.poll(async () => (await texts(page, "scene_heading")).slice(0, 2), { timeout: 60_000 }).toEqual(["INT. DOCK - NIGHT", "EXT. PIER - DAWN"]);
    await expect.poll(() => readerWorkers(page)).toBe(0);
    expect((page as unknown as { errors: string[] }).errors).toEqual([]);
    await page.context().close();
  });

  it("opens a Word commercial table as a spot", async () => {
    const page = await openPage();
    await page.locator('input[data-picker="open-script"]').setInputFiles({ name: "beach_15s.docx", mimeType: "application/octet-stream", buffer: Buffer.from(spot) });
    await page.getByText(/^Opened beach_15s\.docx \(Word, 0 scenes\)\./).waitFor();
    // A commercial opens in the spot editor's rows, not in the screenplay editor.
    const video = page.locator('.spot-editor .spot-row textarea[aria-label="Video"]');
    expect(await video.evaluateAll((cells) => cells.map((c) => (c as HTMLTextAreaElement).value))).toEqual(["OPEN ON a beach."]);
    expect(await page.getByLabel("Title").inputValue()).toBe("Sunny Beach");
    await page.context().close();
  });
});
