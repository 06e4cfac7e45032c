// The built front end served on loopback and opened in headless Chromium, for the app's browser tests.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, BrowserContext, Locator, Page } from "playwright-core";
import { build } from "vite";
import { expect } from "vitest";
import { launchChromium } from "./chromium";

const root = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".json": "application/json",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
  ".gz": "application/gzip",
};

/**
 * The guided tour starts by itself for a new writer; every page these tests open counts it as seen
 * unless the test stores its own `quillary.tour.done` (a tour test stores "0").
 */
export function withTourSeen(browser: Browser): Browser {
  const seed = () => {
    try {
      if (localStorage.getItem("quillary.tour.done") === null) localStorage.setItem("quillary.tour.done", "1");
    } catch {
      // storage that cannot be read keeps the tour away by itself
    }
  };
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    await context.addInitScript(seed);
    return context;
  };
  browser.newPage = async (options) => {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    page.on("close", () => void context.close());
    return page;
  };
  return browser;
}

export interface AppSite {
  url: string;
  browser: Browser;
  close(): Promise<void>;
}

/**
 * Builds the front end into a folder of its own, serves it on 127.0.0.1 and starts Chromium;
 * `headers` gives extra response headers from the build's folder (a content security policy), and
 * `from` another checkout to build instead of this one (a benchmark's older side).
 */
