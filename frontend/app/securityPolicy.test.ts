import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { connectSourcesFile, loadGrants, policyText } from "../../scripts/security-policy.mjs";

const root = join(__dirname, "../..");
const configPath = join(root, "src/framewick.conf.json");
const config = JSON.parse(readFileSync(configPath, "utf8"));

describe("the security policy and grants", () => {
  it("lists the weather and cloud origins, and a loopback stand-in only when a test build asks", () => {
    const release = policyText(config);
    expect(release).toContain("connect-src 'self' ipc: http://ipc.localhost https://*.convex.cloud wss://*.convex.cloud");
    expect(release).toContain(" https://api.open-meteo.com https://geocoding-api.open-meteo.com;");
    expect(release).not.toMatch(/127\.0\.0\.1|localhost:/);
    expect(policyText(config, { extraConnect: ["http://127.0.0.1:4100/x"] })).toContain(
      "https://geocoding-api.open-meteo.com http://127.0.0.1:4100; base-uri 'self'",
    );
    expect(policyText(config, { scriptSources: ["'nonce-x'"] })).toContain("'wasm-unsafe-eval' 'nonce-x'; style-src");
  });

  it("gives the host's header the same further connection origins the build wrote for its page", () => {
    const dir = mkdtempSync(join(tmpdir(), "policy-"));
    const dist = join(dir, "dist");
    execFileSync("mkdir", ["-p", dist]);
    writeFileSync(join(dist, "index.html"), "<!doctype html><title>x</title>");
    const cloud = ["https://harbour.example", "wss://harbour.example"];
    writeFileSync(join(dist, connectSourcesFile), JSON.stringify(cloud));
    writeFileSync(join(dir, "framewick.grants.json"), readFileSync(join(root, "src/framewick.grants.json")));
    writeFileSync(join(dir, "conf.json"), JSON.stringify({ ...config, build: { ...config.build, frontendDist: "dist" } }));
    execFileSync("node", [join(root, "scripts/gen-context.mjs"), join(dir, "conf.json"), join(dir, "out")], { stdio: "pipe" });
    const generated = readFileSync(join(dir, "out/generated_context.cpp"), "utf8");
    const tail = JSON.parse(/c\.policy_tail = (".*?");\n/.exec(generated)![1].replace(/\\\?/g, "?"));
    expect(tail).toContain(policyText(config, { extraConnect: cloud }).split("'wasm-unsafe-eval'")[1]);
    expect(generated).not.toContain(`"/${connectSourcesFile}"`);
    writeFileSync(join(dist, connectSourcesFile), JSON.stringify(["https://harbour.example/path"]));
    let failure = "";
    try {
      execFileSync("node", [join(root, "scripts/gen-context.mjs"), join(dir, "conf.json"), join(dir, "out")], { stdio: "pipe" });
    } catch (e) {
      failure = String((e as { stderr: Buffer }).stderr);
    }
    expect(failure).toContain("must list origins only");
  });

  it("grants 130 commands (the table and the native menu bar's set_menu and close_ready) and refuses a grant no service lists", () => {
    expect(loadGrants(configPath, config).granted).toHaveLength(130);
    const dir = mkdtempSync(join(tmpdir(), "grants-"));
    const grants = JSON.parse(readFileSync(join(root, "src/framewick.grants.json"), "utf8"));
    grants.grants.window.push("set_title_now");
    grants.grants.shell = ["execute"];
    writeFileSync(join(dir, "framewick.grants.json"), JSON.stringify(grants));
    writeFileSync(join(dir, "conf.json"), JSON.stringify(config));
    expect(() => loadGrants(join(dir, "conf.json"), config)).toThrow("window|set_title_now, shell|execute");
    let failure = "";
    try {
      execFileSync("node", [join(root, "scripts/gen-context.mjs"), join(dir, "conf.json"), join(dir, "out")], {
        stdio: "pipe",
      });
    } catch (e) {
      failure = String((e as { stderr: Buffer }).stderr);
    }
    expect(failure).toContain("grants no service lists: window|set_title_now");
  });
});
