// The editor's try-out page, built on its own and served on loopback for the editor's browser tests.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { chromiumArgs, chromiumPath, withPageWaits } from "./chromium";
import { build } from "vite";

const frontend = resolve(fileURLToPath(new URL("..", import.meta.url)));
const contentTypes: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

export interface EditorSite {
  browser: Browser;
  /** A fresh page with the editor shown. */
  open(): Promise<Page>;
  close(): Promise<void>;
}

export async function startEditorSite(): Promise<EditorSite> {
  const out = mkdtempSync(join(tmpdir(), "framewick-editor-"));
  await build({
    configFile: false,
    logLevel: "silent",
    root: frontend,
    base: "/",
    mode: "production",
    // The test runner sets NODE_ENV to "test", which would bundle React's development build.
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    oxc: { jsx: { runtime: "automatic", development: false } },
    build: {
      outDir: out,
      emptyOutDir: true,
      target: "es2022",
      rollupOptions: { input: join(frontend, "editor-demo.html") },
      // as the app's build: the spelling dictionary is fetched from the origin, never inlined
      assetsInlineLimit: (file: string) => (/\.(aff|dic)$/.test(file) ? false : undefined),
    },
    worker: { format: "es" },
  });
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    try {
      const file = join(out, path);
      const body = readFileSync(file);
      res.writeHead(200, { "content-type": contentTypes[extname(file)] ?? "application/octet-stream" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/editor-demo.html`;
  const profile = mkdtempSync(join(tmpdir(), "framewick-chromium-"));
  const context = withPageWaits(
    await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      args: chromiumArgs,
      viewport: { width: 1100, height: 900 },
    }),
  );
  return {
    browser: context.browser()!,
    async open() {
      const page = await context.newPage();
      await page.goto(url);
      await page.locator(".pm-paper").waitFor();
      return page;
    },
    async close() {
      await context.close();
      await new Promise((ok) => server.close(ok));
      rmSync(out, { recursive: true, force: true });
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
