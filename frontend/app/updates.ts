// Update checks: when one is due, what one check does and how its outcome reads.
import { invoke, isNativeApp } from "./native";
import { browserStorage } from "./secureStorage";

export const updatesLastKey = "quillary.updates.last";
export const updateCheckInterval = 72_000_000;
export const updateCheckTimeoutMs = 30_000;
export const automaticCheckDelayMs = 15_000;

export type UpdateCheck =
  | { state: "off" }
  | { state: "current"; version: string }
  | { state: "ready"; version: string; notes: string; restart: () => Promise<void> }
  | { state: "failed"; message: string };

/** What the shell's updater answers for an update it found. */
interface FoundUpdate {
  version: string;
  notes?: string | null;
}

export interface UpdaterApi {
  native(): boolean;
  call(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  storage(): Storage | undefined;
  now(): number;
}

const hostUpdater: UpdaterApi = { native: isNativeApp, call: invoke, storage: browserStorage, now: () => Date.now() };

const unavailable = /not found|not initialized|not allowed|plugin updater|unknown plugin/i;

const messageOf = (error: unknown): string =>
  typeof error === "string" ? error : error instanceof Error ? error.message : String(error);

function withTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the update server took too long")), ms);
    work.then(
      (v) => (clearTimeout(timer), resolve(v)),
      (e) => (clearTimeout(timer), reject(e)),
    );
  });
}

export function markUpdateChecked(api: Pick<UpdaterApi, "storage" | "now"> = hostUpdater): void {
  try {
    api.storage()?.setItem(updatesLastKey, String(api.now()));
  } catch {
    // The next start checks again.
  }
}

export function updateCheckDue(now: number, storage: () => Storage | undefined = browserStorage): boolean {
  try {
    const last = Number(storage()?.getItem(updatesLastKey) ?? "0");
    return !Number.isFinite(last) || now - last > updateCheckInterval;
  } catch {
    return true;
  }
}

/** One check: asks the shell, installs what it found, and says how it went. */
export async function runUpdateCheck(api: UpdaterApi = hostUpdater): Promise<UpdateCheck> {
  if (!api.native()) return { state: "off" };
  try {
    const found = (await withTimeout(api.call("plugin:updater|check"), updateCheckTimeoutMs)) as FoundUpdate | null;
    markUpdateChecked(api);
    if (!found || typeof found.version !== "string") {
      return { state: "current", version: String(await api.call("plugin:app|version")) };
    }
    await api.call("plugin:updater|download_and_install");
    return {
      state: "ready",
      version: found.version,
      notes: (typeof found.notes === "string" ? found.notes : "").slice(0, 600),
      restart: async () => {
        await api.call("plugin:process|restart");
      },
    };
  } catch (error) {
    const message = messageOf(error);
    if (unavailable.test(message)) return { state: "off" };
    return { state: "failed", message: message.slice(0, 200) };
  }
}

let running: Promise<UpdateCheck> | null = null;

/** Runs one check; callers that come while it runs share its outcome. */
export function checkForUpdates(api: UpdaterApi = hostUpdater): Promise<UpdateCheck> {
  if (!running) running = runUpdateCheck(api).finally(() => (running = null));
  return running;
}

export type UpdateTelling = { kind: "toast"; text: string; restart?: () => Promise<void> } | { kind: "notice"; text: string };

/** How an outcome is told; a silent check tells only an installed update. */
export function updateOutcome(check: UpdateCheck, manual: boolean): UpdateTelling | null {
  if (check.state === "ready") {
    return { kind: "toast", text: `Framewick Studio ${check.version} is installed. It starts next time you open the app.`, restart: check.restart };
  }
  if (!manual) return null;
  if (check.state === "current") return { kind: "toast", text: `You have the latest version (${check.version}).` };
  if (check.state === "off") {
    return { kind: "notice", text: "This copy of Framewick Studio doesn't update itself. New versions come from the download page." };
  }
  return { kind: "notice", text: `Couldn't check for updates just now (${check.message}). Your work is fine; try again later.` };
}
