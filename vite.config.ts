import { readFileSync } from "node:fs";
import { defineConfig, loadEnv, type Plugin } from "vite";
import { connectSourcesFile, policyText } from "./scripts/security-policy.mjs";
import { readerAssets } from "./vite.reader-assets.ts";
import { cloudConnectSources } from "./frontend/collab/connectSources.ts";

const config = JSON.parse(readFileSync(new URL("./src/framewick.conf.json", import.meta.url), "utf8"));

// The page's own copy of the content security policy, from the host's one list of addresses, with
// the build's cloud (when it has one). Test builds may add loopback stand-ins through
// FRAMEWICK_TEST_CONNECT (comma-separated origins). The same further origins go into the build's
// connect-sources.json, from which the host's generator makes the response header.
function securityPolicyMeta(mode: string): Plugin {
  const env = { ...loadEnv(mode, process.cwd(), "VITE_"), ...process.env };
  const extraConnect = [
    ...(process.env.FRAMEWICK_TEST_CONNECT ?? "").split(",").filter(Boolean),
    ...cloudConnectSources(env.VITE_FRAMEWICK_CLOUD_URL),
  ].map((address) => new URL(address).origin);
  return {
    name: "framewick-security-policy",
    transformIndexHtml: () => [
      {
        tag: "meta",
        attrs: { "http-equiv": "Content-Security-Policy", content: policyText(config, { extraConnect }) },
        injectTo: "head-prepend",
      },
    ],
    generateBundle() {
      this.emitFile({ type: "asset", fileName: connectSourcesFile, source: JSON.stringify([...new Set(extraConnect)]) });
    },
  };
}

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
    // One stylesheet with the page, the later places' rules in it too: a sheet added when a place's
    // code comes would make the engine work out the whole page's style again.
    cssCodeSplit: false,
    // The spelling dictionary is fetched by its worker from the app's own origin, never inlined.
    assetsInlineLimit: (file) => (/\.(aff|dic)$/.test(file) ? false : undefined),
  },
  worker: { format: "es" },
  oxc: { jsx: { runtime: "automatic" } },
  server: { port: 1420, strictPort: true },
  plugins: [readerAssets(), securityPolicyMeta(mode)],
}));
