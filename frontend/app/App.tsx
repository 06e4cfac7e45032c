// The application component: it owns the open project, records undo steps for the script, keeps
// the project in browser storage and, inside the app, in its project file.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { currentRevision, getFormat, markRevisedBlocks, paginate, revisionColor, validateDocument, type ScriptDocument } from "../model";
import { sendEditorCommand } from "../editor/editorCommand";
import { ScriptEditor } from "../editor/ScriptEditor";
import { shortcutKey } from "../editor/shortcutKey";
import { canExportFdx, writeFdx } from "../formats/fdx";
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
import { projectScenes } from "../production/scenes";
import { editorRoadKey, UndoHistory } from "../writer/undoHistory";
import { downloadFile } from "./download";
import { newDocument } from "./sampleScript";
import { isNativeApp, listBackups, listProjects, loadBackup, loadProject, saveProject } from "./native";
import { cutNotice, noticeEvent } from "./notices";
import { importedToast, isProjectFileName, openFailureNotice, readImportedScript, readOpenedProject } from "./openFile";
import { onStorageTrouble, saveStored } from "./persistence";
import { offeredPlaces, placeTitles, shownPlace, type PlaceId } from "./places";
import { backupTime, projectFileText, type ProjectParts } from "./projectFile";
import { makeProjectNamer } from "./projectNames";
import { NewFromTemplateMenu, useStartingPoints } from "./NewFromTemplate";
import { initialSaveState, saveStatusHint, saveStatusText, type SaveState } from "./saveState";
import { browserStorage, secureState } from "./secureStorage";
import { partKeys, readPointer, recoverFromProjectFile, writePointer, type StartingProject } from "./startup";
import { useWriterTools } from "./writerTools";
import { useWritingAids } from "./writingAids";

type Others = Omit<ProjectParts, "document">;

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

