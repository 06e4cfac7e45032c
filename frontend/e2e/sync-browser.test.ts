// The sync layer in headless Chromium: its logic tests once more, the sync store on the real
// IndexedDB, and boxes sealed by the page's WebCrypto opened in Node.
import { createDecipheriv, createCipheriv, randomBytes } from "node:crypto";
import type { Server } from "node:http";
import type { AddressInfo } from "node:net";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fixedLabels, joinLabel, updateBoxContext } from "../sync/labels";
import { bundle, serve, withoutNode } from "./browserBundle";
import type { BrowserTestReport } from "./browserTestApi";
import { launchChromium } from "./chromium";
import type { SyncPage } from "./syncPage";

const here = dirname(fileURLToPath(import.meta.url));
const sync = resolve(here, "..", "sync");
const logicTests = ["messages", "replica", "sharedDocs", "devices", "account", "projectId", "convergence"].map((n) => join(sync, `${n}.test.ts`));

type PageGlobals = { syncPage: SyncPage; runCollectedTests: () => Promise<BrowserTestReport> };

describe("sync layer in headless Chromium", () => {
  let server: Server | undefined;
  let browser: Browser | undefined;
  let address = "";

  beforeAll(async () => {
    server = await serve(await bundle([join(here, "syncPage.ts"), join(here, "browserEntry.ts"), ...withoutNode(logicTests)]));
    address = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    browser = await launchChromium();
  }, 120_000);

  afterAll(async () => {
    await browser?.close();
    await new Promise((ok) => (server ? server.close(ok) : ok(undefined)));
  });

  async function openPage(): Promise<Page> {
    const page = await (await browser!.newContext()).newPage();
    await page.goto(address);
    await page.waitForFunction(() => "syncPage" in globalThis);
    return page;
  }

  it("passes the same tests as in Node", async () => {
    const page = await openPage();
    const report = await page.evaluate(() => (globalThis as unknown as PageGlobals).runCollectedTests());
    await page.context().close();
    expect(report.failed).toEqual([]);
    expect(report.passed.length).toBeGreaterThan(100);
  }, 120_000);

  it("merges three stored rows into one that survives a reload", async () => {
    const page = await openPage();
    const typed = await page.evaluate(() => (globalThis as unknown as PageGlobals).syncPage.typeWords("p1", ["one ", "two ", "three"]));
    expect(typed).toBe(3);
    expect(await page.evaluate(() => (globalThis as unknown as PageGlobals).syncPage.openText("p1"))).toBe("one two three");
    expect(await page.evaluate(() => (globalThis as unknown as PageGlobals).syncPage.rowCount("p1"))).toBe(1);
    await page.reload();
    await page.waitForFunction(() => "syncPage" in globalThis);
    expect(await page.evaluate(() => (globalThis as unknown as PageGlobals).syncPage.rowCount("p1"))).toBe(1);
    expect(await page.evaluate(() => (globalThis as unknown as PageGlobals).syncPage.openText("p1"))).toBe("one two three");
    await page.context().close();
  }, 120_000);

  it("refuses to open over a damaged row, touches no row, and opens once it is gone", async () => {
    const page = await openPage();
    const steps = await page.evaluate(() => (globalThis as unknown as PageGlobals).syncPage.damagedThenRetry("p2"));
    expect(steps).toEqual(["failed: A stored update of this document is damaged", "rows 2", "kept"]);
    await page.context().close();
  }, 120_000);

  it("seals boxes that Node opens, and opens what Node sealed", async () => {
    const page = await openPage();
    const key = randomBytes(32);
    const context = updateBoxContext("doc_p1", "script:main");
    for (const epoch of [0, 9]) {
      const box = Buffer.from(
        await page.evaluate(([k, c, e]) => (globalThis as unknown as PageGlobals).syncPage.seal(k, "Scene 1 😀", c, e), [
          key.toString("base64url"),
          context,
          epoch,
        ] as [string, string, number]),
        "base64url",
      );
      const start = epoch ? 5 : 1;
      const aad = epoch ? joinLabel(context, fixedLabels.epoch, epoch) : context;
      const decipher = createDecipheriv("aes-256-gcm", key, box.subarray(start, start + 12));
      decipher.setAAD(Buffer.from(aad));
      decipher.setAuthTag(box.subarray(box.length - 16));
      expect(Buffer.concat([decipher.update(box.subarray(start + 12, box.length - 16)), decipher.final()]).toString()).toBe("Scene 1 😀");
    }
    const iv = randomBytes(12);
    const cipher = createCipheriv("aes-256-gcm", key, iv);
    cipher.setAAD(Buffer.from(context));
    const nodeBox = Buffer.concat([Buffer.of(1), iv, cipher.update("from Node"), cipher.final(), cipher.getAuthTag()]);
    const opened = await page.evaluate(([k, b, c]) => (globalThis as unknown as PageGlobals).syncPage.open(k, b, c), [
      key.toString("base64url"),
      nodeBox.toString("base64url"),
      context,
    ] as [string, string, string]);
    expect(opened).toBe("from Node");
    await page.context().close();
  }, 120_000);
});
