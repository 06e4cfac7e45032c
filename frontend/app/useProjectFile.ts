// Keeping the project: the draft in browser storage 400 ms after a change, the other parts once their
// changes rest (see partWrites), and inside the app the whole project in its project file 2 s after the
// newest change; Save, the earlier versions, and the writes that go before a restart or a close. What
// was read back from storage at start is not written back until it changes.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import { validateDocument, type ScriptDocument } from "../model";
import { isNativeApp, listBackups, listProjects, loadBackup, loadProject, nativeErrorText, saveProject } from "./native";
import { onStorageTrouble, saveStored, storedSettled } from "./persistence";
import { backupTime, projectFileText } from "./projectFile";
import { makeProjectNamer } from "./projectNames";
import { checkReadBack, startPartWrites, type PartWrites } from "./partWrites";
import { newestParts, type PartName, type ProjectStore } from "./projectStore";
import { initialSaveState, type SaveState } from "./saveState";
import { browserStorage, secureState } from "./secureStorage";
import { partKeys, writePointer } from "./startup";
import { leaveFocusedField, useWriteOnLeave } from "./closeRequest";
import type { ToastSpec } from "../ui/Toast";

export const saveNotices = {
  autosaveFailed: "Autosave to the project file didn't go through. Your work is safe in this window; Save project keeps a copy.",
  saveFailed: "Saving to the project file didn't go through. Your work is safe in this window; Save a Copy keeps a copy.",
  versionFailed: "That earlier version couldn't be opened.",
  tooLarge:
    "This project is too large to save: a project file holds up to 64 MB. Your work is safe in this window; taking out some pictures lets it save again.",
} as const;

/** The host's reason for refusing a project larger than it saves. */
export const projectTooLargeToSave = "Project is too large to save";

/** The notice after a save to the project file failed: the host's reason when it is the size. */
export function saveFailedNotice(error: unknown, kind: "autosave" | "save"): string {
  if (nativeErrorText(error) === projectTooLargeToSave) return saveNotices.tooLarge;
  return kind === "autosave" ? saveNotices.autosaveFailed : saveNotices.saveFailed;
}

export const localTime = (ms: number) => new Date(ms).toLocaleString();
export const versionLabel = (file: string) => {
  const at = backupTime(file);
  return at === null ? file : localTime(at);
};

export interface ProjectFileHost {
  store: ProjectStore;
  native: boolean;
  /** True while a stale start must not be written back. */
  holdStart: MutableRefObject<boolean>;
  doc: ScriptDocument;
  /** The parts whose stored copy is not what the store started with. */
  unwritten: readonly PartName[];
  /** The stored text of the parts read back as they are. */
  readBack: Partial<Record<PartName, string>>;
  setNotice(text: string | null): void;
  setToast(toast: ToastSpec | null): void;
}

