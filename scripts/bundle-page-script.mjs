// Bundles one front-end module into a classic script for the end-to-end tests' page scripts:
//   node scripts/bundle-page-script.mjs <entry.ts> <out.js>
import { basename, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const [entry, out] = process.argv.slice(2);
if (!entry || !out) {
  console.error("usage: bundle-page-script.mjs <entry> <out.js>");
  process.exit(2);
}
await build({
  configFile: false,
  logLevel: "silent",
  root: resolve(dirname(fileURLToPath(import.meta.url)), ".."),
  build: {
    write: true,
    outDir: dirname(resolve(out)),
    emptyOutDir: false,
    minify: false,
    target: "es2022",
    lib: { entry: resolve(entry), formats: ["iife"], name: "framewickPageScript", fileName: () => basename(out) },
  },
});
