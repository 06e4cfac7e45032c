// The page's connection rule: at build time it admits the build's cloud (its origin and the matching
// WebSocket origin; plain http only on 127.0.0.1, which only test builds point at); at run time it
// tells which cloud addresses the page can reach at all.

export function cloudConnectSources(address: string | undefined): string[] {
  if (!address) return [];
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    return [];
  }
  if (url.protocol === "https:") return [url.origin, `wss://${url.host}`];
  if (url.protocol === "http:" && url.hostname === "127.0.0.1") return [url.origin, `ws://${url.host}`];
  return [];
}

// ---- the page's rule at run time ----

/** The sources the policy lets the page connect to (connect-src, else default-src); null when it rules nothing. */
export function connectRule(policy: string | null | undefined): string[] | null {
  if (!policy) return null;
  const directives = new Map<string, string[]>();
  for (const part of policy.split(";")) {
    const [name, ...sources] = part.trim().split(/\s+/);
    if (name && !directives.has(name.toLowerCase())) directives.set(name.toLowerCase(), sources);
  }
  return directives.get("connect-src") ?? directives.get("default-src") ?? null;
}

/** The rule of the page this runs in, from its policy element, and the page's origin; no rule outside a page. */
export function pageConnectRule(): { rule: string[] | null; page: string | null } {
  if (typeof document === "undefined") return { rule: null, page: null };
  const meta = document.querySelector('meta[http-equiv="Content-Security-Policy" i]');
  return { rule: connectRule(meta?.getAttribute("content")), page: typeof location === "undefined" ? null : location.origin };
}

/** The page's address, or null when it has none a source could name (an opaque origin). */
function pageUrl(page: string | null): URL | null {
  if (!page || page === "null") return null;
  try {
    return new URL(page);
  } catch {
    return null;
  }
}

const defaultPorts: Record<string, string> = { "http:": "80", "https:": "443", "ws:": "80", "wss:": "443" };
const portOf = (url: URL) => url.port || defaultPorts[url.protocol] || "";

// A source's scheme admits the URL's scheme, and each one's secure form.
function schemeAdmits(source: string, scheme: string): boolean {
  if (source === scheme) return true;
  if (source === "http:") return scheme === "https:";
  if (source === "ws:") return scheme === "wss:" || scheme === "http:" || scheme === "https:";
  if (source === "wss:") return scheme === "https:";
  return false;
}

const hostSource = /^(?:([a-z][a-z0-9+.-]*):\/\/)?(\*|(?:\*\.)?[a-z0-9-]+(?:\.[a-z0-9-]+)*|\[[0-9a-f:.]+\])(?::(\d+|\*))?(\/.*)?$/i;

/** Whether one source admits the URL; paths in a source are not looked at. */
function admits(source: string, url: URL, page: URL | null): boolean {
  const s = source.toLowerCase();
  if (s === "'self'") {
    if (!page) return false;
    if (url.origin === page.origin) return true;
    const samePlace = url.hostname === page.hostname && portOf(url) === portOf(page);
    return samePlace && (url.protocol === "https:" || url.protocol === "wss:" || (page.protocol === "http:" && (url.protocol === "http:" || url.protocol === "ws:")));
  }
  if (/^[a-z][a-z0-9+.-]*:$/.test(s)) return schemeAdmits(s, url.protocol);
  const parts = hostSource.exec(s);
  if (!parts) return false;
  const [, scheme, host, port] = parts;
  if (scheme) {
    if (!schemeAdmits(`${scheme}:`, url.protocol)) return false;
  } else {
    const from = page?.protocol;
    const ok = from === url.protocol || (from === "http:" && ["https:", "ws:", "wss:"].includes(url.protocol)) || (from === "https:" && url.protocol === "wss:");
    if (!ok) return false;
  }
  const name = url.hostname.toLowerCase();
  if (host.startsWith("*.") ? !name.endsWith(host.slice(1)) : host !== "*" && host !== name) return false;
  if (port === "*") return true;
  return port ? port === portOf(url) : url.port === "";
}

/** Whether the rule lets the page reach a cloud at the address: both its web origin and its socket. */
export function ruleAdmitsCloud(address: string, rule: readonly string[] | null, page: string | null = null): boolean {
  if (!rule) return true;
  let web: URL;
  try {
    web = new URL(address);
  } catch {
    return false;
  }
  if (!/^https?:$/.test(web.protocol)) return false;
  const socket = new URL(web.origin.replace(/^http/, "ws"));
  const from = pageUrl(page);
  return [web, socket].every((url) => rule.some((source) => admits(source, url, from)));
}

/** The hosts the rule admits both ways, as the reason names them. */
function cloudHosts(rule: readonly string[], page: string | null): string[] {
  const hosts: string[] = [];
  const from = pageUrl(page);
  if (rule.some((s) => s.toLowerCase() === "'self'") && from && /^https?:$/.test(from.protocol)) hosts.push(from.host);
  for (const source of rule) {
    const parts = hostSource.exec(source.toLowerCase());
    if (!parts || !/^https?$/.test(parts[1] ?? "")) continue;
    const place = parts[2] + (parts[3] ? `:${parts[3]}` : "");
    const socket = parts[1] === "https" ? "wss" : "ws";
    if (rule.some((s) => s.toLowerCase().replace(/\/$/, "") === `${socket}://${place}`)) hosts.push(place);
  }
  return [...new Set(hosts)];
}

/** Why the page's rule keeps the cloud address out, as a sentence; null when the page may reach it. */
export function blockedCloudReason(address: string, rule: readonly string[] | null, page: string | null = null): string | null {
  if (ruleAdmitsCloud(address, rule, page)) return null;
  const hosts = cloudHosts(rule ?? [], page);
  return hosts.length
    ? `Framewick Studio can reach only these cloud hosts: ${hosts.join(", ")}. This address isn't on one of them.`
    : "This copy of Framewick Studio can't reach any cloud address.";
}
