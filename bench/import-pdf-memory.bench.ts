// Memory of PDF import in the built app in headless Chromium: the JavaScript heaps of the page,
// its PDF worker and its recogniser worker (array buffers and WebAssembly memory included), sampled
// every 50 ms while a 300-page text PDF and 20 scanned pages are read.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bench, describe } from "vitest";
import { PDFDocument } from "pdf-lib";
import { makeDocument } from "../frontend/model";
import { parseFountain } from "../frontend/formats/fountain";
import { exportScriptPdf } from "../frontend/formats/scriptPdf";
import { startAppSite } from "../frontend/e2e/appPage";

const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(0)} MB`;
const feature = parseFountain(readFileSync(new URL("../testdata/feature.fountain", import.meta.url), "utf8"));
const long = makeDocument("feature", [...feature.blocks, ...feature.blocks, ...feature.blocks], feature.titlePage);
const textPdf = await exportScriptPdf(long);
const textPages = (await PDFDocument.load(textPdf)).getPageCount();

const work = mkdtempSync(join(tmpdir(), "framewick-bench-mem-"));
writeFileSync(join(work, "f.pdf"), await exportScriptPdf(feature));
execFileSync("pdftoppm", ["-r", "300", "-gray", "-png", "-f", "2", "-l", "21", join(work, "f.pdf"), join(work, "scan")]);
const scan = await PDFDocument.create();
for (const name of readdirSync(work).filter((n) => n.endsWith(".png")).sort()) {
  const png = await scan.embedPng(readFileSync(join(work, name)));
  scan.addPage([612, 792]).drawImage(png, { x: 0, y: 0, width: 612, height: 792 });
}
const scanned = await scan.save();
rmSync(work, { recursive: true, force: true });

const site = await startAppSite();
const context = await site.browser.newContext();
const page = await context.newPage();
await page.goto(site.url);
await page.locator(".app").waitFor();
const browserSession = await site.browser.newBrowserCDPSession();

// Every worker's heap through the browser's own debugging protocol: attached once, asked on each sample.
const workerSessions = new Map<string, string>();
const pending = new Map<number, (value: { usedSize: number; backingStorageSize?: number }) => void>();
let nextId = 1;
browserSession.on("Target.receivedMessageFromTarget", (event: { message: string }) => {
  const reply = JSON.parse(event.message) as { id?: number; result?: { usedSize: number; backingStorageSize?: number } };
  if (reply.id !== undefined && reply.result) pending.get(reply.id)?.(reply.result);
});
const pageSession = await context.newCDPSession(page);

async function heapOf(sessionId: string): Promise<number> {
  const id = nextId++;
  const answer = new Promise<{ usedSize: number; backingStorageSize?: number }>((resolve) => pending.set(id, resolve));
  await browserSession.send("Target.sendMessageToTarget", { sessionId, message: JSON.stringify({ id, method: "Runtime.getHeapUsage" }) }).catch(() => undefined);
  const result = await Promise.race([answer, new Promise<null>((r) => setTimeout(() => r(null), 500))]);
  pending.delete(id);
  return result ? result.usedSize + (result.backingStorageSize ?? 0) : 0;
}

/** The JavaScript heaps (with array buffers and WebAssembly memory) of the page and its workers, in bytes. */
async function rendererBytes(): Promise<number> {
  const targets = (await browserSession.send("Target.getTargets")) as { targetInfos: { targetId: string; type: string }[] };
  const workers = targets.targetInfos.filter((t) => t.type === "worker");
  for (const w of workers) {
    if (workerSessions.has(w.targetId)) continue;
    const attached = (await browserSession.send("Target.attachToTarget", { targetId: w.targetId, flatten: false }).catch(() => null)) as { sessionId: string } | null;
    if (attached) workerSessions.set(w.targetId, attached.sessionId);
  }
  let total = 0;
  const own = (await pageSession.send("Runtime.getHeapUsage")) as { usedSize: number; backingStorageSize?: number };
  total += own.usedSize + (own.backingStorageSize ?? 0);
  for (const w of workers) total += await heapOf(workerSessions.get(w.targetId) as string);
  return total;
}

/** Opens a file and samples memory until its toast says it opened; the samples with the toast shown at each. */
async function sampled(name: string, bytes: Uint8Array): Promise<{ bytes: number; toast: string }[]> {
  const samples: { bytes: number; toast: string }[] = [];
  await page.locator('input[data-picker="open-script"]').setInputFiles({ name, mimeType: "application/pdf", buffer: Buffer.from(bytes) });
  for (;;) {
    const toast = (await page.locator(".toast-message").textContent({ timeout: 1000 }).catch(() => "")) ?? "";
    samples.push({ bytes: await rendererBytes(), toast });
    if (toast.startsWith("Opened")) return samples;
    await new Promise((r) => setTimeout(r, 50));
  }
}

await pageSession.send("HeapProfiler.collectGarbage");
const start = await rendererBytes();
const text = await sampled("long.pdf", textPdf);
await new Promise((r) => setTimeout(r, 1000));
await pageSession.send("HeapProfiler.collectGarbage");
const end = await rendererBytes();
console.log(`${textPages}-page text PDF: start ${mb(start)}, peak ${mb(Math.max(...text.map((s) => s.bytes)))} (${mb(Math.max(...text.map((s) => s.bytes)) - start)} above the start, target peak under 256 MB), end ${mb(end)} (${mb(end - start)} above the start, target within 16 MB)`);

const scans = await sampled("scan.pdf", scanned);
const after = (n: number) => scans.find((s) => s.toast.includes(`page ${n + 1} of 20`))?.bytes ?? NaN;
// The last sample before the script opened: during or just after page 20, the engine still running.
const last = scans.filter((s) => !s.toast.startsWith("Opened")).at(-1)?.bytes ?? NaN;
console.log(`20 scanned pages: after page 2 ${mb(after(2))}, after page 20 ${mb(last)} (${mb(last - after(2))} more, target within 32 MB), peak ${mb(Math.max(...scans.map((s) => s.bytes)))}`);
await context.close();
await site.close();

describe("PDF import memory in Chromium", () => {
  bench("figures are printed above", () => undefined, { iterations: 1, time: 0 });
});
