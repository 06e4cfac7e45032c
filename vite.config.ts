import { defineConfig, loadEnv } from "vite";
import { readerAssets } from "./vite.reader-assets";
import { cloudConnectSources, withConnectSources } from "./frontend/collab/connectSources";

// The front end lives in frontend/; its build output dist/ is embedded into the host.
export default defineConfig(({ mode }) => ({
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
  worker: { format: "es" },
  oxc: { jsx: { runtime: "automatic" } },
  server: { port: 1420, strictPort: true },
  plugins: [
    readerAssets(),
    {
      // The page's connection rule admits the build's cloud address, when the build has one.
      name: "framewick-cloud-connect",
      transformIndexHtml(html: string) {
        const env = { ...loadEnv(mode, process.cwd(), "VITE_"), ...process.env };
        const sources = cloudConnectSources(env.VITE_FRAMEWICK_CLOUD_URL);
        return html.replace(/content="(default-src[^"]*)"/, (_, policy: string) => `content="${withConnectSources(policy, sources)}"`);
      },
    },
  ],
}));
