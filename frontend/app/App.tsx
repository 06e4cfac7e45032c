// The application component: it owns the open project, records undo steps for the script, keeps
// the project in browser storage and, inside the app, in its project file.
import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { clearRevisionMarks, currentRevision, fitTitlePage, getFormat, lockPages, markRevisedBlocks, numberScenes, paginate, startRevision, unlockPages, validateDocument, type FormatId, type ScriptDocument, type TitlePage } from "../model";
import { sendEditorCommand, type CaretPosition, type EditorCommand } from "../editor/editorCommand";
import { ScriptEditor } from "../editor/ScriptEditor";
import { shortcutKey } from "../editor/shortcutKey";
import { useAppCollab } from "../collab/AppCollab";
import { autoFixIssues } from "../editor/checks";
import { SpellingDialog } from "../editor/SpellingDialog";
import { writeFdx } from "../formats/fdx";
import { exportFileName, type ScriptExport } from "../formats/fileNames";
import { writeFountain } from "../formats/fountain";
import { openableExtensions } from "../formats/importScript";
import { Toast, type ToastSpec } from "../writer/Toast";
import { SpotEditor } from "../writer/SpotEditor";
import { DialoguePass } from "../writer/DialoguePass";
import { PageView } from "../writer/PageView";
import { NoticeBanner } from "../writer/NoticeBanner";
import { remapComments } from "../writer/notes";
import { OutlineView } from "../writer/OutlineView";
import { localDateText } from "../production/clock";
import { projectScenes } from "../production/scenes";
import { editorRoadKey } from "../writer/undoHistory";
import { downloadFile } from "./download";
import { newDocument } from "./sampleScript";
import { isNativeApp, listBackups, listProjects, loadBackup, loadProject, saveProject } from "./native";
import { cutNotice, noticeEvent } from "./notices";
import { extractPdfText } from "./extractPdfText";
import { importedToast, isProjectFileName, openFailureNotice, readOpenedProject, readScriptCancellably } from "./openFile";
import { batchedWrites, type BatchedWrites } from "./batchedWrites";
import { onStorageTrouble, saveStored } from "./persistence";
import { builtPlaces, offeredPlaces, placeTitles, productionPlaces, shownPlace, type PlaceId } from "./places";
import { appMenus, type DialogName, type MenuHandlers } from "./appMenus";
import { glyphHint, onMacKeys, type MenuSpec } from "./menus";
import { usePrefs } from "../writer/usePrefs";
import { ViewOptions } from "../writer/ViewOptions";
import { TitlePageEditor } from "../writer/TitlePageEditor";
import { TopBarMenus } from "./TopBarMenus";
import { makeScriptPdf } from "./scriptPdfExport";
import { WatermarkField } from "./WatermarkField";
import { paletteCommands } from "./paletteCommands";
import type { PaletteAction } from "../writer/palette";
import { useAppMenus } from "./useAppMenus";
import { useWriteOnLeave } from "./closeRequest";
import { backupTime, projectFileText } from "./projectFile";
import { makeProjectNamer } from "./projectNames";
import { useStartingPoints } from "./NewFromTemplate";
import { isProductionEmpty } from "../production/welcome";
import { initialSaveState, type SaveState } from "./saveState";
import { StatusBar } from "../writer/StatusBar";
import { browserStorage, secureState } from "./secureStorage";
import { partKeys, readPointer, recoverFromProjectFile, writePointer, type StartingProject } from "./startup";
import { displayName, useWriterTools } from "./writerTools";
import { keepMarkRanges, noMarkRanges, scriptMarkRanges } from "./markRanges";
import { useScriptChecks } from "./scriptChecks";
import { useSpellingRoad } from "./spellingRoad";
import { BackupsDialog } from "./BackupsDialog";
import { captureCrashes } from "./crashReports";
import { CrashDialog, FeedbackDialog, TesterChecklist } from "./FeedbackDialogs";
import { feedbackContext as feedback, startPanel, type Panel } from "./startPanels";
import type { UpdateTelling } from "./updates";
import { useBackups } from "./useBackups";
import { useUpdateChecks } from "./useUpdateChecks";
import { WhatsNew } from "./WhatsNew";
import type { ProductionSection } from "../production-ui/ProductionScreen";
import { createProjectStore, newestParts, type PartName } from "./projectStore";
import { useProjectPart, useProjectValue } from "./useProjectPart";
import { StoredBudgetScreen, StoredPostScreen, StoredProductionScreen, StoredSceneInspector } from "./storedPlaces";
import { useWritingAids } from "./writingAids";
import { DropZone, useFileDrop } from "./DropZone";
import { sceneIdOf } from "./layout";
import { SceneCards } from "./SceneCards";
import type { InspectorTab } from "./SceneInspector";
import { Sidebar } from "./Sidebar";
import { ChecksPanel } from "./ChecksPanel";
import { TopBar } from "./TopBar";
import { useFrameLayout } from "./useFrameLayout";

