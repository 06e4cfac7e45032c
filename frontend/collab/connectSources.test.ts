import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { policyText } from "../../scripts/security-policy.mjs";
import { blockedCloudReason, cloudConnectSources, connectRule, ruleAdmitsCloud } from "./connectSources";

it.each<[string | undefined, string[]]>([
  [undefined, []],
  ["", []],
  ["https://cloud.framewick.example/api", ["https://cloud.framewick.example", "wss://cloud.framewick.example"]],
  ["http://127.0.0.1:7431", ["http://127.0.0.1:7431", "ws://127.0.0.1:7431"]],
  ["http://localhost:7431", []],
  ["http://cloud.example.com", []],
  ["not an address", []],
])("connect sources of %j", (address, sources) => {
  expect(cloudConnectSources(address)).toEqual(sources);
});

describe("the page's connection rule for a cloud address", () => {
  const config = JSON.parse(readFileSync(join(__dirname, "../../src/framewick.conf.json"), "utf8"));
  const release = connectRule(policyText(config));
  const testBuild = connectRule(policyText(config, { extraConnect: ["http://127.0.0.1:4100", "ws://127.0.0.1:4100", "http://127.0.0.1:4200"] }));
  // The app's pages come from its own scheme; the browser tests' from a loopback server.
  const app = "app://localhost";
  const site = "http://127.0.0.1:5173";
  const refused = (hosts: string) => `Framewick Studio can reach only these cloud hosts: ${hosts}. This address isn't on one of them.`;
  const hosts = "*.convex.cloud, cloud.framewick.example";

  it("reads the sources of connect-src, else of default-src", () => {
    expect(connectRule("default-src 'self'; connect-src 'self' https://a.example; img-src data:")).toEqual(["'self'", "https://a.example"]);
    expect(connectRule("default-src 'self' https://b.example")).toEqual(["'self'", "https://b.example"]);
    expect(connectRule("img-src data:")).toBeNull();
    expect(connectRule(null)).toBeNull();
  });

  it.each<[string, readonly string[] | null, string, string | null]>([
    ["https://team.convex.cloud", release, app, null],
    ["https://cloud.framewick.example", release, app, null],
    ["https://cloud.example.com", release, app, refused(hosts)],
    // The provider's bare domain is not one of its hosts, nor a look-alike ending in it.
    ["https://convex.cloud", release, app, refused(hosts)],
    ["https://evilconvex.cloud", release, app, refused(hosts)],
    // The weather service may be fetched from, but offers no socket.
    ["https://api.open-meteo.com", release, app, refused(hosts)],
    ["https://team.convex.cloud:8443", release, app, refused(hosts)],
    ["http://localhost:3210", release, app, refused(hosts)],
    ["http://127.0.0.1:4100", testBuild, app, null],
    // Admitted for fetches only: the live client's socket would be refused.
    ["http://127.0.0.1:4200", testBuild, app, refused(`${hosts}, 127.0.0.1:4100`)],
    // 'self' admits the page's own origin and its socket.
    [site, release, site, null],
    ["http://127.0.0.1:5174", release, site, refused(`127.0.0.1:5173, ${hosts}`)],
    ["https://anything.example", null, app, null],
    ["https://a.example", ["'self'"], app, "This copy of Framewick Studio can't reach any cloud address."],
  ])("%s", (address, rule, page, reason) => {
    expect(blockedCloudReason(address, rule, page)).toBe(reason);
  });

  it("admits a socket only where its source or the page's own origin allows one", () => {
    expect(ruleAdmitsCloud("https://a.example", ["https://a.example"], null)).toBe(false);
    expect(ruleAdmitsCloud("https://a.example", ["https://a.example", "wss://a.example"], null)).toBe(true);
    expect(ruleAdmitsCloud("https://a.example", ["https:", "wss:"], null)).toBe(true);
    expect(ruleAdmitsCloud("https://a.example", ["a.example"], "https://page.example")).toBe(true);
    expect(ruleAdmitsCloud("https://a.example", ["a.example"], "framewick://localhost")).toBe(false);
  });
});
