// The page's content security policy and the shell-service grants, built from the one list of
// addresses in the host's configuration file. Shared by the host's generator (the response header)
// and the front end's build (the page's meta element).
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";

const origin = (address) => new URL(address).origin;

// The policy in two halves around the script sources the host adds per response (hashes, nonce).
export function policyHalves(config, { extraConnect = [] } = {}) {
  const a = config.security.addresses;
  const connect = [
    "'self'",
    "ipc:",
    a.shellCommandOrigin,
    `https://*.${a.cloudProviderDomain}`,
    `wss://*.${a.cloudProviderDomain}`,
    `https://${a.productCloudHost}`,
    `wss://${a.productCloudHost}`,
    origin(a.forecastApi),
    origin(a.geocodingApi),
    ...extraConnect.map(origin),
  ];
  const head = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
  const tail = [
    "",
    "style-src 'self' 'unsafe-inline'",
    "font-src 'self'",
    "img-src 'self' blob: data:",
    "media-src 'self' blob:",
    "object-src 'self' blob:",
    "frame-src 'none'",
    `connect-src ${connect.join(" ")}`,
    "base-uri 'self'",
    "form-action 'none'",
  ].join("; ");
  return { head, tail };
}

// The front end's build writes the further connection origins it admitted (the build's cloud, a
// test build's stand-ins) beside its pages, so the host's header names exactly the same ones.
export const connectSourcesFile = "connect-sources.json";

export function readConnectSources(dist) {
  let text;
  try {
    text = readFileSync(resolve(dist, connectSourcesFile), "utf8");
  } catch {
    return [];
  }
  const list = JSON.parse(text);
  if (!Array.isArray(list) || !list.every((s) => typeof s === "string" && origin(s) === s)) {
    throw new Error(`${connectSourcesFile} must list origins only`);
  }
  return list;
}

// The whole policy, with any further script sources after 'wasm-unsafe-eval'.
export function policyText(config, { scriptSources = [], extraConnect = [] } = {}) {
  const { head, tail } = policyHalves(config, { extraConnect });
  return [head, ...scriptSources].join(" ") + tail;
}

// The grants file beside the configuration, checked: every granted command is one its service lists,
// and every scope names a granted service. Throws with the offending names otherwise.
export function loadGrants(configPath, config) {
  const file = resolve(dirname(configPath), config.security.grants);
  const data = JSON.parse(readFileSync(file, "utf8"));
  const unknown = [];
  const granted = [];
  for (const [service, commands] of Object.entries(data.grants)) {
    const listed = new Set(data.services[service] ?? []);
    for (const command of commands) {
      if (!listed.has(command)) unknown.push(`${service}|${command}`);
      else granted.push(`plugin:${service}|${command}`);
    }
  }
  for (const service of Object.keys(data.scopes ?? {}))
    if (!data.grants[service]) unknown.push(`scope ${service}`);
  if (unknown.length) throw new Error(`grants no service lists: ${unknown.join(", ")}`);
  return { file, window: data.window, granted, scopes: data.scopes ?? {} };
}