export async function startAppSite(headers?: (dir: string) => Record<string, string>, from = root): Promise<AppSite> {
  const out = mkdtempSync(join(tmpdir(), "framewick-site-"));
  // The shipped build, also when the test runner has set NODE_ENV to "test".
  const env = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({ configFile: join(from, "vite.config.ts"), ...(from === root ? {} : { root: join(from, "frontend") }), logLevel: "silent", build: { outDir: out, emptyOutDir: true } });
  } finally {
    process.env.NODE_ENV = env;
  }
  const extra = headers?.(out) ?? {};
  const server: Server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = join(out, path === "/" ? "index.html" : path);
    try {
      const body = readFileSync(file);
      res.writeHead(200, { ...extra, "content-type": types[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end("Not found");
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const browser = withTourSeen(await launchChromium());
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}/`,
    browser,
    async close() {
      await browser.close();
      await new Promise((ok) => server.close(ok));
      rmSync(out, { recursive: true, force: true });
    },
  };
}

/** A loopback server that answers every request with the same JSON, open to any origin. */
export interface StandIn {
  origin: string;
  close(): Promise<void>;
}

/** Starts a stand-in answering `answer`; `seen` is handed each request as it comes. */
export async function startJsonStandIn(answer: unknown, seen: (req: IncomingMessage) => void = () => {}): Promise<StandIn> {
  const server = createServer((req, res) => {
    seen(req);
    res.writeHead(200, { "content-type": "application/json", "access-control-allow-origin": "*" });
    res.end(JSON.stringify(answer));
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  return {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    close: () => new Promise((ok) => server.close(() => ok())),
  };
}

/** The test-only build whose weather addresses, and the policy that lets them in, point at `origin`. */
export async function startAppSiteWithWeather(origin: string): Promise<AppSite> {
  process.env.FRAMEWICK_TEST_CONNECT = origin;
  process.env.VITE_FRAMEWICK_TEST_WEATHER_ORIGIN = origin;
  try {
    return await startAppSite();
  } finally {
    delete process.env.FRAMEWICK_TEST_CONNECT;
    delete process.env.VITE_FRAMEWICK_TEST_WEATHER_ORIGIN;
  }
}

export interface AppPage {
  page: Page;
  context: BrowserContext;
  /** The page's browser storage once the page is hidden, when it writes what it holds back. */
  storage(): Promise<Record<string, string>>;
}

/**
 * The app inside a stand-in for the desktop window's bridge: it records every command (`__calls`)
 * and menu bar (`__bars`) the page sends, answers from `answers` (else the version, empty lists or
 * nothing; an answer `{ rejectWith: sentence }` fails the command with the host's sentence), keeps the
 * newest project file it was asked to save (`__saved`), lets a test choose a
 * native menu entry (`__chooseMenu`) and send any other event the page listens for (`__emit`).
 * `stored` is put in browser storage before each load; with `time` the page's clock starts there.
 * With `secrets`, the keychain commands keep their values in a map that starts with them (`__secrets`).
 */
export async function openInStandInApp(
  site: AppSite,
  {
    answers = {},
    stored = {},
    time,
    secrets,
  }: { answers?: Record<string, unknown>; stored?: Record<string, string>; time?: Date | number; secrets?: Record<string, string> } = {},
): Promise<Page> {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  if (time) await page.clock.install({ time });
  await page.addInitScript(
    ({ answers, stored, secrets }) => {
      for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
      const w = window as unknown as Record<string, unknown>;
      const keychain = secrets ? new Map(Object.entries(secrets)) : null;
      w.__secrets = keychain;
      const calls: string[] = [];
      const bars: unknown[] = [];
      const heard = new Map<string, (payload: unknown) => void>();
      w.__calls = calls;
      w.__bars = bars;
      w.__emit = (event: string, payload: unknown = {}) => heard.get(event)?.(payload);
      w.__framewickBridge = {
        invoke: async (cmd: string, args: { menu?: unknown; contents?: unknown; key?: string; value?: string }) => {
          calls.push(cmd);
          if (keychain && cmd === "secret_get") return keychain.get(args.key!) ?? null;
          if (keychain && cmd === "secret_set") return (keychain.set(args.key!, args.value!), null);
          if (keychain && cmd === "secret_delete") return (keychain.delete(args.key!), null);
          if (cmd === "plugin:menu|set_menu") bars.push(args?.menu);
          if (cmd === "save_project") w.__saved = args?.contents;
          if (cmd in answers) {
            const answer = answers[cmd] as { rejectWith?: unknown } | null;
            if (answer !== null && typeof answer === "object" && "rejectWith" in answer) throw answer.rejectWith;
            return answers[cmd];
          }
          if (cmd === "plugin:app|version") return "0.2.1";
          if (cmd === "list_projects" || cmd === "list_backups") return [];
          return null;
        },
        // The native bar's activations reach the page as "menu" events with the entry's id.
        listen: (event: string, handler: (payload: unknown) => void) => {
          if (event === "menu") w.__chooseMenu = (id: string) => handler({ id });
          heard.set(event, handler);
          return () => {};
        },
        ready: () => {},
      };
    },
    { answers, stored, secrets },
  );
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  return page;
}

/**
 * Opens the app in a fresh context with a fake clock, with `stored` in browser storage before the
 * page's scripts run.
 */
export async function openApp(
  site: AppSite,
  stored: Record<string, string> = {},
  { init, ...options }: { bypassCSP?: boolean; /** Runs in the page before its own scripts. */ init?: () => void } = {},
): Promise<AppPage> {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
  const page = await context.newPage();
  await page.clock.install({ time: new Date("2026-03-02T10:00:00Z") });
  if (init) await page.addInitScript(init);
  await page.addInitScript((items) => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, stored);
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  // From here on time moves only when a test moves it.
  await pauseClockSoon(page);
  return {
    page,
    context,
    storage: () => storedOnHiding(page),
  };
}

/**
 * Stops the page's installed clock `ahead` ms on from its time now: from then on its time moves only
 * when the test moves it. A busy page (a long script loading) can pass the mark before the pause
 * lands: then a later one is taken.
 */
export async function pauseClockSoon(page: Page, ahead = 250): Promise<void> {
  for (let tries = 0; ; tries++) {
    try {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + ahead);
      return;
    } catch (e) {
      if (tries === 3) throw e;
    }
  }
}

/**
 * Waits for a round through the page's task queue, which the page's clock does not hold: what the
 * page queued before it (a render a timer asked for, selection events) has run.
 */
export function pageTasksRan(page: Page): Promise<void> {
  return page.evaluate(
    () =>
      new Promise<void>((done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done();
        channel.port2.postMessage(0);
      }),
  );
}

/**
 * The page's browser storage after it is told it is hidden, as when the user switches away: the
 * writes it gathers for a moment are written then.
 */
export function storedOnHiding(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
    delete (document as { visibilityState?: unknown }).visibilityState;
    return Object.fromEntries(Object.entries(localStorage));
  });
}

/**
 * Runs a command of the menus in a browser, where the palette offers them (the top bar keeps its
 * own three menus): `label` as the palette shows it, without a trailing ellipsis.
 */
export async function runFromPalette(page: Page, label: string): Promise<void> {
  await page.keyboard.press("Control+j");
  const dialog = page.getByRole("dialog", { name: "Jump to anything" });
  await dialog.getByRole("textbox").fill(label);
  await dialog.getByRole("option").filter({ has: page.getByText(label, { exact: true }) }).first().click();
}

/**
 * Gives the page a clock that stands still but when the test moves it. The installed clock runs
 * until it is paused, so it is paused a minute on, never behind where a loaded machine has got to.
 */
export async function stillClock(page: Page, time: Date): Promise<void> {
  await page.clock.install({ time });
  await page.clock.pauseAt(time.getTime() + 60_000);
}

/** Goes to a place from the sidebar and waits while it says its code is still coming. */
export async function openPlace(page: Page, name: string, exact = true): Promise<void> {
  await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name, exact }).click();
  await page.locator(".place-opening").waitFor({ state: "detached" });
}

/** Opens one of the top bar's menus (File, Revisions, Export) and answers it. */
export async function openTopMenu(page: Page, label: "File" | "Revisions" | "Export") {
  await page.locator(`.topbar button[data-menu="${label}"]`).click();
  return page.getByRole("menu", { name: label });
}

/** The script block holding the page's caret, by its id. */
export const caretBlock = (page: Page): Promise<string | null> =>
  page.evaluate(() => {
    const at = getSelection()?.anchorNode;
    const el = at instanceof Element ? at : (at?.parentElement ?? null);
    return el?.closest<HTMLElement>("[data-block]")?.dataset.block ?? null;
  });

/**
 * Clicks a block of the script page until the caret is in it: a click while the page still moves
 * (chunks coming into view taking their size, a bar shown above the page) lands in another block.
 */
export async function clickIntoBlock(page: Page, block: Locator): Promise<void> {
  const id = await block.getAttribute("data-block");
  for (let tries = 0; ; tries++) {
    await block.click();
    if ((await caretBlock(page)) === id) return;
    if (tries === 9) throw new Error(`the caret is not in block ${id} after ten clicks`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

/**
 * Waits until the page's animations and transitions that have an end have run to it (pop-overs rise,
 * colours fade), on the page's own timeline: a loaded machine may start or draw them late.
 */
export function animationsEnded(page: Page): Promise<void> {
  return page.evaluate(async () => {
    for (;;) {
      const running = document.getAnimations().filter((a) => a.playState === "running" && Number.isFinite(Number(a.effect?.getComputedTiming().endTime)));
      if (running.length === 0) return;
      await Promise.all(running.map((a) => a.finished.catch(() => undefined)));
    }
  });
}

/**
 * Waits until the editor holds the page's selection: the element bar offers a note on selected
 * words, and the selection events queued before have been handled (a round through the page's
 * task queue, which the page's clock does not hold).
 */
export async function editorTookSelection(page: Page): Promise<void> {
  // Attached, not visible: focus mode hides the element bar that holds it.
  await page.locator(".note-btn:enabled").waitFor({ state: "attached" });
  await pageTasksRan(page);
}

/**
 * Selects the last words of the sample's action line "A single bulb…" and begins a note on them
 * with Ctrl+Alt+M; gives the line and the composer.
 */
export async function beginNote(page: Page): Promise<{ line: Locator; composer: Locator }> {
  const words = "Somebody is awake.";
  const line = page.locator('.pm-paper [data-type="action"]', { hasText: "A single bulb" });
  await line.click();
  await page.keyboard.press("End");
  for (let i = 0; i < words.length; i++) await page.keyboard.press("Shift+ArrowLeft");
  // The editor takes the page's selection on its next selection event: a loaded machine may deliver it late.
  await expect.poll(() => page.evaluate(() => getSelection()?.toString())).toBe(words);
  await editorTookSelection(page);
  await page.keyboard.press("Control+Alt+m");
  const composer = page.getByPlaceholder("Note as Your Name");
  await composer.waitFor();
  return { line, composer };
}

/** Scrolls a row into view in one step, trying again while its table puts a drawn row in place of its
 * stand-in (a scroll that waits for the row to stand still can find it gone). */
export async function scrollRowIntoView(row: Locator): Promise<void> {
  await expect
    .poll(() =>
      row.evaluate((el) => {
        el.scrollIntoView({ block: "center" });
        return el.isConnected;
      }).catch(() => false),
    )
    .toBe(true);
}
