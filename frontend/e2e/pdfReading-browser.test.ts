// The PDF reading of scanned pages in headless Chromium with the real PDF library, its worker and a
// canvas: which PDFs count as scanned, the page cap and the progress calls (the recogniser stands in).
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { PDFDocument, StandardFonts } from "pdf-lib";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "./chromium";

const here = dirname(fileURLToPath(import.meta.url));
const frontend = resolve(here, "..");
let out: string;
let server: Server;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  out = mkdtempSync(join(tmpdir(), "framewick-pdfread-"));
  await build({
    configFile: false,
    logLevel: "silent",
    root: frontend,
    build: { outDir: out, emptyOutDir: true, minify: false, target: "es2022", lib: { entry: join(here, "pdfReadingEntry.ts"), formats: ["es"], fileName: () => "entry.js" } },
  });
  const worker = resolve(frontend, "../node_modules/pdfjs-dist/build/pdf.worker.min.mjs");
  server = createServer((req, res) => {
    const path = normalize(new URL(req.url ?? "/", "http://x").pathname).replace(/^(\.\.[/\\])+/, "");
    if (path === "/") {
      res.writeHead(200, { "content-type": "text/html" }).end('<!doctype html><meta charset="utf-8"><script type="module" src="/entry.js"></script>');
      return;
    }
    try {
      const body = readFileSync(path === "/pdf.worker.min.mjs" ? worker : join(out, path));
      res.writeHead(200, { "content-type": "text/javascript" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  browser = await launchChromium();
  page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
  await page.waitForFunction(() => "readScan" in globalThis);
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await new Promise((ok) => (server ? server.close(ok) : ok(undefined)));
  rmSync(out, { recursive: true, force: true });
});

interface ScanReport {
  pages: number;
  first: { width: number; height: number; items: { str: string }[] };
  progress: [number, number][];
  started: number;
  ended: number;
  recognised: number;
  sizes: string[];
  white: boolean;
}

const readScan = (bytes: Uint8Array) =>
  page.evaluate((data) => (globalThis as unknown as { readScan: (d: number[]) => Promise<ScanReport> }).readScan(data), [...bytes]);

/** A one-page PDF with `count` non-blank characters of text. */
async function textPdf(count: number): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Courier);
  const p = pdf.addPage([612, 792]);
  for (let done = 0, y = 700; done < count; y -= 14) {
    const n = Math.min(60, count - done);
    p.drawText("x".repeat(n), { x: 72, y, size: 10, font });
    done += n;
  }
  return pdf.save();
}

describe("reading scanned PDFs in Chromium", { timeout: 120_000 }, () => {
  it.each([
    [199, true],
    [200, false],
  ])("a PDF with %i non-blank characters is recognised: %s", async (count, recognised) => {
    const report = await readScan(await textPdf(count));
    expect(report.started).toBe(recognised ? 1 : 0);
    expect(report.first.items[0].str).toBe(recognised ? "INT. " : "x".repeat(60));
    if (recognised) expect([report.sizes, report.white, report.ended]).toEqual([["1836x2376"], true, 1]);
  });

  it("recognises 300 pages of a 350-page scan, with 301 progress calls", async () => {
    const pdf = await PDFDocument.create();
    // One small grey image drawn on every page, as a scan would be.
    const png = await pdf.embedPng(
      Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNoAAAAggCBd81ytgAAAABJRU5ErkJggg==", "base64"),
    );
    for (let k = 0; k < 350; k++) pdf.addPage([612, 792]).drawImage(png, { x: 72, y: 72, width: 200, height: 100 });
    const report = await readScan(await pdf.save());
    expect(report.pages).toBe(300);
    expect(report.recognised).toBe(300);
    expect(report.progress).toHaveLength(301);
    expect(report.progress[0]).toEqual([0, 300]);
    expect(report.progress[300]).toEqual([300, 300]);
    expect([report.started, report.ended, report.first.width, report.first.height]).toEqual([1, 1, 612, 792]);
  });
});
