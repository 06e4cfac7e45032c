// The page's connection rule admits the build's cloud: its origin and the matching WebSocket origin.
// Plain http is admitted only on 127.0.0.1, which only test builds point at.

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
