// The one module that knows the host's bridge. Everything native sits behind isNativeApp.

export interface HostBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  ready(): void;
}

declare global {
  interface Window {
    __framewickBridge?: HostBridge;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__framewickBridge;
}

/** True when the page runs inside the desktop shell; evaluated on every call. */
export function isNativeApp(): boolean {
  return bridge() !== undefined;
}

/** One native call: the host's JSON result, or a rejection with its plain sentence. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(new Error("Not running inside the app"));
  return b.invoke(cmd, args) as Promise<T>;
}

/** Listens for a host event; returns the function that stops listening. */
export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const b = bridge();
  return b ? b.listen(event, handler) : () => {};
}

/** Tells the host the page listens now, so the events it held back are delivered. */
export function markReady(): void {
  bridge()?.ready();
}

/** The message of a failed native call: the host's sentence as it came. */
export function nativeErrorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// ---- the host's commands ----

/** One file for the backup folder; `data` is standard base64 with padding. */
export interface BackupFile {
  name: string;
  data: string;
}

export const saveProject = (name: string, contents: string): Promise<null> =>
  invoke("save_project", { name, contents });
export const listBackups = (name: string): Promise<string[]> => invoke("list_backups", { name });
export const loadBackup = (name: string, file: string): Promise<string> => invoke("load_backup", { name, file });
export const backupFolder = (): Promise<string | null> => invoke("backup_folder");
export const chooseBackupFolder = (): Promise<string | null> => invoke("choose_backup_folder");
export const clearBackupFolder = (): Promise<null> => invoke("clear_backup_folder");
export const writeBackup = (files: BackupFile[]): Promise<number> => invoke("write_backup", { files });
export const secretGet = (key: string): Promise<string | null> => invoke("secret_get", { key });
export const secretSet = (key: string, value: string): Promise<null> => invoke("secret_set", { key, value });
export const secretDelete = (key: string): Promise<null> => invoke("secret_delete", { key });

/** The keychain as the sync layer's secret store. */
export const nativeSecrets = { get: secretGet, set: secretSet, delete: secretDelete };

// Used only to keep two projects of the same name apart and to recover a lost browser copy.
export const listProjects = (): Promise<string[]> => invoke("list_projects");
export const loadProject = (name: string): Promise<string> => invoke("load_project", { name });

// ---- shell services ----

/** The application's version as the shell reports it. */
export const appVersion = (): Promise<string> => invoke("plugin:app|version");

/** Full screen on or off, inside the app or in a browser; every failure is ignored. */
export async function setFullscreen(on: boolean): Promise<void> {
  try {
    if (isNativeApp()) {
      const now = await invoke<boolean>("plugin:window|is_fullscreen");
      if (now !== on) await invoke("plugin:window|set_fullscreen", { value: on });
      return;
    }
    if (typeof document === "undefined") return;
    if (on && !document.fullscreenElement) await document.documentElement.requestFullscreen();
    else if (!on && document.fullscreenElement) await document.exitFullscreen();
  } catch {
    // Full screen is a nicety; nothing depends on it.
  }
}

/** Starts moving the window with the pointer (inside the app only). */
export function startWindowDrag(): void {
  if (isNativeApp()) invoke("plugin:window|start_dragging").catch(() => {});
}

/** Maximises the window, or puts it back (inside the app only). */
export function toggleMaximize(): void {
  if (isNativeApp()) invoke("plugin:window|toggle_maximize").catch(() => {});
}

// ---- the LAN relay ----

export const lanPort = 7420;

/** Opens the hub on the port; answers the port held. */
export const lanStart = (port: number = lanPort): Promise<number> => invoke("lan_start", { port });
export const lanStop = (): Promise<null> => invoke("lan_stop");
/** This Mac's LAN address, or null without one. */
export const lanAddress = (): Promise<string | null> => invoke("lan_address");
/** Queues one frame, given as standard base64. */
export const lanSend = (conn: number, data: string): Promise<null> => invoke("lan_send", { conn, data });
export const lanClose = (conn: number): Promise<null> => invoke("lan_close", { conn });
export const lanTrust = (conn: number): Promise<null> => invoke("lan_trust", { conn });
/** Joins another Mac's hub at "ip:port"; answers the connection id. */
export const lanJoin = (host: string): Promise<number> => invoke("lan_join", { host });

export interface LanFrameEvent {
  conn: number;
  data: string;
}

/** A relay event's connection and frame, or null for anything malformed. */
export function lanEvent(payload: unknown): LanFrameEvent | null {
  const p = payload as { conn?: unknown; data?: unknown } | null;
  if (typeof p !== "object" || p === null || !Number.isSafeInteger(p.conn)) return null;
  return { conn: p.conn as number, data: typeof p.data === "string" ? p.data : "" };
}
