// Runs the planning logic's tests once more in headless Chromium, whose date
// parsing, regular expressions and Intl data differ from Node's.
import { readdirSync, readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser } from "playwright-core";
import { chromiumArgs, chromiumPath } from "./chromium";
import { build, type Plugin, type Rolldown } from "vite";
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
  return [...files, join(frontend, "editor", "spotTiming.test.ts")].filter(
    (file) => !/from "(?:node:[^"]+|typescript)"/.test(readFileSync(file, "utf8")),
  );
}

async function bundle(files: string[]): Promise<string> {
  const entryId = "\0browser-tests";
  const entry: Plugin = {
    name: "browser-tests-entry",
    resolveId: (id) => (id.endsWith("browser-tests") ? entryId : undefined),
    load: (id) =>
      id === entryId
        ? [join(here, "browserEntry.ts"), ...files].map((f) => `import ${JSON.stringify(f)};`).join("\n")
        : undefined,
  };
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: frontend,
    plugins: [entry],
    resolve: {
      alias: [
        { find: "vitest", replacement: join(here, "browserTestApi.ts") },
        // Golden files and Python stay in Node; the page reads the CSV with our own reader.
        { find: /^\.\/csvGolden$/, replacement: join(frontend, "production", "csvGolden.browser.ts") },
      ],
    },
    build: {
      write: false,
      minify: false,
      target: "es2022",
      lib: { entry: "browser-tests", formats: ["es"], fileName: () => "tests.js" },
    },
  });
  const outputs = (Array.isArray(out) ? out : [out]) as Rolldown.RolldownOutput[];
  const chunk = outputs.flatMap((o) => o.output).find((o) => o.type === "chunk" && o.isEntry);
  if (chunk === undefined || chunk.type !== "chunk") throw new Error("The test bundle was not built.");
  return chunk.code;
}

function serve(script: string): Promise<Server> {
  const page = '<!doctype html><meta charset="utf-8"><script type="module" src="/tests.js"></script>';
  const server = createServer((req, res) => {
    const js = req.url === "/tests.js";
    res.writeHead(js || req.url === "/" ? 200 : 404, {
      "content-type": js ? "text/javascript; charset=utf-8" : "text/html; charset=utf-8",
    });
    res.end(js ? script : req.url === "/" ? page : "");
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

describe("planning logic in headless Chromium", () => {
  let server: Server | undefined;
  let browser: Browser | undefined;
  let address = "";

  beforeAll(async () => {
    server = await serve(await bundle(browserTestFiles()));
    address = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    browser = await chromium.launch({
      executablePath: chromiumPath,
      args: chromiumArgs,
    });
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
