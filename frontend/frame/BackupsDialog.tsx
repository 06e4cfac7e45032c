// The Backups panel: the folder, the formats, how often, and the last backup's outcome.
import { backupFormats, backupIntervals, type BackupSettings } from "../app/backupSettings";
import { Popover } from "../ui/Popover";
import type { Backups } from "../app/useBackups";
import type { MenuHandlers } from "../app/appMenus";
import { platformWords } from "../model/platformWords";

const here = platformWords();

/** The backups' rows of the File menu. */
export const backupCommands = (backups: Backups, open: () => void): MenuHandlers => ({
  dialogs: { backups: open },
  backUpNow: () => void backups.backUpNow(),
});

/** A path in a home folder shown from "~". */
export function shownFolder(path: string): string {
  return path.replace(/^(?:\/home\/[^/]+|\/Users\/[^/]+|\/root)(?=\/|$)/, "~");
}

const lastBackupText = (ms: number) =>
  `Last backup ${new Date(ms).toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" })}`;

function status(settings: BackupSettings, folder: string | null, folderError: string | null): string | null {
  if (folderError) return folderError;
  if (settings.lastError) return settings.lastError;
  if (settings.last) return lastBackupText(settings.last);
  return folder !== null ? "No backup yet." : null;
}

export function BackupsDialog({ backups, onClose }: { backups: Backups; onClose: () => void }) {
  if (!backups.native) {
    return (
      <Popover title="Backups" onClose={onClose} className="app-panel">
        <p>Backups to a folder work in the {here.desktopApp}. Here, use File &gt; Save a copy of the project.</p>
        <div className="panel-buttons">
          <button type="button" onClick={onClose}>
            Close
          </button>
        </div>
      </Popover>
    );
  }
  const { settings, folder, busy, folderError } = backups;
  const toggleFormat = (id: BackupSettings["formats"][number], on: boolean) =>
    backups.change({ formats: on ? [...settings.formats.filter((f) => f !== id), id] : settings.formats.filter((f) => f !== id) });
  const line = status(settings, folder, folderError);
  return (
    <Popover title="Backups" onClose={onClose} className="app-panel">
      <p>
        Framewick Studio already saves your project as you write and keeps earlier versions. Backups also put copies in a folder you
        choose: another drive, or an iCloud Drive, Dropbox or Google Drive folder so they reach the cloud.
      </p>
      <div className="backup-folder">
        {folder !== null ? (
          <>
            <span className="backup-path" title={folder}>
              {shownFolder(folder)}
            </span>
            <button type="button" onClick={() => void backups.chooseFolder()}>
              Change…
            </button>
            <button type="button" onClick={() => void backups.forgetFolder()}>
              Stop using it
            </button>
          </>
        ) : (
          <button type="button" onClick={() => void backups.chooseFolder()}>
            Choose a folder…
          </button>
        )}
      </div>
      <fieldset className="panel-group panel-formats">
        <legend>Save as</legend>
        {backupFormats.map((f) => (
          <label key={f.id}>
            <input type="checkbox" checked={settings.formats.includes(f.id)} onChange={(e) => toggleFormat(f.id, e.target.checked)} />
            {f.label}
          </label>
        ))}
      </fieldset>
      <label className="panel-group">
        How often{" "}
        <select value={settings.every} onChange={(e) => backups.change({ every: Number(e.target.value) })}>
          {backupIntervals.map((i) => (
            <option key={i.minutes} value={i.minutes}>
              {i.label}
            </option>
          ))}
        </select>
      </label>
      <label className="panel-group">
        <input type="checkbox" checked={settings.on} onChange={(e) => backups.change({ on: e.target.checked })} />
        Back up automatically (only when something changed)
      </label>
      <p className="soft">One copy of each per day, named with the date, so the folder keeps a daily history.</p>
      <div className="panel-buttons">
        <span className="backup-status" role="status">
          {line}
        </span>
        <button type="button" disabled={folder === null || busy || settings.formats.length === 0} onClick={() => void backups.backUpNow()}>
          {busy ? "Backing up…" : "Back up now"}
        </button>
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </Popover>
  );
}