export const notices = {
  autosaveFailed: "Autosave to the project file didn't go through. Your work is safe in this window; Save project keeps a copy.",
  saveFailed: "Saving to the project file didn't go through. Your work is safe in this window; Save a Copy keeps a copy.",
  versionFailed: "That earlier version couldn't be opened.",
  storageFull:
    "Couldn't keep a copy of your work in this browser: its storage is full. Your work is still here in this window; Save a Copy keeps a copy.",
  keychain:
    "The keychain couldn't be opened, so the encrypted copy of your project in this browser was left as it was. Your changes stay in this window and go to the project file when it can be reached.",
  unreadableScript: "Your script in this browser couldn't be read, so the sample script opened. The stored copy was kept aside.",
  unreadablePart: "Part of your project in this browser couldn't be read and opened empty. The stored copy was kept aside.",
  recovered: "The copy of your project in this browser was out of date, so it was brought back from its project file.",
  pdfFailed: "Could not make the PDF.",
} as const;

const openTypes = openableExtensions.join(",");

/** A focused input, text area or selection list outside the script page keeps its own undo. */
export function isTypingInField(): boolean {
  const el = document.activeElement;
  if (!(el instanceof HTMLElement)) return false;
  return el.matches("input, textarea, select") && el.closest(".pm-paper") === null;
}

export const firstRenderMark = "framewick:first-render";
export const projectLoadedMark = "framewick:project-loaded";

const localTime = (ms: number) => new Date(ms).toLocaleString();
const versionLabel = (file: string) => {
  const at = backupTime(file);
  return at === null ? file : localTime(at);
};
/** A fixed text's "Cmd+" in this platform's words. */
const keyWords = (text: string) => (onMacKeys() ? text : text.replace(/\bCmd\+/g, "Ctrl+"));

// The editor re-renders only for its own props, never for the frame around it (a theme change).
const PageEditor = memo(ScriptEditor);