export function App({ start }: { start: StartingProject }) {
  const native = isNativeApp();
  const [doc, setDoc] = useState(start.parts.document);
  const [previs, setPrevisState] = useState(start.parts.previs);
  const [production, setProductionState] = useState(start.parts.production);
  const [budget, setBudgetState] = useState(start.parts.budget);
  const [later, setLaterState] = useState(start.parts.later);
  const [save, setSave] = useState<SaveState>(() => initialSaveState(native));
  const [notice, setNotice] = useState<string | null>(null);
  const [toast, setToast] = useState<ToastSpec | null>(null);
  const [place, setPlace] = useState<PlaceId>("script");
  const [versions, setVersions] = useState<string[] | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [editMenuOpen, setEditMenuOpen] = useState(false);
  const [now, setNow] = useState(() => Date.now());

  // The newest project, for callbacks and timers made earlier.
  const parts = useRef<ProjectParts>(start.parts);
  const history = useRef(new UndoHistory<ScriptDocument>()).current;
  // Undo states at which the other four parts change too (opening a project file).
  const attached = useRef(new WeakMap<ScriptDocument, Others>()).current;
  const namer = useMemo(() => makeProjectNamer({ listProjects, loadProject }), []);
  // Inside the app, a start whose browser copy is stale writes nothing back until it is recovered
  // or the writer changes something.
  const holdStart = useRef(native && start.untrusted.length > 0);
  const picker = useRef<HTMLInputElement>(null);
  const closeToast = useCallback(() => setToast(null), []);
  const [focusId, setFocusId] = useState<string | null>(null);
  const clearFocus = useCallback(() => setFocusId(null), []);

  const showDoc = useCallback((next: ScriptDocument) => {
    parts.current = { ...parts.current, document: next };
    setDoc(next);
  }, []);

  const setOthers = useCallback((o: Partial<Others>) => {
    parts.current = { ...parts.current, ...o };
    if (o.previs) setPrevisState(o.previs);
    if (o.production) setProductionState(o.production);
    if (o.budget) setBudgetState(o.budget);
    if (o.later) setLaterState(o.later);
  }, []);

  const othersNow = (): Others => {
    const { document: _d, ...o } = parts.current;
    return o;
  };

  /** Records a new document as one undo step (or part of the running one, by its key). */
  const commit = useCallback(
    (next: ScriptDocument, key: string | null = null) => {
      const current = parts.current.document;
      if (next === current) return;
      holdStart.current = false;
      history.record(current, key);
      showDoc(next);
    },
    [history, showDoc],
  );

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

  const step = useCallback(
    (direction: "undo" | "redo") => {
      const current = parts.current.document;
      const target = direction === "undo" ? history.undo(current) : history.redo(current);
      if (target === null) return;
      holdStart.current = false;
      const others = attached.get(target);
      if (others) {
        attached.delete(target);
        attached.set(current, othersNow());
        setOthers(others);
      }
      showDoc(target);
    },
    [attached, history, setOthers, showDoc],
  );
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
      attached.set(parts.current.document, othersNow());
      commit(next);
      setOthers({ production: nextProduction });
      setPlace("script");
    },
  });
  const aidsRef = useRef<ReturnType<typeof useWritingAids> | null>(null);
  const toolsRef = useRef(tools);
  toolsRef.current = tools;
  // Scenes are paginated only while a place that lists them is shown.
  const scenes = useMemo(() => (shownPlace(place, doc.format) === "outline" ? projectScenes(doc) : []), [doc, place]);
  const pagination = useMemo(() => (shownPlace(place, doc.format) === "pages" ? paginate(doc) : null), [doc, place]);
  const comparePicker = useRef<HTMLInputElement>(null);
  // The welcome project replaces the production and budget too; one undo puts all back.
  const commitWithParts = useCallback(
    (next: ScriptDocument, o: Partial<Others>) => {
      attached.set(parts.current.document, othersNow());
      commit(next);
      setOthers(o);
    },
    [attached, commit, setOthers],
  );
  const starting = useStartingPoints({ commit, commitWithParts, toast: setToast, undo });

  const updateTitle = (title: string) =>
    commit({ ...parts.current.document, titlePage: { ...parts.current.document.titlePage, title } }, "title");

  // The moment the page first shows the project, for the start-up benchmark.
  useEffect(() => {
    if (performance.getEntriesByName(firstRenderMark).length === 0) performance.mark(firstRenderMark);
  }, []);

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

  const writeNow = (key: string, value: unknown) => {
    if (writeStart()) saveStored(key, value);
  };
  useEffect(() => writeNow(partKeys.previs, previs), [previs]);
  useEffect(() => writeNow(partKeys.production, production), [production]);
  useEffect(() => writeNow(partKeys.budget, budget), [budget]);
  useEffect(() => writeNow(partKeys.later, later), [later]);

  /** Writes the whole project to its project file; true when the host kept it. */
  const saveToProjectFile = useCallback(async (): Promise<boolean> => {
    const project = parts.current;
    try {
      const name = await namer.nameFor(project.document.id, project.document.titlePage.title);
      await saveProject(name, projectFileText(project));
      writePointer(browserStorage(), { id: project.document.id, name });
      setSave({ state: "saved", at: Date.now(), where: "mac" });
      return true;
    } catch {
      setSave((s) => ({ ...s, state: "error" }));
      return false;
    }
  }, [namer]);

  useEffect(() => {
    if (!native) return;
    const timer = setTimeout(() => {
      if (!writeStart()) return;
      void saveToProjectFile().then((ok) => ok || setNotice(notices.autosaveFailed));
    }, 2_000);
    return () => clearTimeout(timer);
  }, [native, doc, previs, production, budget, later, saveToProjectFile]);

  const saveNow = useCallback(async () => {
    holdStart.current = false;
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
          // The PDF writer is loaded when first asked for, so the page starts without it.
          const { exportScriptPdf } = await import("../formats/scriptPdf");
          const bytes = await exportScriptPdf(current, { pages: kind === "pdf" ? "all" : "revised" });
          blob = new Blob([bytes as Uint8Array<ArrayBuffer>], { type: "application/pdf" });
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
          setToast({ message: `Reading ${file.name.slice(0, 80)}…` });
          const imported = await readImportedScript(file, parts.current.document);
          if (toolsRef.current.offerDraft(file.name, imported)) return;
          commit(imported.doc);
          setPlace("script");
          setNotice(null);
          setToast({ message: importedToast(file.name, imported), undo });
          return;
        }
        const opened = await readOpenedProject(file, parts.current.later);
        const before = parts.current.document;
        attached.set(before, othersNow());
        commit(opened.document);
        setOthers(opened);
        setNotice(null);
        setToast({ message: `Opened ${file.name.slice(0, 80)}.`, undo });
      } catch (error) {
        setToast(null);
        setNotice(openFailureNotice(file.name, error));
      }
    },
    [attached, commit, setOthers, undo],
  );

  // ---- earlier versions ----
  const projectName = useCallback(
    () => namer.nameFor(parts.current.document.id, parts.current.document.titlePage.title),
    [namer],
  );
  const fetchVersions = useCallback(() => {
    if (!isNativeApp()) return;
    setVersions(null);
    projectName()
      .then(listBackups)
      .then(
        (list) => setVersions([...list].reverse()),
        () => setVersions([]),
      );
  }, [projectName]);
  useEffect(fetchVersions, [doc.titlePage.title, fetchVersions]);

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
      } else if (key === "f" && !e.shiftKey) {
        e.preventDefault();
        sendEditorCommand({ cmd: "find", replace: false });
      } else if (key === "g") {
        e.preventDefault();
        sendEditorCommand({ cmd: "find-next", back: e.shiftKey });
      } else if (key !== null && aidsRef.current?.onKey(key, e.shiftKey)) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [undo, redo, saveNow]);

  // ---- dropped files ----
  useEffect(() => {
    const over = (e: DragEvent) => e.preventDefault();
    const drop = (e: DragEvent) => {
      e.preventDefault();
      const file = e.dataTransfer?.files[0];
      if (file) void openFile(file);
    };
    window.addEventListener("dragover", over);
    window.addEventListener("drop", drop);
    return () => {
      window.removeEventListener("dragover", over);
      window.removeEventListener("drop", drop);
    };
  }, [openFile]);

  // The status line's "how long ago" moves on.
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 30_000);
    return () => clearInterval(timer);
  }, []);

  const shown = shownPlace(place, doc.format);
  const chooseFile = () => {
    setMenuOpen(false);
    picker.current?.click();
  };
  const aids = useWritingAids({
    doc,
    shown,
    native,
    later,
    production,
    current: () => parts.current.document,
    typed: isTyped,
    setLater: (items) => setOthers({ later: items }),
    setPlace,
    openScene,
    openBlock: setFocusId,
    toast: (message) => setToast({ message }),
    saveNow: () => void saveNow(),
    startFresh: () => (commit(newDocument("feature")), setPlace("script")),
    chooseFile,
  });
  aidsRef.current = aids;
  const revision = currentRevision(doc);
  const exportItem = (kind: ScriptExport, label: string, enabled = true) => (
    <button type="button" role="menuitem" disabled={!enabled} onClick={() => (setMenuOpen(false), void exportAs(kind))}>
      {label}
    </button>
  );

  return (
    <div className={aids.focusMode ? "app focus-mode" : "app"}>
      {aids.focusBar}
      <header className="top-bar" data-window-drag="">
        <div className="file-menu">
          <button
            type="button"
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            onClick={() => {
              if (!menuOpen) fetchVersions();
              setMenuOpen(!menuOpen);
            }}
          >
            File
          </button>
          {menuOpen && (
            <div role="menu" className="menu">
              <button type="button" role="menuitem" onClick={chooseFile}>
                Open…
              </button>
              <button type="button" role="menuitem" onClick={() => (setMenuOpen(false), void saveNow())}>
                Save
              </button>
              {exportItem("project", "Save a Copy of the Project…")}
              <div role="group" aria-label="Export" className="exports">
                {exportItem("pdf", "PDF…")}
                {exportItem(
                  "revised-pdf",
                  revision ? `PDF, ${revisionColor(revision.color).name} Pages Only…` : "PDF, Revised Pages Only…",
                  revision !== undefined,
                )}
                {exportItem("fdx", "Final Draft (.fdx)…", canExportFdx(doc))}
                {exportItem("fountain", "Fountain…")}
              </div>
              <div role="group" aria-label="Compare Drafts" className="compare-versions">
                <button type="button" role="menuitem" onClick={() => (setMenuOpen(false), comparePicker.current?.click())}>
                  With a File…
                </button>
                {native &&
                  versions?.slice(0, 12).map((file) => {
                    const at = backupTime(file);
                    return (
                      <button key={file} type="button" role="menuitem" onClick={() => (setMenuOpen(false), void compareVersion(file))}>
                        With {at === null ? file : localTime(at)}
                      </button>
                    );
                  })}
              </div>
              <NewFromTemplateMenu
                production={production}
                budget={budget}
                onTemplate={(t) => (setMenuOpen(false), starting.fromTemplate(t))}
                onSample={() => (setMenuOpen(false), starting.sample())}
                onWelcome={() => (setMenuOpen(false), starting.welcome())}
              />
              {native && (
                <div role="group" aria-label="Earlier versions" className="versions">
                  {versions === null ? (
                    <span>Loading…</span>
                  ) : versions.length === 0 ? (
                    <span>No earlier versions yet.</span>
                  ) : (
                    versions.slice(0, 12).map((file) => {
                      const at = backupTime(file);
                      return (
                        <button key={file} type="button" role="menuitem" onClick={() => (setMenuOpen(false), void restoreVersion(file))}>
                          {at === null ? file : localTime(at)}
                        </button>
                      );
                    })
                  )}
                </div>
              )}
            </div>
          )}
        </div>
        <div className="file-menu">
          <button type="button" aria-haspopup="menu" aria-expanded={editMenuOpen} onClick={() => setEditMenuOpen(!editMenuOpen)}>
            Edit
          </button>
          {editMenuOpen && (
            <div role="menu" className="menu">
              <button type="button" role="menuitem" onClick={() => (setEditMenuOpen(false), tools.openRename())}>
                Rename Character…
              </button>
              {aids.editItem(() => setEditMenuOpen(false))}
            </div>
          )}
        </div>
        {aids.menus}
        <nav className="place-tabs" aria-label="Places">
          {offeredPlaces(doc.format).map((p) => (
            <button key={p} type="button" aria-current={p === shown ? "page" : undefined} onClick={() => setPlace(p)}>
              {placeTitles[p]}
            </button>
          ))}
        </nav>
        <button type="button" aria-pressed={tools.notesOpen} onClick={tools.toggleNotes}>
          {tools.notesLabel}
        </button>
        <input
          className="title-field"
          aria-label="Title"
          placeholder="Untitled"
          value={doc.titlePage.title ?? ""}
          onChange={(e) => updateTitle(e.target.value)}
        />
      </header>
      <main className={tools.notesPanel ? "workspace with-notes" : "workspace"}>
        <div className="workspace-main">
          <NoticeBanner notice={notice} onDismiss={() => setNotice(null)} />
          {aids.welcomeCard}
          {shown === "script" &&
            (getFormat(doc.format)?.kind === "av" ? (
              <SpotEditor doc={doc} onChange={onEditorChange} />
            ) : (
              <ScriptEditor doc={doc} onChange={onEditorChange} focusId={focusId} onFocused={clearFocus} onCaret={aids.onCaret} {...tools.editorProps} />
            ))}
          {aids.tableReadBar}
          {shown === "outline" && <OutlineView doc={doc} scenes={scenes} onChange={onEditorChange} onOpenScene={openScene} onDownload={downloadFile} />}
          {shown === "dialogue" && <DialoguePass doc={doc} onChange={onEditorChange} onOpen={openScene} />}
          {shown === "pages" && pagination && <PageView pagination={pagination} />}
        </div>
        {tools.notesPanel}
      </main>
      <footer className="status-bar">
        <span className="save-status" title={saveStatusHint(save)}>
          {saveStatusText(save, now)}
        </span>
        {aids.status}
      </footer>
      {toast && <Toast toast={toast} onClose={closeToast} />}
      {tools.overlays}
      {aids.overlays}
      <input
        ref={comparePicker}
        type="file"
        hidden
        data-picker="compare-script"
        accept={openTypes}
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) void tools.compareWithFile(file);
        }}
      />
      <input
        ref={picker}
        type="file"
        hidden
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
