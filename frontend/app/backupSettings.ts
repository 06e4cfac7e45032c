// What the folder backups write and how often: the user's choices, kept in browser storage.

export type BackupFormat = "pdf" | "fdx" | "fountain" | "quillary";

export interface BackupSettings {
  on: boolean;
  formats: BackupFormat[];
  every: number;
  last?: number;
  lastError?: string;
}

export const backupsKey = "quillary.backups";

export const backupFormats: readonly { id: BackupFormat; label: string }[] = [
  { id: "pdf", label: "PDF" },
  { id: "fdx", label: "Final Draft (.fdx)" },
  { id: "fountain", label: "Fountain" },
  { id: "quillary", label: "Whole project (.quillary)" },
];

export const backupIntervals: readonly { minutes: number; label: string }[] = [
  { minutes: 10, label: "Every 10 minutes" },
  { minutes: 30, label: "Every 30 minutes" },
  { minutes: 60, label: "Every hour" },
  { minutes: 1_440, label: "Once a day" },
];

export const defaultBackupSettings = (): BackupSettings => ({ on: true, formats: ["pdf", "quillary"], every: 30 });

const formatIds = new Set<string>(backupFormats.map((f) => f.id));
const intervalMinutes = new Set<number>(backupIntervals.map((i) => i.minutes));

/** The stored settings over the defaults: unknown formats dropped, an unknown interval read as 30. */
export function loadBackupSettings(storage: Storage | undefined): BackupSettings {
  const settings = defaultBackupSettings();
  let stored: unknown;
  try {
    stored = JSON.parse(storage?.getItem(backupsKey) ?? "null");
  } catch {
    return settings;
  }
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return settings;
  const s = stored as Record<string, unknown>;
  if (typeof s.on === "boolean") settings.on = s.on;
  if (Array.isArray(s.formats)) {
    const seen = new Set<string>();
    settings.formats = s.formats.filter((id): id is BackupFormat => typeof id === "string" && formatIds.has(id) && !seen.has(id) && !!seen.add(id));
  }
  if (s.every !== undefined) settings.every = typeof s.every === "number" && intervalMinutes.has(s.every) ? s.every : 30;
  if (typeof s.last === "number" && Number.isFinite(s.last)) settings.last = s.last;
  if (typeof s.lastError === "string") settings.lastError = s.lastError;
  return settings;
}

/** Stores the settings at once; a storage that refuses is ignored. */
export function storeBackupSettings(storage: Storage | undefined, settings: BackupSettings): void {
  try {
    storage?.setItem(backupsKey, JSON.stringify(settings));
  } catch {
    // The settings stay in memory for this run.
  }
}

const two = (n: number) => String(n).padStart(2, "0");

/**
 * "<project name> <local YYYY-MM-DD>.<format>": one copy of each format per day. The project name is the
 * project file's own, which no other project has, so no project's copies replace another's.
 */
export function backupFileName(projectName: string, format: BackupFormat, at: Date): string {
  const date = `${String(at.getFullYear()).padStart(4, "0")}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
  return `${projectName} ${date}.${format}`;
}