export function App({ start }: { start: StartingProject }) {
  const native = isNativeApp();
  const { prefs, setPrefs } = usePrefs();
  const [dialog, setDialog] = useState<DialogName | null>(null);
  const closeDialog = useCallback(() => setDialog(null), []);
  // Inside the app, a start whose browser copy is stale writes nothing back until it is recovered
  // or the writer changes something.
  const holdStart = useRef(native && start.untrusted.length > 0);
  const [store] = useState(() => createProjectStore(start.parts, { recorded: () => void (holdStart.current = false) }));
  const doc = useProjectPart(store, "document");
  const later = useProjectPart(store, "later");
  const [save, setSave] = useState<SaveState>(() => initialSaveState(native));
  const [notice, setNotice] = useState<string | null>(null);
  const [toast, setToast] = useState<ToastSpec | null>(null);
  const [place, setPlace] = useState<PlaceId>("script");
  const [versions, setVersions] = useState<string[] | null>(null);
  const [panel, setPanel] = useState<Panel | null>(startPanel);
  const [watermark, setWatermark] = useState("");
  const closePanel = useCallback(() => setPanel(null), []);
  // Writes what is still pending (browser storage, the project file) before a restart.
  const writePending = useRef<() => Promise<unknown>>(async () => {});
  const tellUpdate = useCallback((t: UpdateTelling) => {
    if (t.kind === "notice") return setNotice(t.text);
    const restart = t.restart;
    const run = () => void writePending.current().finally(() => void restart?.());
    setToast(restart ? { message: t.text, action: { label: "Restart now", run } } : { message: t.text });
  }, []);
  const checkUpdatesNow = useUpdateChecks(tellUpdate);

  // The newest project, for callbacks and timers made earlier.
  const parts = useMemo(() => newestParts(store), [store]);
  const namer = useMemo(() => makeProjectNamer({ listProjects, loadProject }), []);
  const picker = useRef<HTMLInputElement>(null);
  const closeToast = useCallback(() => setToast(null), []);
  const [focusId, setFocusId] = useState<string | null>(null);
  const clearFocus = useCallback(() => setFocusId(null), []);

  // Live sharing takes each record as it is recorded, never from a render effect.
  const collabRef = useRef<ReturnType<typeof useAppCollab> | null>(null);
  const backups = useBackups(doc, () => projectFileText(parts.current), store.listen);
  useEffect(
    () =>
      store.listen((changed) => {
        const now = store.get();
        if (changed.includes("document")) collabRef.current?.pushScript(now.document);
        if (changed.includes("production") || changed.includes("previs")) collabRef.current?.pushProduction(now.production, now.previs);
        if (changed.includes("budget")) collabRef.current?.pushBudget(now.budget);
      }),
    [store],
  );
  const { setOthers, show: showDoc, commitWithParts } = store;
  /** Records a new document as one undo step (or part of the running one, by its key). */
  const commit = useCallback((next: ScriptDocument, key: string | null = null) => void store.commit(next, key), [store]);

  // Documents that came by the editor road: the only ones whose new words the writing log counts,
  // once (undo and redo bring back the same records).
  const typedDocs = useRef(new WeakSet<ScriptDocument>()).current;
  const isTyped = useCallback((d: ScriptDocument) => typedDocs.delete(d), [typedDocs]);

  /** The editor road: notes moved onto the new text, revision marks, then an undo step keyed by the one block that changed. */
  const onEditorChange = useCallback(
    (next: ScriptDocument) => {
      const current = parts.current.document;
      const marked = markRevisedBlocks(current, remapComments(current, next));
      typedDocs.add(marked);
      commit(marked, editorRoadKey(current, marked));
    },
    [commit, typedDocs],
  );

  const step = useCallback((direction: "undo" | "redo") => void store.step(direction), [store]);
  const collab = useAppCollab({
    parts,
    commitRemote: commit,
    setProduction: (production, previs) => setOthers({ production, previs }),
    setBudget: (budget) => setOthers({ budget }),
    setNotice,
  });
  collabRef.current = collab;

  const undo = useCallback(() => step("undo"), [step]);
  const redo = useCallback(() => step("redo"), [step]);

  const openScene = useCallback((id: string) => {
    setPlace("script");
    setFocusId(id);
  }, []);
  const tools = useWriterTools({
    doc,
    current: () => parts.current.document,
    production: () => parts.current.production,
    commit,
    editorRoad: onEditorChange,
    setToast,
    setNotice,
    undo,
    openScene,
    keepDraft: (next, nextProduction) => {
      commitWithParts(next, { production: nextProduction });
      setPlace("script");
    },
  });
  // The editor draws the tags and categories only: other production edits leave it alone.
  const tags = useProjectValue(store, ["production"], (p) => p.production.tags);
  const categories = useProjectValue(store, ["production"], (p) => p.production.categories);
  const lastMarks = useRef(noMarkRanges);
  const markRanges = useMemo(
    () => (lastMarks.current = keepMarkRanges(lastMarks.current, scriptMarkRanges(doc.blocks, { tags, categories }, doc.comments, tools.editorProps.activeComment))),
    [doc.blocks, doc.comments, tags, categories, tools.editorProps.activeComment],
  );
  const aidsRef = useRef<ReturnType<typeof useWritingAids> | null>(null);
  const toolsRef = useRef(tools);
  toolsRef.current = tools;
  // Scenes are paginated only while a place that lists them is shown.
  const listsScenes = (p: PlaceId) => p === "outline" || p === "budget" || p === "post" || productionPlaces.includes(p);
  const scenes = useMemo(() => (listsScenes(shownPlace(place, doc.format)) ? projectScenes(doc) : []), [doc, place]);
  const pagination = useMemo(() => (shownPlace(place, doc.format) === "pages" ? paginate(doc) : null), [doc, place]);
  const comparePicker = useRef<HTMLInputElement>(null);
  // The welcome project replaces the production and budget too; one undo puts all back.
  const starting = useStartingPoints({ commit, commitWithParts, toast: setToast, undo });
  // ---- checks and spelling ----
  const checks = useScriptChecks(doc);
  const newestDoc = useCallback(() => parts.current.document, []);
  const spelling = useSpellingRoad(newestDoc, commit, onEditorChange, dialog === "spelling");
  const fixAll = useCallback(() => {
    let result: ReturnType<typeof autoFixIssues>;
    try {
      result = autoFixIssues(parts.current.document);
    } catch (error) {
      // a fix that would break the document's limits changes nothing
      setNotice(error instanceof Error ? error.message : String(error));
      return;
    }
    const { doc: fixed, fixed: list } = result;
    if (list.length === 0) return;
    onEditorChange(fixed);
    const n = list.length;
    setToast({ message: `Fixed ${n} formatting ${n === 1 ? "problem" : "problems"}.`, undo });
  }, [onEditorChange, undo]);

  const updateTitle = (title: string) => {
    const before = parts.current.document.titlePage;
    const fitted = fitTitlePage(before, { ...before, title });
    if (fitted.notice) setNotice(fitted.notice);
    commit({ ...parts.current.document, titlePage: fitted.page }, "title");
  };
  const updateTitlePage = useCallback(
    (titlePage: TitlePage) => commit({ ...parts.current.document, titlePage }, "title-page"),
    [commit],
  );

  // The moment the page first shows the project, for the start-up benchmark.
  useEffect(() => {
    if (performance.getEntriesByName(firstRenderMark).length === 0) performance.mark(firstRenderMark);
  }, []);

  // Errors the page runs into are kept and, when feedback is set up, offered when no other panel is open.
  useEffect(
    () => captureCrashes(() => feedback.configured && setPanel((p) => p ?? "crash"), { storage: browserStorage }),
    [],
  );

  // ---- notices ----
  useEffect(() => {
    const onNotice = (e: Event) => setNotice(cutNotice((e as CustomEvent).detail));
    window.addEventListener(noticeEvent, onNotice);
    const stop = onStorageTrouble(() => setNotice(notices.storageFull));
    return () => {
      window.removeEventListener(noticeEvent, onNotice);
      stop();
    };
  }, []);

  // ---- start: what storage could not give ----
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    if (secureState() === "failed") setNotice(notices.keychain);
    else if (start.statuses.document === "unreadable") setNotice(notices.unreadableScript);
    else if (Object.values(start.statuses).includes("unreadable")) setNotice(notices.unreadablePart);
    if (!holdStart.current) return;
    void recoverFromProjectFile(start, readPointer(browserStorage()), loadProject).then((found) => {
      if (!found || !holdStart.current) return;
      holdStart.current = false;
      showDoc(found.document);
      setOthers(found);
      setNotice(notices.recovered);
    });
  }, [start, setOthers, showDoc]);

  // ---- autosave ----
  const writeStart = (): boolean => !holdStart.current;

  useEffect(() => {
    if (writeStart()) setSave((s) => (s.state === "saving" ? s : { ...s, state: "saving" }));
    const timer = setTimeout(() => {
      if (!writeStart()) return;
      saveStored(partKeys.document, parts.current.document);
      if (!isNativeApp()) setSave({ state: "saved", at: Date.now(), where: "browser" });
    }, 400);
    return () => clearTimeout(timer);
  }, [doc]);

  // The other parts are written together at most 400 ms after their first unwritten change, and at
  // once when the page is hidden or left.
  const partWrites = useRef<BatchedWrites<PartName> | null>(null);
  useEffect(() => {
    const writeNow = (name: PartName) => {
      if (writeStart()) saveStored(partKeys[name], store.get()[name]);
    };
    const writes = batchedWrites<PartName>(writeNow);
    partWrites.current = writes;
    (["previs", "production", "budget", "later"] as const).forEach(writeNow);
    const stop = store.listen((names) => writes.changed(names.filter((name) => name !== "document")));
    const hidden = () => document.visibilityState === "hidden" && writes.flush();
    document.addEventListener("visibilitychange", hidden);
    return () => {
      stop();
      document.removeEventListener("visibilitychange", hidden);
      writes.flush();
    };
  }, [store]);

  // ---- earlier versions ----
  const projectName = useCallback(
    () => namer.nameFor(parts.current.document.id, parts.current.document.titlePage.title),
    [namer],
  );
  const versionsFetchedAt = useRef(0);
  const fetchVersions = useCallback((quiet = false) => {
    if (!isNativeApp()) return;
    versionsFetchedAt.current = Date.now();
    if (!quiet) setVersions(null);
    projectName()
      .then(listBackups)
      .then(
        (list) => setVersions([...list].reverse()),
        () => setVersions([]),
      );
  }, [projectName]);
  useEffect(() => fetchVersions(), [doc.titlePage.title, fetchVersions]);

  /** Writes the whole project to its project file; true when the host kept it. */
  const saveToProjectFile = useCallback(async (): Promise<boolean> => {
    const project = parts.current;
    try {
      const name = await namer.nameFor(project.document.id, project.document.titlePage.title);
      await saveProject(name, projectFileText(project));
      writePointer(browserStorage(), { id: project.document.id, name });
      setSave({ state: "saved", at: Date.now(), where: "mac" });
      // A save may have kept an earlier version: the menus' list follows, at most once a minute.
      if (Date.now() - versionsFetchedAt.current >= 60_000) fetchVersions(true);
      return true;
    } catch {
      setSave((s) => ({ ...s, state: "error" }));
      return false;
    }
  }, [namer, fetchVersions]);

  // Two seconds after the newest change to any part.
  useEffect(() => {
    if (!native) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        if (!writeStart()) return;
        void saveToProjectFile().then((ok) => ok || setNotice(notices.autosaveFailed));
      }, 2_000);
    };
    arm();
    const stop = store.listen(arm);
    return () => (stop(), clearTimeout(timer));
  }, [native, store, saveToProjectFile]);

  writePending.current = async () => {
    partWrites.current?.flush();
    if (writeStart()) saveStored(partKeys.document, parts.current.document);
    if (isNativeApp()) await saveToProjectFile();
  };

  const saveNow = useCallback(async () => {
    holdStart.current = false;
    partWrites.current?.flush();
    saveStored(partKeys.document, parts.current.document);
    if (!isNativeApp()) {
      setSave({ state: "saved", at: Date.now(), where: "browser" });
      setToast({ message: "Saved in this browser." });
      return;
    }
    if (await saveToProjectFile()) setToast({ message: "Saved." });
    else setNotice(notices.saveFailed);
  }, [saveToProjectFile]);

  /** Downloads one export of the newest document under its file name. */
  const exportAs = async (kind: ScriptExport) => {
    const project = parts.current;
    const current = project.document;
    let blob: Blob;
    try {
      if (kind === "pdf" || kind === "revised-pdf") {
        try {
          blob = await makeScriptPdf(current, kind, watermark);
        } catch {
          setNotice(notices.pdfFailed);
          return;
        }
      } else if (kind === "fdx") blob = new Blob([writeFdx(current)], { type: "application/xml" });
      else if (kind === "fountain") blob = new Blob([writeFountain(current)], { type: "text/plain" });
      else blob = new Blob([projectFileText(project)], { type: "application/json" });
    } catch (error) {
      setNotice(error instanceof Error ? error.message : String(error));
      return;
    }
    downloadFile(blob, exportFileName(current, kind));
  };

  // ---- opening a file ----
  const openFile = useCallback(
    async (file: File) => {
      try {
        if (!isProjectFileName(file.name)) {
          const imported = await readScriptCancellably(file, parts.current.document, extractPdfText, setToast);
          if (imported === null) return;
          if (toolsRef.current.offerDraft(file.name, imported)) return;
          commit(imported.doc);
          setPlace("script");
          setNotice(null);
          setToast({ message: importedToast(file.name, imported), undo });
          return;
        }
        const opened = await readOpenedProject(file, parts.current.later);
        commitWithParts(opened.document, opened);
        setNotice(null);
        setToast({ message: `Opened ${file.name.slice(0, 80)}.`, undo });
      } catch (error) {
        setToast(null);
        setNotice(openFailureNotice(file.name, error));
      }
    },
    [commit, commitWithParts, undo],
  );


  const restoreVersion = async (file: string) => {
    try {
      const value = JSON.parse(await loadBackup(await projectName(), file)) as { document?: unknown };
      commit(validateDocument(value.document));
      const at = backupTime(file);
      setToast({ message: at === null ? "Restored the version from earlier." : `Restored the version from ${localTime(at)}.`, undo });
    } catch {
      setNotice(notices.versionFailed);
    }
  };

  const compareVersion = async (file: string) => {
    try {
      const value = JSON.parse(await loadBackup(await projectName(), file)) as { document?: unknown };
      const at = backupTime(file);
      tools.compareWith(validateDocument(value.document), at === null ? "the version from earlier" : `the version from ${localTime(at)}`);
    } catch {
      setNotice(notices.versionFailed);
    }
  };

  // ---- window keys ----
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.metaKey || e.ctrlKey) || e.altKey) return;
      const key = shortcutKey(e);
      if (key === "z" || key === "y") {
        if (isTypingInField()) return;
        e.preventDefault();
        if (key === "y" || e.shiftKey) redo();
        else undo();
      } else if (key === "s" && !e.shiftKey) {
        e.preventDefault();
        void saveNow();
      } else if (key !== null && aidsRef.current?.onKey(key, e.shiftKey)) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [undo, redo, saveNow]);

  // ---- dropped files ----
  const dropping = useFileDrop((file) => void openFile(file));

  const shown = shownPlace(place, doc.format);
  // The newest menus, for the shortcuts sheet (they are built after the aids).
  const menusRef = useRef<readonly MenuSpec[]>([]);
  const palette = useRef<(open: boolean) => PaletteAction[]>(() => []);
  const schedules = useProjectValue(store, ["production"], (p) => p.production.schedules);
  const paletteProduction = useMemo(() => ({ schedules }), [schedules]);
  const aids = useWritingAids({
    doc,
    shown,
    native,
    later,
    production: paletteProduction,
    prefs,
    setPrefs,
    current: () => parts.current.document,
    typed: isTyped,
    setLater: (items) => setOthers({ later: items }),
    setPlace,
    openScene,
    openBlock: setFocusId,
    toast: (message) => setToast({ message }),
    saveNow: () => void saveNow(),
    startFresh: () => (commit(newDocument("feature")), setPlace("script")),
    chooseFile: () => picker.current?.click(),
    shortcutMenus: () => menusRef.current,
    showNextTime: () => inspectorShown.current && (setInspectorTab("next"), true),
    paletteActions: (open) => palette.current(open),
  });
  aidsRef.current = aids;
  // The scene the caret is in, for the breadcrumbs, the cards and the details panel.
  const [caretScene, setCaretScene] = useState<string | null>(null);
  const onCaret = useCallback(
    (caret: CaretPosition | null) => {
      collab.onCaret(caret);
      aidsRef.current?.onCaret(caret);
      setCaretScene(caret === null ? null : sceneIdOf(parts.current.document.blocks, caret.blockId));
    },
    [collab.onCaret],
  );
  const revision = currentRevision(doc);

  const frame = useFrameLayout(prefs, aids.focusMode, shown);
  const [inspectorTab, setInspectorTab] = useState<InspectorTab>("scene");
  const inspectorShown = useRef(false);
  inspectorShown.current = frame.inspector;

  // ---- menus ----
  const productionEmpty = useProjectValue(store, ["production", "budget"], (p) => isProductionEmpty(p.production, p.budget));
  const deferred = useDeferredValue(doc);
  const hasCue = useMemo(() => deferred.blocks.some((b) => b.type === "character" && b.text.trim() !== ""), [deferred.blocks]);
  const hasRevisionMarks = useMemo(() => deferred.blocks.some((b) => b.revision !== undefined), [deferred.blocks]);
  const placeRef = useRef(shown);
  placeRef.current = shown;
  const runDocChange = (change: (d: ScriptDocument) => ScriptDocument) => {
    try {
      commit(change(parts.current.document));
    } catch (error) {
      setNotice(error instanceof Error ? error.message : String(error));
    }
  };
  const openDialog = (name: DialogName) => () => setDialog(name);
  const menuHandlers: MenuHandlers = {
    dialogs: {
      view: openDialog("view"),
      title: openDialog("title"),
      spelling: openDialog("spelling"),
      rename: () => tools.openRename(),
      share: () => collab.openPanel("share"),
      devices: () => collab.openPanel("devices"),
      backups: () => setPanel("backups"),
      whatsnew: () => setPanel("whatsnew"),
      checklist: () => setPanel("checklist"),
      feedback: () => setPanel("feedback"),
      keys: aids.actions.openKeys,
      later: aids.actions.openLater,
      session: aids.actions.openToday,
    },
    backUpNow: () => void backups.backUpNow(),
    ...aids.actions,
    checkForUpdates: () => checkUpdatesNow(),
    newFromTemplate: (t) => starting.fromTemplate(t),
    openSample: () => starting.sample(),
    openWelcome: () => starting.welcome(),
    compareFile: () => comparePicker.current?.click(),
    compareVersion: (file) => void compareVersion(file),
    showNotes: () => (frame.inspector ? setInspectorTab("notes") : tools.showNotes()),
    toggleChecks: () => setPrefs({ showChecks: !prefs.showChecks }),
    showChecks: () => setPrefs({ showChecks: true }),
    fixAll,
    toggleSpellingWhileTyping: () => spelling.toggle(),
    setTheme: (theme) => setPrefs({ theme }),
    setZoom: (zoom) => setPrefs({ zoom }),
    openFile: () => picker.current?.click(),
    restoreVersion: (file) => void restoreVersion(file),
    save: () => void saveNow(),
    exportAs: (kind) => void exportAs(kind),
    undo: () => (isTypingInField() ? document.execCommand("undo") : undo()),
    redo: () => (isTypingInField() ? document.execCommand("redo") : redo()),
    editor: (command: EditorCommand) => {
      // A note is sent at once; other commands after the current event, or once the script shows.
      if (placeRef.current !== "script") {
        setPlace("script");
        setTimeout(() => sendEditorCommand(command), 60);
      } else if (command.cmd === "note") sendEditorCommand(command);
      else setTimeout(() => sendEditorCommand(command), 0);
    },
    setFormat: (format: FormatId) => runDocChange((d) => (d.format === format ? d : { ...d, format })),
    go: (to) => setPlace(to),
    numberScenes: (keep) => runDocChange((d) => numberScenes(d, keep)),
    lockPages: () => runDocChange((d) => lockPages(numberScenes(d, false))),
    unlockPages: () => runDocChange(unlockPages),
    startRevision: () => runDocChange((d) => startRevision(d, localDateText())),
    clearRevisionMarks: () => {
      const before = parts.current.document;
      const after = clearRevisionMarks(before);
      if (after === before) return;
      commit(after);
      setToast({ message: "Revision marks cleared.", undo });
    },
  };
  const menus = appMenus(
    {
      native,
      format: doc.format,
      place: shown,
      offered: offeredPlaces(doc.format),
      built: builtPlaces,
      revision,
      hasRevisionMarks,
      pagesLocked: doc.pageLock !== undefined,
      versions,
      versionLabel,
      hasCue,
      caretInScene: caretScene !== null,
      issueCount: checks.fixable,
      productionEmpty,
      backupFolderSet: backups.folder !== null && backups.settings.formats.length > 0,
      backupRunning: backups.busy,
      feedbackConfigured: feedback.configured,
      spellingWhileTyping: spelling.on,
      tableReadOpen: aids.tableReadOpen,
      theme: prefs.theme,
      zoom: prefs.zoom,
      focus: aids.focusMode,
      typewriter: prefs.typewriter,
      showNavigator: prefs.showNavigator,
      showChecks: prefs.showChecks,
      quietChecks: prefs.quietChecks,
      sprintMinutes: prefs.sprintMinutes,
    },
    menuHandlers,
  );
  menusRef.current = menus;
  palette.current = (open) => paletteCommands(menus, { focus: aids.focusMode, sprintMinutes: prefs.sprintMinutes }, menuHandlers, open);
  useAppMenus(menus, native);
  useWriteOnLeave(native, async () => {
    partWrites.current?.flush();
    saveStored(partKeys.document, parts.current.document);
    if (native && writeStart()) await saveToProjectFile();
  });
  // Inside the app the native bar holds the menus; the top bar keeps the File menu.
  const topMenus = menus.filter((m) => !m.macOnly && (!native || m.label === "File"));

  // The script's scenes, from the settled copy the checks paginated (breadcrumbs, cards, details).
  const onScript = shown === "script";
  const cardScenes = useMemo(() => (onScript ? projectScenes(checks.doc, checks.pagination) : []), [onScript, checks.doc, checks.pagination]);
  const scene = (shown === "script" && cardScenes.find((s) => s.id === caretScene)) || null;
  const placeTitle = placeTitles[shown];
  const title = doc.titlePage.title ?? "";
  // Beside the details panel the notes are its tab; elsewhere they open beside the page.
  const notesBeside = !frame.inspector && tools.notesPanel;

  return (
    <div className={frame.className} style={frame.style}>
      <a className="skip-link" href="#workspace" onClick={(e) => (e.preventDefault(), document.getElementById("workspace")?.focus())}>
        Skip to the page
      </a>
      {frame.sidebar && (
        <Sidebar
          title={title}
          onTitle={updateTitle}
          offered={offeredPlaces(doc.format)}
          place={shown}
          onPlace={setPlace}
          onJump={aids.actions.openPalette}
          jumpKeys={glyphHint("⌘K")}
          theme={prefs.theme}
          onTheme={(theme) => setPrefs({ theme })}
        />
      )}
      <div className="frame-body">
        {aids.focusBar}
        {!aids.focusMode && (
          <TopBar
            place={shown}
            scene={scene}
            people={collab.cursors}
            menus={<TopBarMenus menus={topMenus} onOpen={(label) => label === "File" && fetchVersions()} extras={{ "File/Export": <WatermarkField value={watermark} onChange={setWatermark} /> }} />}
            tools={
              <button
                type="button"
                className="notes-btn"
                aria-pressed={frame.inspector ? inspectorTab === "notes" : tools.notesOpen}
                onClick={() => (frame.inspector ? setInspectorTab(inspectorTab === "notes" ? "scene" : "notes") : tools.toggleNotes())}
              >
                {tools.notesLabel}
              </button>
            }
            onFocus={aids.actions.toggleFocus}
            focusHint={keyWords("Focus mode (Cmd+Shift+F)")}
          />
        )}
        <div className="frame-row">
          {frame.cards && <SceneCards scenes={cardScenes} shots={getFormat(doc.format)?.kind === "av"} current={scene?.id ?? null} onOpen={openScene} />}
          <main
            id="workspace"
            tabIndex={-1}
            aria-label={placeTitle}
            className={notesBeside ? "workspace with-notes" : "workspace"}
            style={prefs.zoom !== 1 ? ({ "--zoom": prefs.zoom } as CSSProperties) : undefined}
          >
            <div className="workspace-main">
              <h1 className="visually-hidden">{`${title.trim() || "Untitled"}: ${placeTitle}`}</h1>
          <NoticeBanner notice={aids.holdsNotices ? null : notice} onDismiss={() => setNotice(null)} />
          {aids.welcomeCard}
          {shown === "script" &&
            (getFormat(doc.format)?.kind === "av" ? (
              <SpotEditor doc={doc} onChange={onEditorChange} />
            ) : (
              <PageEditor
                key={doc.id}
                doc={doc}
                onChange={onEditorChange}
                focusId={focusId}
                onFocused={clearFocus}
                issuesByBlock={checks.issuesByBlock}
                pageStarts={checks.pageStarts}
                speller={spelling.typingSpeller}
                spellIgnored={spelling.ignored}
                onSpelling={spelling.onSpelling}
                markRanges={markRanges}
                incoming={collab.incoming}
                cowriters={collab.cursors}
                onCaret={onCaret}
                readingBlock={aids.readingBlock}
                {...tools.editorProps}
              />
            ))}
          {aids.tableReadBar}
          {shown === "outline" && <OutlineView doc={doc} scenes={scenes} onChange={onEditorChange} onOpenScene={openScene} onDownload={downloadFile} />}
          {shown === "dialogue" && <DialoguePass doc={doc} onChange={onEditorChange} onOpen={openScene} />}
          {shown === "pages" && pagination && <PageView pagination={pagination} />}
          {productionPlaces.includes(shown) && (
            <StoredProductionScreen
              store={store}
              section={shown as ProductionSection}
              onSection={setPlace}
              onOpenScene={openScene}
              onToast={setToast}
              scenes={scenes}
              projectTitle={doc.titlePage.title?.trim() || "Untitled"}
              doc={doc}
              who={displayName(doc)}
            />
          )}
          {shown === "post" && <StoredPostScreen store={store} scenes={scenes} doc={doc} projectTitle={doc.titlePage.title?.trim() || "Untitled"} />}
          {shown === "budget" && (
            <StoredBudgetScreen
              store={store}
              scenes={scenes}
              projectTitle={doc.titlePage.title?.trim() || "Untitled"}
              who={displayName(doc)}
            />
          )}
        </div>
            {notesBeside}
          </main>
          {frame.checks && <ChecksPanel issues={checks.issues} doc={checks.doc} onChange={runDocChange} onSelect={setFocusId} />}
          {frame.inspector && (
            <StoredSceneInspector
              store={store}
              scene={scene}
              scenes={cardScenes}
              onStripboard={() => setPlace("stripboard")}
              notes={tools.notesView}
              openNotes={tools.openNotes}
              nextTime={aids.nextTime}
              tab={inspectorTab}
              onTab={setInspectorTab}
            />
          )}
        </div>
      </div>
      <StatusBar
        {...aids.status}
        save={save}
        pages={checks.pagination.pages.length}
        checks={{ count: checks.issues.length, open: frame.checks, onToggle: () => setPrefs({ showChecks: !prefs.showChecks }) }}
        onset={collab.statusLine ?? ""}
        onOpen={(name) => (name === "view" ? setDialog(dialog === "view" ? null : "view") : name === "devices" ? collab.openPanel("devices") : aids.status.open(name))}
        keyWords={keyWords}
      />
      {collab.panels}
      {dialog === "spelling" && (
        <SpellingDialog
          doc={doc}
          speller={spelling.speller}
          ignored={spelling.ignored}
          onReplace={spelling.onReplace}
          onSpelling={spelling.onSpelling}
          onClose={closeDialog}
        />
      )}
      {dialog === "view" && (
        <ViewOptions prefs={prefs} setPrefs={setPrefs} onClose={closeDialog} hintText={keyWords} />
      )}
      {dialog === "title" && <TitlePageEditor doc={doc} onChange={updateTitlePage} onClose={closeDialog} />}
      {toast && <Toast toast={toast} onClose={closeToast} />}
      {tools.overlays}
      {aids.overlays}
      <input
        ref={comparePicker}
        type="file"
        hidden
        id="compare-script"
        data-picker="compare-script"
        accept={openTypes}
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) void tools.compareWithFile(file);
        }}
      />
      {panel === "backups" && <BackupsDialog backups={backups} onClose={closePanel} />}
      {panel === "whatsnew" && <WhatsNew onClose={closePanel} onChecklist={() => setPanel("checklist")} />}
      {panel === "feedback" && <FeedbackDialog ctx={feedback} onClose={closePanel} />}
      {panel === "checklist" && <TesterChecklist ctx={feedback} onClose={closePanel} />}
      {panel === "crash" && <CrashDialog ctx={feedback} onClose={closePanel} />}
      {dropping && <DropZone />}
      <input
        ref={picker}
        type="file"
        hidden
        id="open-script"
        data-picker="open-script"
        accept={openTypes}
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) void openFile(file);
        }}
      />
    </div>
  );
}
