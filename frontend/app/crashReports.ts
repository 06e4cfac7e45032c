// Errors the page runs into: caught, cleaned of script text, paths and keys, and kept for the crash dialog.
export const crashKey = "quillary.crash.last";
export const crashGapMs = 5_000;
export const crashTextLimit = 3_000;

export interface CrashRecord {
  at: string;
  text: string;
}

const quoted = /"[^"\n\r]{0,400}"|'[^'\n\r]{0,400}'|“[^”\n\r]{0,400}”|`[^`\n\r]{0,400}`/g;
const address = /\b(?:file|https?):\/\/[^\s)\]}>]*/gi;
// An absolute or home path: at the start or after a space, bracket, quote, "=" or ":".
const path = /(^|[\s([{<"'=:])((?:~\/|\/)[^\s)\]}>]*[^\s)\]}>.,;:])/gm;
const token = /[A-Za-z0-9_-]{32,}/g;

/** ".../" and the last segment of the address's path, never of its query or fragment. */
function lastSegment(value: string): string {
  const bare = value.replace(/[?#].*$/s, "").replace(/\/+$/, "");
  const segment = bare.slice(bare.lastIndexOf("/") + 1);
  return `.../${segment}`;
}

/** The error text with quoted runs, addresses, paths and long keys taken out, cut to 3,000 characters. */
export function scrubCrashText(text: string): string {
  return text
    .replace(quoted, "“…”")
    .replace(address, (a) => lastSegment(a.replace(/^(?:file|https?):\/\/[^/]*/i, "")))
    .replace(path, (_m, before: string, p: string) => before + lastSegment(p))
    .replace(token, (t) => (/\d/.test(t) ? "…" : t))
    .slice(0, crashTextLimit);
}

export function loadCrashRecord(storage: Storage | undefined): CrashRecord | null {
  try {
    const v: unknown = JSON.parse(storage?.getItem(crashKey) ?? "null");
    if (typeof v !== "object" || v === null) return null;
    const r = v as Record<string, unknown>;
    return typeof r.at === "string" && typeof r.text === "string" ? { at: r.at, text: r.text.slice(0, crashTextLimit) } : null;
  } catch {
    return null;
  }
}

export function clearCrashRecord(storage: Storage | undefined): void {
  try {
    storage?.setItem(crashKey, "null");
  } catch {
    // Offered again next time.
  }
}

export interface CrashTarget {
  addEventListener(type: string, fn: (e: Event) => void): void;
  removeEventListener(type: string, fn: (e: Event) => void): void;
}

const stackOf = (v: unknown): string => (v instanceof Error && typeof v.stack === "string" ? v.stack : "");

/** Installs the error handlers; answers the function that removes them. */
export function captureCrashes(
  onCrash: () => void,
  env: { storage: () => Storage | undefined; now?: () => number; target?: CrashTarget } = { storage: () => undefined },
): () => void {
  const now = env.now ?? (() => Date.now());
  const target: CrashTarget = env.target ?? window;
  let lastAccepted = -Infinity;
  const report = (message: string, stack: string) => {
    const at = now();
    if (at - lastAccepted < crashGapMs) return;
    lastAccepted = at;
    const record: CrashRecord = { at: new Date(at).toISOString(), text: scrubCrashText(`${message}\n${stack}`) };
    try {
      env.storage()?.setItem(crashKey, JSON.stringify(record));
    } catch {
      // Still offered now.
    }
    onCrash();
  };
  const onError = (e: Event) => {
    const ev = e as ErrorEvent;
    report(String(ev.message ?? ""), stackOf(ev.error));
  };
  const onRejection = (e: Event) => {
    const reason = (e as PromiseRejectionEvent).reason;
    report(reason instanceof Error ? reason.message : String(reason), stackOf(reason));
  };
  target.addEventListener("error", onError);
  target.addEventListener("unhandledrejection", onRejection);
  return () => {
    target.removeEventListener("error", onError);
    target.removeEventListener("unhandledrejection", onRejection);
  };
}
