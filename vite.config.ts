import { defineConfig } from "vite";
import { readerAssets } from "./vite.reader-assets";

// The front end lives in frontend/; its build output dist/ is embedded into the host.
export default defineConfig({
  root: "frontend",
  base: "/",
  publicDir: false,
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    assetsDir: "assets",
    sourcemap: false,
    // The spelling dictionary is fetched by its worker from the app's own origin, never inlined.
    assetsInlineLimit: (file) => (/\.(aff|dic)$/.test(file) ? false : undefined),
  },
  plugins: [readerAssets()],
  worker: { format: "es" },
  oxc: { jsx: { runtime: "automatic" } },
  server: { port: 1420, strictPort: true },
});
