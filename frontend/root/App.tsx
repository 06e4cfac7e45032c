// The application component: it mounts the frame and the current place around the one project
// store, composes every feature's commands into the menus, and wires the effects.
import { useCallback, useDeferredValue, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { currentRevision, getFormat, paginated, type ScriptDocument } from "../model";
import { ToastFromSlot } from "../ui/Toast";
import { NoticeBanner } from "../ui/NoticeBanner";
import { useAppCollab, usePushRecords } from "../collab/AppCollab";
import { projectScenes } from "../production/scenes";
import { isProductionEmpty } from "../production/welcome";
import { isNativeApp } from "../app/native";
import { browserStorage } from "../app/secureStorage";
import type { StartingProject } from "../app/startup";
import { useNotices } from "../app/useNotices";
import { useWindowKeys } from "../frame/windowKeys";
import { usePlaceReturn } from "../frame/usePlaceReturn";
import { builtPlaces, offeredPlaces, placeTitles, productionPlaces, shownPlace, type PlaceId } from "../app/places";
import { appMenus, composeHandlers } from "../app/appMenus";
import { glyphHint, type MenuSpec } from "../app/menus";
import { keyWords } from "../model/platformWords";
import { usePrefs } from "../app/usePrefs";
import { useAppMenus } from "../app/useAppMenus";
import { projectFileText } from "../app/projectFile";
import { newDocument } from "../app/sampleScript";
import { useProjectChecks } from "../app/scriptChecks";
import { captureCrashes } from "../app/crashReports";
import { feedbackContext as feedback, startPanel } from "../app/startPanels";
import { useBackups } from "../app/useBackups";
import { useUpdateChecks } from "../app/useUpdateChecks";
import { createProjectStore, newestParts } from "../app/projectStore";
import { useProjectPart, useProjectValue } from "../app/useProjectPart";
import { useOpenPanel } from "../app/openPanel";
import { useProjectFile, versionLabel } from "../app/useProjectFile";
import { useEditorRoad } from "../app/useEditorRoad";
import { useCaretBlock } from "../app/useCaretBlock";
import { useFrameLayout } from "../app/useFrameLayout";
import { keepMarkRanges, noMarkRanges, scriptMarkRanges } from "../editor/markRanges";
import { useTagRoad } from "../production-ui/breakdown/useTagRoad";
import { useSpellingRoad } from "../editor/spellingRoad";
import { useWriterTools } from "../writer/writerTools";
import { useWritingAids } from "../writer/writingAids";
import { paletteCommands } from "../writer/paletteCommands";
import type { PaletteAction } from "../writer/palette";
import { editScript, scriptCommands } from "../writer/scriptCommands";
import { StatusBar } from "../frame/StatusBar";
import { useStartingPoints } from "../frame/NewFromTemplate";
import { backupCommands } from "../frame/BackupsDialog";
import { FrameDialogs } from "../frame/FrameDialogs";
import { useFileCommands } from "../frame/fileCommands";
import { useTitleEdits } from "../frame/useTitleEdits";
import { checksSwitch, viewCommands } from "../frame/viewCommands";
import { pageNumberOf, pagePlaces } from "../frame/StatusBar";
import { TopBarMenus } from "../frame/TopBarMenus";
import { topBarMenus } from "../frame/topBarMenus";
import { WatermarkField } from "../frame/WatermarkField";
import { DropZone, useFileDrop } from "../frame/DropZone";
import { SceneCards } from "../frame/SceneCards";
import type { InspectorTab } from "../frame/SceneInspector";
import { Sidebar } from "../frame/Sidebar";
import { ChecksPanel } from "../frame/ChecksPanel";
import { NotesButton, TopBar } from "../frame/TopBar";
import { StoredSceneInspector, StoredScriptSignOff } from "../frame/storedPlaces";
import { displayName } from "../writer/writerTools";
import { CurrentPlace } from "./CurrentPlace";

export const firstRenderMark = "framewick:first-render";
export const projectLoadedMark = "framewick:project-loaded";

// Scenes are paginated only while a place that lists them is shown.
const listsScenes = (p: PlaceId) => p === "outline" || p === "budget" || p === "post" || productionPlaces.includes(p);

export function App({ start }: { start: StartingProject }) {
  const native = isNativeApp();
  const { prefs, setPrefs } = usePrefs();
  const panel = useOpenPanel(startPanel);
  // Inside the app, a start whose browser copy is stale writes nothing back until it is recovered
  // or the writer changes something.
  const holdStart = useRef(native && start.untrusted.length > 0);
  const [store] = useState(() => createProjectStore(start.parts, { recorded: () => void (holdStart.current = false) }));
  const { notice, setNotice, toasts, setToast } = useNotices(start, store, holdStart);
  const doc = useProjectPart(store, "document");
  const later = useProjectPart(store, "later");
  const [place, setPlace] = useState<PlaceId>("script");
  const parts = useMemo(() => newestParts(store), [store]);
  const [focusId, setFocusId] = useState<string | null>(null);
  const clearFocus = useCallback(() => setFocusId(null), []);
  const openScene = useCallback((id: string) => (setPlace("script"), setFocusId(id)), []);
  const commit = useCallback((next: ScriptDocument, key: string | null = null) => void store.commit(next, key), [store]);

  const { typedDocs, onEditorChange, onTyped } = useEditorRoad(store);

  // ---- live sharing: each record as it is recorded, never from a render effect ----
  const collab = useAppCollab({
    parts,
    panel,
    commitRemote: commit,
    setProduction: (production, previs) => store.setOthers({ production, previs }),
    setBudget: (budget) => store.setOthers({ budget }),
    setNotice,
  });
  usePushRecords(store, collab);

  const tools = useWriterTools({
    doc,
    panel,
    current: () => parts.current.document,
    production: () => parts.current.production,
    commit,
    editorRoad: onEditorChange,
    setToast,
    setNotice,
    undo: store.undo,
    openScene,
    keepDraft: (next, nextProduction) => (store.commitWithParts(next, { production: nextProduction }), setPlace("script")),
    showScript: () => setPlace("script"),
    // the notes are the inspector's tab wherever it shows, also once it shows on leaving focus mode
    showNotesTab: () => setInspectorTab("notes"),
    showScriptForNote: () => (setPrefs({ focus: false, showChecks: false }), setPlace("script")),
  });
  // The editor draws the tags and categories only: other production edits leave it alone.
  const tags = useProjectValue(store, ["production"], (p) => p.production.tags);
  const categories = useProjectValue(store, ["production"], (p) => p.production.categories);
  const tagRoad = useTagRoad(store);
  const lastMarks = useRef(noMarkRanges);
  const markRanges = useMemo(
    () => (lastMarks.current = keepMarkRanges(lastMarks.current, scriptMarkRanges(doc.blocks, { tags, categories }, doc.comments, tools.editorProps.activeComment))),
    [doc.blocks, doc.comments, tags, categories, tools.editorProps.activeComment],
  );
  const scenes = useMemo(() => (listsScenes(shownPlace(place, doc.format)) ? projectScenes(doc) : []), [doc, place]);
  const pagination = useMemo(() => (shownPlace(place, doc.format) === "pages" ? paginated(doc) : null), [doc, place]);
  // The welcome project replaces the production and budget too; one undo puts all back.
  const starting = useStartingPoints({ commit, commitWithParts: store.commitWithParts, toast: setToast, undo: store.undo, setPlace });
  const checks = useProjectChecks(store);
  const spelling = useSpellingRoad(() => parts.current.document, commit, onEditorChange, panel.name === "spelling");

  const { updateTitle, updateTitlePage } = useTitleEdits(parts, commit, setNotice);

  // The moment the page first shows the project, for the start-up benchmark: the commit that shows
  // it, before its frame is painted.
  useLayoutEffect(() => {
    if (performance.getEntriesByName(firstRenderMark).length === 0) performance.mark(firstRenderMark);
  }, []);
  // Errors the page runs into are kept and, when feedback is set up, offered when no other dialog is open.
  const offerPanel = panel.offer;
  const otherDialog = useRef<() => boolean>(() => false);
  useEffect(() => captureCrashes(() => feedback.configured && !otherDialog.current() && offerPanel("crash"), { storage: browserStorage }), [offerPanel]);

  const projectFile = useProjectFile({ store, native, holdStart, doc, unwritten: start.unwritten, readBack: start.readBack, setNotice, setToast });
  const { saveNow, fetchVersions } = projectFile;
  const backups = useBackups(doc, () => projectFileText(parts.current), store.listen, projectFile.projectName, projectFile.flushStored);
  const checkUpdatesNow = useUpdateChecks({ setNotice, setToast, writePending: projectFile.writePending });
  const files = useFileCommands({
    store,
    setNotice,
    setToast,
    showScript: () => setPlace("script"),
    saveNow,
    loadVersion: projectFile.loadVersion,
    offerDraft: (name, imported) => tools.offerDraft(name, imported),
    compareWith: (other, name) => tools.compareWith(other, name),
    compareWithFile: (file) => tools.compareWithFile(file),
  });
  const dropping = useFileDrop((file) => void files.openFile(file));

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
    panel,
    production: paletteProduction,
    prefs,
    setPrefs,
    current: () => parts.current.document,
    typed: (d) => typedDocs.delete(d),
    setLater: store.onLater,
    setPlace,
    openScene,
    openBlock: setFocusId,
    toast: (message) => setToast({ message }),
    saveNow: () => void saveNow(),
    startFresh: () => (commit(newDocument("feature")), setPlace("script")),
    chooseFile: files.chooseFile,
    shortcutMenus: () => menusRef.current,
    showNextTime: () => inspectorShown.current && (setInspectorTab("next"), true),
    paletteActions: (open) => palette.current(open),
  });
  const aidsRef = useRef(aids);
  aidsRef.current = aids;
  // The caret's block and scene, for the page, the breadcrumbs, the cards and the details panel.
  const { caretBlock, caretScene, caretSceneRef, onCaret } = useCaretBlock(parts, doc.blocks, (caret) => (collab.onCaret(caret), aidsRef.current.onCaret(caret)));
  otherDialog.current = () => tools.dialogOpen || aidsRef.current.dialogOpen;

  const frame = useFrameLayout(prefs, aids.focusMode, shown);
  const [inspectorTab, setInspectorTab] = useState<InspectorTab>("scene");
  const inspectorShown = useRef(false);
  inspectorShown.current = frame.inspector;

  // ---- menus: every feature's commands, composed ----
  const productionEmpty = useProjectValue(store, ["production", "budget"], (p) => isProductionEmpty(p.production, p.budget));
  const deferred = useDeferredValue(doc);
  const hasCue = useMemo(() => deferred.blocks.some((b) => b.type === "character" && b.text.trim() !== ""), [deferred.blocks]);
  const hasRevisionMarks = useMemo(() => deferred.blocks.some((b) => b.revision !== undefined), [deferred.blocks]);
  const placeRef = useRef(shown);
  placeRef.current = shown;
  usePlaceReturn(shown, caretBlock, setFocusId);
  const menuHandlers = composeHandlers(
    viewCommands({ prefs, setPrefs, setPlace, panel, showNotes: () => (frame.inspector ? setInspectorTab("notes") : tools.showNotes()) }),
    files.commands,
    starting.commands,
    backupCommands(backups, () => panel.open("backups")),
    scriptCommands({ store, place: () => placeRef.current, setPlace, setNotice, setToast, edit: onEditorChange, caretScene: () => caretSceneRef.current }),
    spelling.commands,
    tools.commands,
    collab.commands,
    aids.commands,
    { checkForUpdates: () => checkUpdatesNow(), startTour: () => (tools.closeDialogs(), aids.actions.startTour()) },
  );
  const menus = appMenus(
    {
      native, format: doc.format, place: shown, offered: offeredPlaces(doc.format), built: builtPlaces,
      revision: currentRevision(doc), hasRevisionMarks, pagesLocked: doc.pageLock !== undefined,
      versions: projectFile.versions, versionLabel, hasCue, caretInScene: caretScene !== null, issueCount: checks.fixable, productionEmpty,
      backupFolderSet: backups.folder !== null && backups.settings.formats.length > 0, backupRunning: backups.busy,
      feedbackConfigured: feedback.configured, spellingWhileTyping: spelling.on, tableReadOpen: aids.tableReadOpen, focus: aids.focusMode,
      theme: prefs.theme, zoom: prefs.zoom, typewriter: prefs.typewriter, showNavigator: prefs.showNavigator,
      showChecks: prefs.showChecks, quietChecks: prefs.quietChecks, sprintMinutes: prefs.sprintMinutes,
    },
    menuHandlers,
  );
  menusRef.current = menus;
  palette.current = (open) => paletteCommands(menus, { focus: aids.focusMode, sprintMinutes: prefs.sprintMinutes }, menuHandlers, open);
  useAppMenus(menus, native);
  // The top bar's own File, Revisions and Export menus, in the app and in a browser.
  const topMenus = topBarMenus(
    { native, format: doc.format, revision: currentRevision(doc), pageLock: doc.pageLock, hasRevisionMarks, versions: projectFile.versions, versionLabel },
    menuHandlers,
  );

  useWindowKeys({ undo: store.undo, redo: store.redo, save: () => void saveNow(), aids: (key, shift) => aidsRef.current.onKey(key, shift) });

  // The script's scenes, from the settled copy the checks paginated (breadcrumbs, cards, details).
  const onScript = shown === "script";
  const cardScenes = useMemo(() => (onScript ? projectScenes(checks.doc, checks.pagination) : []), [onScript, checks.doc, checks.pagination]);
  const scene = (shown === "script" && cardScenes.find((s) => s.id === caretScene)) || null;
  const caretPage = caretBlock !== null && pagePlaces.includes(shown) ? pageNumberOf(checks.pagination, caretBlock) : null;
  const placeTitle = placeTitles[shown];
  const title = doc.titlePage.title ?? "";
  // Beside the details panel the notes are its tab; elsewhere they open in a column of their own
  // beside the work area, which scrolls the page without moving them.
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
            menus={
              <TopBarMenus
                menus={topMenus}
                onOpen={(label) => label === "File" && fetchVersions()}
                slots={{
                  watermark: <WatermarkField value={files.watermark} onChange={files.setWatermark} />,
                  signoff: <StoredScriptSignOff store={store} doc={doc} who={displayName(doc)} />,
                }}
              />
            }
            tools={
              <NotesButton
                label={tools.notesLabel}
                pressed={frame.inspector ? inspectorTab === "notes" : tools.notesOpen}
                onToggle={() => (frame.inspector ? setInspectorTab(inspectorTab === "notes" ? "scene" : "notes") : tools.toggleNotes())}
              />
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
            className="workspace"
            style={prefs.zoom !== 1 ? ({ "--zoom": prefs.zoom } as CSSProperties) : undefined}
          >
            <div className="workspace-main">
              <h1 className="visually-hidden">{`${title.trim() || "Untitled"}: ${placeTitle}`}</h1>
              <NoticeBanner notice={aids.holdsNotices ? null : notice} onDismiss={() => setNotice(null)} />
              {aids.welcomeCard}
              <CurrentPlace
                shown={shown}
                doc={doc}
                store={store}
                onEdit={onEditorChange}
                onTyped={onTyped}
                editor={{
                  focusId,
                  onFocused: clearFocus,
                  issuesByBlock: checks.issuesByBlock,
                  pageStarts: checks.pageStarts,
                  speller: spelling.typingSpeller,
                  spellIgnored: spelling.ignored,
                  onSpelling: spelling.onSpelling,
                  markRanges,
                  tags,
                  onTag: tagRoad.onTag,
                  categories: tagRoad.categories,
                  incoming: collab.incoming,
                  cowriters: collab.cursors,
                  onCaret,
                  readingBlock: aids.readingBlock,
                  ...tools.editorProps,
                }}
                scenes={scenes}
                pagination={pagination}
                setPlace={setPlace}
                openScene={openScene}
                setToast={setToast}
              />
              {aids.tableReadBar}
            </div>
          </main>
          {notesBeside && <div className="notes-beside">{notesBeside}</div>}
          {frame.checks && <ChecksPanel issues={checks.issues} doc={checks.doc} onChange={(fn) => editScript(store, setNotice, onEditorChange, fn)} onSelect={openScene} />}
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
        save={projectFile.save}
        draftWaiting={projectFile.draftWaiting}
        pages={checks.pending ? null : checks.pagination.pages.length}
        page={caretPage}
        checks={{ count: checks.issues.length, open: frame.checks, onToggle: () => setPrefs(checksSwitch(prefs)) }}
        onset={collab.statusLine ?? ""}
        onOpen={panel.toggle}
        keyWords={keyWords}
      />
      {collab.panels}
      <FrameDialogs panel={panel} doc={doc} spelling={spelling} prefs={prefs} setPrefs={setPrefs} onTitlePage={updateTitlePage} backups={backups} keyWords={keyWords} />
      <ToastFromSlot slot={toasts} />
      {tools.overlays}
      {aids.overlays}
      {dropping && <DropZone />}
      {files.pickers}
    </div>
  );
}
