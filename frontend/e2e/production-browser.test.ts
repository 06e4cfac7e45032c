// Runs the planning logic's tests once more in headless Chromium, whose date
// parsing, regular expressions and Intl data differ from Node's.
import { readdirSync } from "node:fs";
import type { Server } from "node:http";
import type { AddressInfo } from "node:net";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { bundle, serve, withoutNode } from "./browserBundle";
import { launchChromium } from "./chromium";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { sunTimeCases } from "../production/sunTimes.cases";
import type { BrowserTestReport } from "./browserTestApi";

const here = dirname(fileURLToPath(import.meta.url));
const frontend = resolve(here, "..");

/** The planning logic's test files (and spot timing's) that need nothing of Node. */
function browserTestFiles(): string[] {
  const production = join(frontend, "production");
  const files = readdirSync(production)
    .filter((f) => f.endsWith(".test.ts"))
    .map((f) => join(production, f));
  return withoutNode([...files, join(frontend, "script-logic", "spotTiming.test.ts")]);
}

describe("planning logic in headless Chromium", () => {
  let server: Server | undefined;
  let browser: Browser | undefined;
  let address = "";

  beforeAll(async () => {
    server = await serve(
      await bundle([join(here, "browserEntry.ts"), ...browserTestFiles()], {
        // Golden files and Python stay in Node; the page reads the CSV with our own reader.
        "./csvGolden": join(frontend, "production", "csvGolden.browser.ts"),
      }),
    );
    address = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    browser = await launchChromium();
  }, 120_000);

  afterAll(async () => {
    await browser?.close();
    await new Promise((ok) => (server ? server.close(ok) : ok(undefined)));
  });

  async function openPage(timezoneId?: string) {
    const context = await browser!.newContext(timezoneId === undefined ? {} : { timezoneId });
    const page = await context.newPage();
    await page.goto(address);
    await page.waitForFunction(() => "runCollectedTests" in globalThis);
    return { page, context };
  }

  it("passes the same tests as in Node", async () => {
    const { page, context } = await openPage("UTC");
    const report = await page.evaluate(
      () => (globalThis as unknown as { runCollectedTests: () => Promise<BrowserTestReport> }).runCollectedTests(),
    );
    await context.close();
    expect(report.failed).toEqual([]);
    expect(report.passed).toContain("sanitizeProduction on random input > never throws and returns its own output unchanged");
    expect(report.passed).toContain("formatMoney > 123456 in XYZ is 1234.56");
    for (const name of [
      "suggestTags > gives the golden list",
      "random breakdown operations > leave nothing the sanitiser would change",
      "quoting rules > rule B reads back cell for cell in Python and in readCsv",
      "budgetTotals > adds accounts, groups, contingency, bond and credits by hand",
      "production PDFs with emoji and tabs > the deal memo",
      "captions > shares an AV row's seconds among its speakers",
    ])
      expect(report.passed).toContain(name);
  }, 120_000);

  it("gives sun times in the page's time zone", async () => {
    const zones = [...new Set(sunTimeCases.map(([zone]) => zone))];
    const { page, context } = await openPage();
    const session = await context.newCDPSession(page);
    for (const zone of zones) {
      const cases = sunTimeCases.filter(([z]) => z === zone);
      await session.send("Emulation.setTimezoneOverride", { timezoneId: zone });
      const times = await page.evaluate(
        (list) =>
          list.map(([, date, [lat, lon]]) =>
            (globalThis as unknown as { sunTimes: (d: string, a: number, b: number) => unknown }).sunTimes(date, lat, lon),
          ),
        cases,
      );
      expect(times.map((t, i) => [zone, cases[i][1], t])).toEqual(
        cases.map(([, date, , sunrise, sunset]) => [zone, date, { sunrise, sunset }]),
      );
    }
    await context.close();
  }, 120_000);
});
