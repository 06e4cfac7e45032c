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
  },
  plugins: [readerAssets()],
  oxc: { jsx: { runtime: "automatic" } },
  server: { port: 1420, strictPort: true },
});
