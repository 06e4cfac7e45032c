// How the browser tests start Debian's Chromium on this closed network.
import { chromium, type Browser, type BrowserContext } from "playwright-core";

export const chromiumPath = "/usr/bin/chromium";

export const chromiumArgs = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/**
 * How long a page's actions, waits and loads take at most when the test names no timeout: a minute,
 * as the tests' own waits, where Playwright gives 30 s that a busy machine can take to draw a page.
 */
export const pageWaitMs = 60_000;

/** The context with the generous waits for each of its pages. */
export function withPageWaits<T extends BrowserContext>(context: T): T {
  context.setDefaultTimeout(pageWaitMs);
  context.setDefaultNavigationTimeout(pageWaitMs);
  return context;
}

/** Debian's Chromium, whose every new context (also those `newPage` makes) waits generously. */
export async function launchChromium(): Promise<Browser> {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => withPageWaits(await newContext(options));
  return browser;
}