export function useProjectFile({ store, native, holdStart, doc, unwritten, readBack, setNotice, setToast }: ProjectFileHost) {
  const parts = useMemo(() => newestParts(store), [store]);
  const namer = useMemo(() => makeProjectNamer({ listProjects, loadProject }), []);
  const [save, setSave] = useState<SaveState>(() => initialSaveState(native));
  const [versions, setVersions] = useState<string[] | null>(null);
  const writeStart = (): boolean => !holdStart.current;
  // Outside the app browser storage is all the save there is: a write it refused (told at once)
  // leaves the work not saved.
  const troubles = useRef(0);
  useEffect(() => onStorageTrouble(() => void troubles.current++), []);
  const keptInBrowser = (write: () => void): boolean => {
    const before = troubles.current;
    write();
    return troubles.current === before;
  };
  const browserSaved = (ok: boolean) => setSave((s) => (ok ? { state: "saved", at: Date.now(), where: "browser" } : { ...s, state: "error" }));

  // The draft is written 400 ms after the script's newest change, heard from the store's listeners;
  // the status reads "saving" from when the screens hear of it (typing: once it pauses), so a burst
  // of typing draws nothing else. While it is being saved, its keys leave the app's state alone.
  const saving = useRef(false);
  saving.current = save.state === "saving";
  // Whether a change of the script waits for its write: the status line alone reads it, so it says
  // "Saving…" from a burst's first frame on while nothing else is drawn again.
  const draftWaiting = useMemo(() => waitingFlag(), []);
  const startUnwritten = useRef(unwritten);
  const startReadBack = useRef(readBack);
  // Writes the draft now when its write is waiting.
  const flushDraft = useRef<() => void>(() => {});
  // The store is heard from the commit that first shows the project (a layout effect): an edit made
  // before the page's effects run is heard too.
  useLayoutEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const write = () => {
      timer = undefined;
      draftWaiting.set(false);
      if (!writeStart()) return;
      const ok = keptInBrowser(() => saveStored(partKeys.document, parts.current.document));
      if (!isNativeApp()) browserSaved(ok);
    };
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(write, 400);
      if (writeStart()) draftWaiting.set(true);
    };
    flushDraft.current = () => {
      if (timer === undefined) return;
      clearTimeout(timer);
      write();
    };
    const showSaving = () => {
      if (!writeStart() || saving.current) return;
      saving.current = true;
      setSave((s) => (s.state === "saving" ? s : { ...s, state: "saving" }));
    };
    if (startUnwritten.current.includes("document")) {
      arm();
      showSaving();
    }
    const begun = store.get().document;
    const { document: text } = startReadBack.current;
    const stopCheck = checkReadBack(text === undefined ? {} : { document: text }, () => (store.get().document === begun ? begun : undefined), arm);
    const stopListening = store.listen((names) => names.includes("document") && arm());
    const stopReading = store.subscribe("document", showSaving);
    return () => {
      stopCheck();
      stopListening();
      stopReading();
      flushDraft.current();
      flushDraft.current = () => {};
    };
  }, [store]);

  // The other parts, once their changes rest; at once when the page is hidden or left.
  const partWrites = useRef<PartWrites | null>(null);
  /** Writes to browser storage every write that is waiting. */
  const flushStored = useCallback(() => {
    partWrites.current?.flush();
    flushDraft.current();
  }, []);
  useLayoutEffect(() => {
    const writes = startPartWrites({ store, save: saveStored, canWrite: writeStart }, startUnwritten.current, startReadBack.current);
    partWrites.current = writes;
    const hidden = () => document.visibilityState === "hidden" && writes.flush();
    document.addEventListener("visibilitychange", hidden);
    return () => {
      document.removeEventListener("visibilitychange", hidden);
      writes.stop();
      partWrites.current = null;
    };
  }, [store]);

  // ---- earlier versions ----
  const projectName = useCallback(
    () => namer.nameFor(parts.current.document.id, parts.current.document.titlePage.title),
    [namer],
  );
  const versionsFetchedAt = useRef(0);
  // The project name each listed version is kept under: a version may be under the name the title had
  // before names kept every script's letters.
  const versionOwners = useRef(new Map<string, string>());
  const fetchVersions = useCallback((quiet = false) => {
    if (!isNativeApp()) return;
    versionsFetchedAt.current = Date.now();
    if (!quiet) setVersions(null);
    const { id, titlePage } = parts.current.document;
    namer.versions(id, titlePage.title, listBackups).then(
      (found) => {
        versionOwners.current = found.owners;
        setVersions(found.files);
      },
      () => setVersions([]),
    );
  }, [namer]);
  useEffect(() => fetchVersions(), [doc.titlePage.title, fetchVersions]);

  // One project-file save in flight at a time: a later one starts once the earlier has ended, with
  // the newest parts, so an older project is never written over a newer one.
  const lastSave = useRef<Promise<unknown>>(Promise.resolve());
  /** Writes the whole project to its project file; the failure when the host did not keep it. */
  const saveToProjectFile = useCallback((): Promise<{ error: unknown } | null> => {
    const run = lastSave.current.then(() => writeProjectFile.current());
    lastSave.current = run.catch(() => undefined);
    return run;
  }, []);
  const writeProjectFile = useRef<() => Promise<{ error: unknown } | null>>(async () => null);
  writeProjectFile.current = async () => {
    flushStored();
    const project = parts.current;
    try {
      const name = await namer.nameFor(project.document.id, project.document.titlePage.title);
      await saveProject(name, projectFileText(project));
      writePointer(browserStorage(), { id: project.document.id, name });
      // A change made while it was written is still to be saved: its own save, already armed, says Saved.
      setSave({ state: parts.current === project ? "saved" : "saving", at: Date.now(), where: "mac" });
      // A save may have kept an earlier version: the menus' list follows, at most once a minute.
      if (Date.now() - versionsFetchedAt.current >= 60_000) fetchVersions(true);
      return null;
    } catch (error) {
      setSave((s) => ({ ...s, state: "error" }));
      return { error };
    }
  };

  // Two seconds after the newest change to any part.
  useLayoutEffect(() => {
    if (!native) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        if (!writeStart()) return;
        // Without the keychain no project file can be written: the start's notice, which says why,
        // stays in place of the autosave's.
        void saveToProjectFile().then((failed) => failed && secureState() !== "failed" && setNotice(saveFailedNotice(failed.error, "autosave")));
      }, 2_000);
    };
    arm();
    const stop = store.listen(arm);
    return () => (stop(), clearTimeout(timer));
  }, [native, store, saveToProjectFile]);

  // Writes what is still pending (browser storage, the project file) before a restart or a close; a
  // stale start that is still held writes nothing.
  const writePending = useRef<() => Promise<void>>(async () => {});
  writePending.current = async () => {
    leaveFocusedField();
    partWrites.current?.flush();
    if (writeStart()) saveStored(partKeys.document, parts.current.document);
    await Promise.all([isNativeApp() && writeStart() ? saveToProjectFile() : null, storedSettled()]);
  };
  // Inside the app the window closes once the project file is saved and the encrypted copies are in
  // browser storage.
  useWriteOnLeave(native, () => writePending.current());

  const saveNow = useCallback(async () => {
    holdStart.current = false;
    const ok = keptInBrowser(() => {
      partWrites.current?.flush();
      saveStored(partKeys.document, parts.current.document);
    });
    if (!isNativeApp()) {
      browserSaved(ok);
      if (ok) setToast({ message: "Saved in this browser." });
      return;
    }
    const failed = await saveToProjectFile();
    if (!failed) setToast({ message: "Saved." });
    else setNotice(saveFailedNotice(failed.error, "save"));
  }, [saveToProjectFile]);

  /** An earlier version's script and the words for when it was kept. */
  const loadVersion = useCallback(
    async (file: string): Promise<{ doc: ScriptDocument; at: number | null }> => {
      const name = versionOwners.current.get(file) ?? (await projectName());
      const value = JSON.parse(await loadBackup(name, file)) as { document?: unknown };
      return { doc: validateDocument(value.document), at: backupTime(file) };
    },
    [projectName],
  );

  return { save, draftWaiting, versions, fetchVersions, saveNow, writePending, loadVersion, projectName, flushStored };
}

/** A yes or no that a component can read and be told of. */
export interface WaitingFlag {
  get(): boolean;
  subscribe(tell: () => void): () => void;
}

function waitingFlag(): WaitingFlag & { set(value: boolean): void } {
  let value = false;
  const told = new Set<() => void>();
  return {
    get: () => value,
    subscribe(tell) {
      told.add(tell);
      return () => void told.delete(tell);
    },
    set(next) {
      if (next === value) return;
      value = next;
      for (const tell of [...told]) tell();
    },
  };
}
