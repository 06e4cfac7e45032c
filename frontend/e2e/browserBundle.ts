// Builds logic tests and a page script into one module for a browser run, and serves it on loopback.
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build, type Plugin, type Rolldown } from "vite";

const here = dirname(fileURLToPath(import.meta.url));
const frontend = resolve(here, "..");

/** Of the given test files, those that need nothing of Node. */
export const withoutNode = (files: string[]): string[] =>
  files.filter((file) => !/from "(?:node:[^"]+|typescript)"/.test(readFileSync(file, "utf8")));

/** One ES module importing each file in order; `vitest` resolves to the in-page test API, and each
 *  of `aliases` (an exact import path) to its stand-in. What the code loads later is served only
 *  with `oneFile` (inside tests.js); otherwise it fails to load, as a missing chunk does. */
export async function bundle(files: string[], aliases: Record<string, string> = {}, { oneFile = false } = {}): Promise<string> {
  const entryId = "\0browser-tests";
  const entry: Plugin = {
    name: "browser-tests-entry",
    resolveId: (id) => (id.endsWith("browser-tests") ? entryId : undefined),
    load: (id) => (id === entryId ? files.map((f) => `import ${JSON.stringify(f)};`).join("\n") : undefined),
  };
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: frontend,
    plugins: [entry],
    resolve: {
      alias: [
        { find: "vitest", replacement: join(here, "browserTestApi.ts") },
        ...Object.entries(aliases).map(([find, replacement]) => ({ find, replacement })),
      ],
    },
    build: {
      write: false,
      minify: false,
      target: "es2022",
      lib: { entry: "browser-tests", formats: ["es"], fileName: () => "tests.js" },
      ...(oneFile ? { rolldownOptions: { output: { codeSplitting: false } } } : {}),
    },
  });
  const outputs = (Array.isArray(out) ? out : [out]) as Rolldown.RolldownOutput[];
  const chunk = outputs.flatMap((o) => o.output).find((o) => o.type === "chunk" && o.isEntry);
  if (chunk === undefined || chunk.type !== "chunk") throw new Error("The test bundle was not built.");
  return chunk.code;
}

/** Serves a page that loads the script as /tests.js on 127.0.0.1 (a secure context). */
export function serve(script: string): Promise<Server> {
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
