// The folder backups for the open project: one controller for the app's lifetime, its state for React.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { ScriptDocument } from "../model";
import { writeFountain } from "../formats/fountain";
import { makeBackupController, type BackupBuilder, type BackupController, type BackupState } from "./backupController";
import type { BackupSettings } from "./backupSettings";
import { backupFolder, chooseBackupFolder, clearBackupFolder, isNativeApp, writeBackup } from "./native";
import { browserStorage } from "./secureStorage";

/** Each format's content. The PDF is made a few pages at a time, so a timed backup never holds up typing. */
export const buildBackupFile: BackupBuilder = async (format, { document, projectText }) => {
  if (format === "pdf") {
    const { exportScriptPdfInSlices } = await import("../formats/scriptPdf");
    return exportScriptPdfInSlices(document);
  }
  if (format === "fdx") return (await import("../formats/fdx")).writeFdx(document);
  if (format === "fountain") return writeFountain(document);
  return projectText();
};

export interface Backups extends BackupState {
  native: boolean;
  change(fields: Partial<BackupSettings>): void;
  chooseFolder(): Promise<void>;
  forgetFolder(): Promise<void>;
  backUpNow(): Promise<void>;
}

/**
 * `watch(onChange)` calls back on every change to the project and returns its unsubscribe;
 * `projectName` answers the project file's own name, after which the copies are named; `beforeBackup`
 * runs as a backup starts (the writes to browser storage still waiting are written first).
 */
export function useBackups(
  doc: ScriptDocument,
  projectText: () => string,
  watch: (onChange: () => void) => () => void,
  projectName: () => Promise<string>,
  beforeBackup: () => void = () => {},
): Backups {
  const latest = useRef({ doc, projectText, projectName, beforeBackup });
  latest.current = { doc, projectText, projectName, beforeBackup };
  const [controller] = useState<BackupController>(() =>
    makeBackupController({
      host: { folder: backupFolder, choose: chooseBackupFolder, forget: clearBackupFolder, write: writeBackup },
      clock: {
        now: () => Date.now(),
        every: (fn, ms) => {
          const id = setInterval(fn, ms);
          return () => clearInterval(id);
        },
      },
      storage: browserStorage,
      snapshot: () => {
        latest.current.beforeBackup();
        return { document: latest.current.doc, projectText: latest.current.projectText, projectName: latest.current.projectName };
      },
      build: buildBackupFile,
    }),
  );
  const state = useSyncExternalStore(controller.subscribe, controller.state);
  const native = isNativeApp();

  useEffect(() => {
    if (!native) return;
    void controller.start();
    return () => controller.stop();
  }, [controller, native]);

  useEffect(() => {
    controller.noteChange();
    return watch(() => controller.noteChange());
  }, [controller, watch]);

  return {
    ...state,
    native,
    change: controller.change,
    chooseFolder: controller.chooseFolder,
    forgetFolder: controller.forgetFolder,
    backUpNow: controller.backUpNow,
  };
}
