// Key derivations of live sharing in Chromium: the account key and a password share's key, each
// 600,000 PBKDF2 rounds on the page's WebCrypto.
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { bench, describe } from "vitest";
import { bundle, serve } from "../frontend/e2e/browserBundle";
import { chromiumArgs, chromiumPath } from "../frontend/e2e/chromium";
import type { CollabPage } from "../frontend/e2e/collabPage";
import { report } from "./model-median";

const server = await serve(await bundle([join(import.meta.dirname, "..", "frontend", "e2e", "collabPage.ts")]));
const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
const page = await (await browser.newContext()).newPage();
await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
await page.waitForFunction(() => "collabPage" in globalThis);

const runs: Record<string, number>[] = [];
for (let i = 0; i < 5; i++) runs.push(await page.evaluate(() => (globalThis as unknown as { collabPage: CollabPage }).collabPage.timings()));
const median = (key: string) => runs.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(runs.length / 2)];
report("account key, 600,000 PBKDF2 rounds in Chromium", median("accountKey"), 1_000);
report("password share key, 600,000 PBKDF2 rounds in Chromium", median("passwordShare"), 1_000);

await browser.close();
server.close();

describe("live sharing in Chromium", () => {
  bench("figures printed above", () => {}, { iterations: 1, time: 0 });
});
