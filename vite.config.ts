import { readFileSync } from "node:fs";
import { defineConfig, type Plugin } from "vite";
import { policyText } from "./scripts/security-policy.mjs";

const config = JSON.parse(readFileSync(new URL("./src/framewick.conf.json", import.meta.url), "utf8"));

// The page's own copy of the content security policy, from the host's one list of addresses. Test
// builds may add loopback stand-ins through FRAMEWICK_TEST_CONNECT (comma-separated origins).
function securityPolicyMeta(): Plugin {
  const extraConnect = (process.env.FRAMEWICK_TEST_CONNECT ?? "").split(",").filter(Boolean);
  return {
    name: "framewick-security-policy",
    transformIndexHtml: () => [
      {
        tag: "meta",
        attrs: { "http-equiv": "Content-Security-Policy", content: policyText(config, { extraConnect }) },
        injectTo: "head-prepend",
      },
    ],
  };
}

// The front end lives in frontend/; its build output dist/ is embedded into the host.
export default defineConfig({
  root: "frontend",
  base: "/",
  publicDir: false,
  plugins: [securityPolicyMeta()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    assetsDir: "assets",
    sourcemap: false,
  },
  oxc: { jsx: { runtime: "automatic" } },
  server: { port: 1420, strictPort: true },
});
