// What a browser test file shares across its tests: the app's site, a page of bundled code with
// Chromium to open it, and a scratch folder, each made before the file's first test and gone after
// its last.
import { mkdtempSync, rmSync } from "node:fs";
import type { Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { startAppSite, type AppSite } from "./appPage";
import { serve } from "./browserBundle";
import { launchChromium } from "./chromium";
import type { EditorSite } from "./editorPage";

/**
 * The file's app site, started before its tests and closed after them; its url and browser are
 * read from inside a test or hook.
 */
export function appSiteForFile(timeout = 180_000): AppSite {
  let started: AppSite | undefined;
  beforeAll(async () => {
    started = await startAppSite();
  }, timeout);
  afterAll(async () => {
    await started?.close();
  });
  const site = () => {
    if (!started) throw new Error("The app's site is not started yet.");
    return started;
  };
  return {
    get url() {
      return site().url;
    },
    get browser() {
      return site().browser;
    },
    // The file's own afterAll closes it.
    close: async () => {},
  };
}

/** A folder of its own under the system's temporary folder, removed after the file's tests. */
export function scratchFolderForFile(prefix: string): string {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

export interface BundleSite {
  /** The page that runs the script, on 127.0.0.1. */
  readonly address: string;
  readonly browser: Browser;
}

/** The script `make` bundles, served on loopback, and Chromium to open it, for the file's tests. */
export function bundleSiteForFile(make: () => Promise<string>, timeout = 120_000): BundleSite {
  let server: Server | undefined;
  let browser: Browser | undefined;
  let address = "";
  beforeAll(async () => {
    server = await serve(await make());
    address = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    browser = await launchChromium();
  }, timeout);
  afterAll(async () => {
    await browser?.close();
    await new Promise((ok) => (server ? server.close(ok) : ok(undefined)));
  });
  return {
    get address() {
      return address;
    },
    get browser() {
      if (!browser) throw new Error("Chromium is not started yet.");
      return browser;
    },
  };
}

/** The editor's try-out page for the file's tests, handed to `opened` before the first of them. */
export function editorPageForFile(opened: (page: Page) => void, timeout = 180_000): void {
  let site: EditorSite | undefined;
  beforeAll(async () => {
    // loaded here, so the files that never open the editor don't load its bundler
    const { startEditorSite } = await import("./editorPage");
    site = await startEditorSite();
    opened(await site.open());
  }, timeout);
  afterAll(async () => {
    await site?.close();
  });
}
