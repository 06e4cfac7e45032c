// The PDF reader's and the text recogniser's files, copied from the installed packages into the
// build (and served by the dev server), so nothing is fetched from elsewhere at run time.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

const modules = fileURLToPath(new URL("./node_modules", import.meta.url));

/** Served path → installed file. */
export function readerAssetFiles(): Map<string, string> {
  const files = new Map<string, string>([
    ["ocr/worker.min.js", join(modules, "tesseract.js/dist/worker.min.js")],
    ["ocr/tesseract-core-lstm.wasm.js", join(modules, "tesseract.js-core/tesseract-core-lstm.wasm.js")],
    ["ocr/tesseract-core-simd-lstm.wasm.js", join(modules, "tesseract.js-core/tesseract-core-simd-lstm.wasm.js")],
    ["ocr/eng.traineddata.gz", join(modules, "@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz")],
    ["assets/pdfjs/pdf.worker.min.mjs", join(modules, "pdfjs-dist/build/pdf.worker.min.mjs")],
  ]);
  for (const folder of ["wasm", "cmaps", "standard_fonts"]) {
    const dir = join(modules, "pdfjs-dist", folder);
    for (const name of readdirSync(dir).sort()) {
      if (name.startsWith("LICENSE") || !statSync(join(dir, name)).isFile()) continue;
      files.set(`assets/pdfjs/${folder}/${name}`, join(dir, name));
    }
  }
  return files;
}

const types: Record<string, string> = {
  js: "text/javascript",
  mjs: "text/javascript",
  wasm: "application/wasm",
  gz: "application/gzip",
};

export function readerAssets(): Plugin {
  const files = readerAssetFiles();
  return {
    name: "framewick-reader-assets",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? "").split("?")[0].replace(/^\//, "");
        const file = files.get(path);
        if (!file) return next();
        res.setHeader("Content-Type", types[path.slice(path.lastIndexOf(".") + 1)] ?? "application/octet-stream");
        res.end(readFileSync(file));
      });
    },
    generateBundle() {
      for (const [fileName, file] of files) this.emitFile({ type: "asset", fileName, source: readFileSync(file) });
    },
  };
}
