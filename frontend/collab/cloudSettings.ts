// Which cloud to use: the build's own addresses when it carries valid ones, else the user's.
import { browserStorage } from "../app/secureStorage";

export interface CloudSettings {
  convexUrl: string;
  readerUrl: string;
}

export interface BuildAddresses {
  cloud?: string;
  web?: string;
  feedback?: string;
}

export const cloudSettingsKey = "quillary.cloud";
export const cloudSyncKey = (documentId: string): string => `quillary.cloudSync.${documentId}`;

/** The build's address settings; empty in shipped builds until the service exists. */
export function buildAddresses(): BuildAddresses {
  const env = (import.meta as unknown as { env?: Record<string, string | undefined> }).env ?? {};
  return { cloud: env.VITE_FRAMEWICK_CLOUD_URL, web: env.VITE_FRAMEWICK_WEB_URL, feedback: env.VITE_FRAMEWICK_FEEDBACK_URL };
}

function parseAllowed(text: unknown): URL | null {
  if (typeof text !== "string") return null;
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  const loopback = url.hostname === "127.0.0.1" || url.hostname === "localhost";
  return url.protocol === "https:" || (url.protocol === "http:" && loopback) ? url : null;
}

/** The origin of an https address, or of plain http on this machine. */
export function validCloudUrl(text: unknown): string | null {
  return parseAllowed(text)?.origin ?? null;
}

/** The origin and path, without trailing slashes, under the same rule. */
export function validReaderUrl(text: unknown): string | null {
  const url = parseAllowed(text);
  return url ? url.origin + url.pathname.replace(/\/+$/, "") : null;
}

export function builtInCloud(build: BuildAddresses = buildAddresses()): CloudSettings | null {
  const convexUrl = validCloudUrl(build.cloud);
  const readerUrl = validReaderUrl(build.web);
  return convexUrl && readerUrl ? { convexUrl, readerUrl } : null;
}

export const cloudConfigurable = (build: BuildAddresses = buildAddresses()): boolean => builtInCloud(build) === null;

export function cloudSettings(storage: Storage | undefined = browserStorage(), build: BuildAddresses = buildAddresses()): CloudSettings | null {
  const builtIn = builtInCloud(build);
  if (builtIn) return builtIn;
  try {
    const saved = JSON.parse(storage?.getItem(cloudSettingsKey) ?? "null") as Partial<CloudSettings> | null;
    const convexUrl = validCloudUrl(saved?.convexUrl);
    const readerUrl = validReaderUrl(saved?.readerUrl);
    return convexUrl && readerUrl ? { convexUrl, readerUrl } : null;
  } catch {
    return null;
  }
}

export function saveCloudSettings(settings: CloudSettings, storage: Storage | undefined = browserStorage()): void {
  try {
    storage?.setItem(cloudSettingsKey, JSON.stringify({ convexUrl: settings.convexUrl, readerUrl: settings.readerUrl }));
  } catch {
    // A refused write leaves the addresses unsaved; the form stays filled in.
  }
}

export function cloudSyncOn(documentId: string, storage: Storage | undefined = browserStorage()): boolean {
  try {
    return storage?.getItem(cloudSyncKey(documentId)) === "on";
  } catch {
    return false;
  }
}

export function setCloudSync(documentId: string, on: boolean, storage: Storage | undefined = browserStorage()): void {
  try {
    storage?.setItem(cloudSyncKey(documentId), on ? "on" : "off");
  } catch {
    // Read back as off.
  }
}
