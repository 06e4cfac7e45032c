// The rules of folder backups: when a check backs up, what one backup writes and what it records.
// Clock, timers, storage and host calls come in from outside, so tests drive it with fake time.
import type { ScriptDocument } from "../model";
import { bytesToBase64 } from "./base64";
import { backupFileName, loadBackupSettings, storeBackupSettings, type BackupFormat, type BackupSettings } from "./backupSettings";
import type { BackupFile } from "./native";

export const backupCheckMs = 60_000;
export const backupFailed = "The backup didn't go through.";
export const folderChangeFailed = "The backup folder couldn't be changed.";

export interface BackupHost {
  folder(): Promise<string | null>;
  choose(): Promise<string | null>;
  forget(): Promise<unknown>;
  write(files: BackupFile[]): Promise<unknown>;
}

export interface BackupClock {
  now(): number;
  every(fn: () => void, ms: number): () => void;
}

/** The newest project, taken when a backup starts. */
export interface BackupSnapshot {
  document: ScriptDocument;
  projectText: () => string;
  /** The project's own file name, which no other project has: the backups are named after it. */
  projectName: () => Promise<string>;
}

export type BackupBuilder = (format: BackupFormat, snapshot: BackupSnapshot) => Promise<Uint8Array | string> | Uint8Array | string;

export interface BackupState {
  settings: BackupSettings;
  folder: string | null;
  busy: boolean;
  /**
   * The host's sentence when choosing or forgetting the folder failed (the folder is what the host
   * holds), until a change of folder or a backup goes through.
   */
  folderError: string | null;
}

export interface BackupEnv {
  host: BackupHost;
  clock: BackupClock;
  storage: () => Storage | undefined;
  snapshot: () => BackupSnapshot;
  build: BackupBuilder;
}

const utf8 = new TextEncoder();

export interface BackupController {
  state(): BackupState;
  subscribe(listener: () => void): () => void;
  /** Asks the host for its folder and lets the timer run. */
  start(): Promise<void>;
  /** Stops the timer until the next start. */
  stop(): void;
  /** A watched value changed. */
  noteChange(): void;
  change(fields: Partial<BackupSettings>): void;
  chooseFolder(): Promise<void>;
  forgetFolder(): Promise<void>;
  backUpNow(): Promise<void>;
}

export function makeBackupController(env: BackupEnv): BackupController {
  let state: BackupState = { settings: loadBackupSettings(env.storage()), folder: null, busy: false, folderError: null };
  const listeners = new Set<() => void>();
  // The project changed since the last backup when the counter moved past the one it backed up.
  // -1 never matches, so the flag starts set and choosing a folder sets it again.
  let changes = 0;
  let backedUp = -1;
  let stopTimer: (() => void) | null = null;
  let timerKey = "";
  let stopped = true;

  const set = (next: Partial<BackupState>) => {
    state = { ...state, ...next };
    if (next.settings) storeBackupSettings(env.storage(), state.settings);
    restartTimer();
    for (const fn of [...listeners]) fn();
  };

  const due = (): boolean => {
    const { settings } = state;
    return changes !== backedUp && env.clock.now() - (settings.last ?? 0) >= settings.every * backupCheckMs;
  };

  const check = () => {
    if (state.busy || !due()) return;
    void backUpNow();
  };

  function restartTimer() {
    const { folder, settings } = state;
    const running = !stopped && folder !== null && settings.on;
    const key = running ? JSON.stringify([folder, settings.every, settings.last ?? null]) : "";
    if (key === timerKey) return;
    stopTimer?.();
    stopTimer = null;
    timerKey = key;
    if (!running) return;
    stopTimer = env.clock.every(check, backupCheckMs);
    check();
  }

  async function readFolder() {
    let folder: string | null;
    try {
      folder = await env.host.folder();
    } catch {
      folder = null;
    }
    set({ folder: typeof folder === "string" && folder !== "" ? folder : null });
  }

  // The host's sentence, and the folder it holds now: a failed change left its folder as it was.
  async function folderFailed(error: unknown) {
    set({ folderError: typeof error === "string" && error !== "" ? error : folderChangeFailed });
    await readFolder();
  }

  async function backUpNow() {
    const { settings } = state;
    if (state.busy || settings.formats.length === 0) return;
    set({ busy: true });
    const counted = changes;
    const at = env.clock.now();
    try {
      const snapshot = env.snapshot();
      const name = await snapshot.projectName();
      const files: BackupFile[] = [];
      for (const format of settings.formats) {
        const content = await env.build(format, snapshot);
        const bytes = typeof content === "string" ? utf8.encode(content) : content;
        files.push({ name: backupFileName(name, format, new Date(at)), data: bytesToBase64(bytes) });
      }
      await env.host.write(files);
      backedUp = counted;
      const { lastError: _cleared, ...rest } = state.settings;
      set({ busy: false, folderError: null, settings: { ...rest, last: env.clock.now() } });
    } catch (error) {
      set({ busy: false, settings: { ...state.settings, lastError: typeof error === "string" && error !== "" ? error : backupFailed } });
      await readFolder();
    }
  }

  return {
    state: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    start() {
      stopped = false;
      return readFolder();
    },
    stop() {
      stopped = true;
      restartTimer();
    },
    noteChange() {
      changes += 1;
    },
    change(fields) {
      set({ settings: { ...state.settings, ...fields } });
    },
    async chooseFolder() {
      let chosen: string | null;
      try {
        chosen = await env.host.choose();
      } catch (error) {
        await folderFailed(error);
        return;
      }
      if (typeof chosen !== "string" || chosen === "") return;
      backedUp = -1;
      const { lastError: _cleared, ...rest } = state.settings;
      set({ folder: chosen, folderError: null, settings: { ...rest, last: 0 } });
    },
    async forgetFolder() {
      try {
        await env.host.forget();
      } catch (error) {
        await folderFailed(error);
        return;
      }
      set({ folder: null, folderError: null });
    },
    backUpNow,
  };
}
