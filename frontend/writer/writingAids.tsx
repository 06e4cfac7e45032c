// The writing aids as the application hosts them: the table read, the writing log and Today,
// sprints and check-ins, focus mode and sound, the resume point and welcome-back, parked ideas,
// the palette and the tour, with their stand-in menu entries and status bar items.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { ScriptDocument } from "../model";
import type { Production } from "../production/production";
import { projectScenes } from "../production/scenes";
import { BreathingBreak } from "./BreathingBreak";
import { FocusBar } from "./FocusBar";
import { JumpPalette } from "./JumpPalette";
import { LaterList } from "./LaterList";
import { openIdeas } from "./laterList";
import { shootDayOf, type PaletteAction } from "./palette";
import { scriptWords } from "../script-logic/scriptWords";
import { audioContext, playAmbientSound, stopAmbientSound } from "./sound";
import { NextTimeNote } from "./NextTimeNote";
import { Popover } from "../ui/Popover";
import type { Prefs } from "../app/prefs";
import { ShortcutsSheet, type ShortcutMenu } from "./ShortcutsSheet";
import { SprintDone } from "./SprintDone";
import { TableReadBar } from "./TableReadBar";
import { speakerName } from "./tableRead";
import { TodayPopover } from "./TodayPopover";
import { Tour } from "./Tour";
import { tourDone, type TourChoice } from "./tour";
import { browserTableReadEnv, useTableRead } from "./useTableRead";
import { useWritingLog } from "./useWritingLog";
import { useWritingSession } from "./useWritingSession";
import { WelcomeBack } from "./WelcomeBack";
import { goalProgress, promptNames } from "./writingLog";
import { nextSound, sceneOfBlock, welcomeBackDue } from "./writingSession";
import { useFocusShield } from "../app/focusShield";
import { keepCaretCentred } from "../app/typewriter";
import type { LaterItem } from "../app/projectFile";
import { offeredPlaces, placeTitles, stages, type PlaceId } from "../app/places";
import { keyText, onMacKeys } from "../app/menus";
import { frameTourSteps } from "./tourSteps";
import type { OpenPanel } from "../app/openPanel";
import type { MenuHandlers } from "../app/appMenus";

export interface WritingAidsHost {
  doc: ScriptDocument;
  shown: PlaceId;
  native: boolean;
  later: LaterItem[];
  /** The boards, for the palette's shoot days. */
  production: Pick<Production, "schedules">;
  prefs: Prefs;
  setPrefs(changes: Partial<Prefs>): void;
  current(): ScriptDocument;
  /** Whether a document came by the editor road (asked once per document). */
  typed(doc: ScriptDocument): boolean;
  setLater(items: LaterItem[]): void;
  setPlace(place: PlaceId): void;
  openScene(id: string): void;
  openBlock(id: string): void;
  toast(message: string): void;
  saveNow(): void;
  startFresh(): void;
  chooseFile(): void;
  /** The menus whose keys the shortcuts sheet lists. */
  shortcutMenus(): readonly ShortcutMenu[];
  /** Shows the details panel's "Next time" tab; false while no details panel is shown. */
  showNextTime(): boolean;
  /** The palette's commands: the quick actions, and the menus' commands while it is open. */
  paletteActions(open: boolean): PaletteAction[];
  /** The one open panel of the window. */
  panel: OpenPanel;
}

export function useWritingAids(host: WritingAidsHost) {
  const { doc, shown, setPlace } = host;
  const { panel } = host;
  const laterOpen = panel.name === "later";
  const todayOpen = panel.name === "session";
  const keysOpen = panel.name === "keys";
  const nextTimeOpen = panel.name === "nexttime";
  const [paletteOpen, setPaletteOpen] = useState(false);
  // The tour shows by itself until it has been finished or skipped once.
  const [tourOpen, setTourOpen] = useState(() => !tourDone());
  const [breathing, setBreathing] = useState(false);
  const { prefs, setPrefs } = host;
  const { focus: focusMode, sound, goal, sprintMinutes } = prefs;
  const hostRef = useRef(host);
  hostRef.current = host;
  const setFocusMode = useCallback((on: boolean) => hostRef.current.setPrefs({ focus: on }), []);
  const toggleFocus = () => setFocusMode(!hostRef.current.prefs.focus);

  const writing = useWritingLog(doc, host.typed, scriptWords);

  // ---- the caret block ----
  const caretBlock = useRef<string | null>(null);
  const onCaret = useCallback((caret: { blockId: string } | null) => {
    caretBlock.current = caret?.blockId ?? null;
  }, []);

  // ---- table read ----
  const readEnv = useMemo(() => browserTableReadEnv(host.native), [host.native]);
  const read = useTableRead(
    doc,
    useCallback((id: string | null) => {
      if (id !== null) document.querySelector(`[data-block="${CSS.escape(id)}"]`)?.scrollIntoView({ block: "center" });
    }, []),
    readEnv,
  );
  const readShown = shown === "script";
  const closeRead = read.close;
  useEffect(() => {
    if (!readShown) closeRead();
  }, [readShown, closeRead]);
  const startRead = () => {
    setPlace("script");
    read.start(caretBlock.current ?? undefined);
  };

  // ---- sprints, check-ins and the resume point ----
  const session = useWritingSession({
    current: () => hostRef.current.current(),
    words: () => scriptWords(hostRef.current.current()),
    todayMinutes: writing.today.minutes,
    checkIns: prefs.checkIns,
    toast: (message) => hostRef.current.toast(message),
  });
  const [welcome, setWelcome] = useState(() => welcomeBackDue(session.resume, Date.now(), false));
  const saveResume = session.saveResume;
  useEffect(() => {
    const caretIn = (target: Element): string | null => {
      const node = target instanceof HTMLElement && target.isContentEditable ? getSelection()?.focusNode : target;
      return (node instanceof Element ? node : (node?.parentElement ?? null))?.closest("[data-block]")?.getAttribute("data-block") ?? null;
    };
    const onFocus = (e: Event) => {
      if (!(e.target instanceof Element) || e.target.closest(".workspace") === null) return;
      const block = e.target.closest("[data-block]")?.getAttribute("data-block");
      if (block) caretBlock.current = block;
    };
    const onInput = (e: Event) => {
      if (!(e.target instanceof Element)) return;
      const workspace = e.target.closest(".workspace");
      if (workspace === null) return;
      const block = caretIn(e.target);
      if (block) caretBlock.current = block;
      saveResume(caretBlock.current);
      const target = e.target;
      if (hostRef.current.prefs.typewriter) requestAnimationFrame(() => keepCaretCentred(target, workspace));
    };
    // After the page's own handlers (bubbling), so a controlled field has taken its new value first.
    window.addEventListener("focusin", onFocus, true);
    window.addEventListener("input", onInput);
    return () => {
      window.removeEventListener("focusin", onFocus, true);
      window.removeEventListener("input", onInput);
    };
  }, [saveResume]);
  const startSprint = (minutes = sprintMinutes) => {
    if (minutes !== hostRef.current.prefs.sprintMinutes) setPrefs({ sprintMinutes: minutes });
    session.startSprint(minutes);
  };
  const focusedSprint = () => (setPlace("script"), setFocusMode(true), startSprint());
  const enterFocus = () => (setPlace("script"), setFocusMode(true));

  // Escape leaves focus mode once every panel that catches it first has had its turn. On the page
  // itself the editor's own Escape (selecting the parent node) does not count as a panel's.
  useEffect(() => {
    if (!focusMode) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      const onPage = e.target instanceof Element && e.target.closest(".ProseMirror") !== null;
      if (!e.defaultPrevented || onPage) setFocusMode(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [focusMode]);
  useEffect(() => () => stopAmbientSound(), []);

  // ---- the shield ----
  useFocusShield(focusMode && prefs.shield, () => setFocusMode(false));

  // ---- sound ----
  // The shared audio context is made (or resumed) at the first pointer press, which browsers and the
  // web view accept as the writer's go-ahead; a sound stored from the last sitting starts then, once.
  const soundChanged = useRef(false);
  const startSound = useRef(prefs.sound);
  useEffect(() => {
    const first = () => {
      audioContext();
      const { sound: now, volume } = hostRef.current.prefs;
      if (!soundChanged.current && startSound.current !== "off" && now === startSound.current) playAmbientSound(now, volume);
    };
    window.addEventListener("pointerdown", first, { capture: true, once: true });
    return () => window.removeEventListener("pointerdown", first, { capture: true });
  }, []);
  const changeSound = () => {
    soundChanged.current = true;
    const next = nextSound(hostRef.current.prefs.sound);
    setPrefs({ sound: next });
    playAmbientSound(next, hostRef.current.prefs.volume);
  };


  // ---- palette and tour ----
  const paletteScenes = useMemo(() => (paletteOpen ? projectScenes(doc) : []), [doc, paletteOpen]);
  const paletteActions = host.paletteActions(paletteOpen);
  // Built once: the tour runs a step's action each time the step object changes.
  const tourSteps = useMemo(
    () => frameTourSteps({ showScript: () => (setFocusMode(false), hostRef.current.setPlace("script")), native: host.native, mac: onMacKeys() }),
    [setFocusMode, host.native],
  );
  const tourChoices: TourChoice[] = [
    { label: "Look around the sample script", run: () => (setFocusMode(false), setPlace("script")) },
    { label: "Start a blank screenplay", run: () => hostRef.current.startFresh() },
    { label: "Open a script I already have", run: () => hostRef.current.chooseFile() },
  ];

  /** The window's shortcuts of the aids that the browser's menu keys leave out; true when the key was theirs. */
  const onKey = (key: string, shift: boolean): boolean => {
    if ((key === "f" || key === ".") && shift) toggleFocus();
    else if (key === "k" && !shift) setPaletteOpen((open) => !open);
    else if (key === "l" && shift) panel.toggle("later");
    else return false;
    return true;
  };

  // ---- what the frame's menus run ----
  const actions = {
    togglePalette: () => setPaletteOpen((open) => !open),
    openPalette: () => setPaletteOpen(true),
    tableRead: (from: "caret" | "top") => {
      setPlace("script");
      read.start(from === "caret" ? (caretBlock.current ?? undefined) : undefined);
    },
    stopTableRead: () => read.close(),
    toggleFocus: () => (hostRef.current.prefs.focus ? setFocusMode(false) : enterFocus()),
    toggleTypewriter: () => setPrefs({ typewriter: !hostRef.current.prefs.typewriter }),
    startSprint: focusedSprint,
    breathe: () => setBreathing(true),
    startTour: () => (setPaletteOpen(false), setBreathing(false), session.closeResult(), panel.close(), setTourOpen(true)),
    openKeys: () => panel.open("keys"),
    openLater: () => panel.open("later"),
    toggleLater: () => panel.toggle("later"),
    openToday: () => panel.open("session"),
  };

  // What the status bar shows of the aids, and the panels its buttons open and close.
  const status = {
    prefs: { goal, focus: focusMode },
    today: writing.today,
    words: writing.words,
    sprint: session.sprint,
    laterCount: openIdeas(host.later),
    open: (name: "session" | "later") => panel.toggle(name),
  };

  const focusBar: ReactNode = focusMode && (
    <FocusBar
      scene={sceneOfBlock(doc, caretBlock.current ?? "") ?? ""}
      sprint={session.sprint}
      sound={sound}
      wordsToday={writing.today.words}
      onStartSprint={() => startSprint()}
      onSound={changeSound}
      onLeave={() => setFocusMode(false)}
    />
  );

  const resume = session.resume;
  const welcomeCard: ReactNode = welcome && !tourOpen && resume && (
    <WelcomeBack
      at={resume.at}
      note={resume.docId === doc.id ? resume.note : ""}
      scene={resume.docId === doc.id ? sceneOfBlock(doc, resume.blockId) : null}
      onContinue={() => {
        setWelcome(false);
        setPlace("script");
        if (resume.docId === doc.id && doc.blocks.some((b) => b.id === resume.blockId)) hostRef.current.openBlock(resume.blockId);
      }}
      onDismiss={() => setWelcome(false)}
    />
  );

  const nextTime: ReactNode = <NextTimeNote note={session.note(doc.id)} onNote={(note) => session.saveResume(caretBlock.current, note)} />;

  const overlays: ReactNode = (
    <>
      {todayOpen && (
        <TodayPopover
          prefs={prefs}
          setPrefs={(change) => {
            if (change.sound !== undefined) soundChanged.current = true;
            setPrefs(change);
          }}
          today={writing.today}
          daysThisMonth={writing.daysThisMonth}
          days={writing.days}
          names={promptNames(doc.blocks, caretBlock.current, speakerName)}
          words={writing.words}
          sprint={session.sprint}
              sprintMinutes={sprintMinutes}
          onSprint={(minutes) => (minutes === null ? session.cancelSprint() : startSprint(minutes))}
          onBreathe={() => (panel.close(), setBreathing(true))}
          onClose={panel.close}
        />
      )}
      {session.result && (
        <SprintDone
          {...session.result}
          goalMet={goalProgress(goal, writing.today) >= 1}
          onBreak={() => (session.closeResult(), setBreathing(true))}
          onAgain={() => startSprint(session.result!.minutes)}
          onStop={(note) => {
            session.closeResult();
            setWelcome(false);
            setFocusMode(false);
            setPlace("script");
            if (note !== "") {
              session.saveResume(caretBlock.current, note);
              hostRef.current.toast("Saved your note. It'll be waiting next time.");
            } else requestAnimationFrame(() => hostRef.current.showNextTime() || hostRef.current.panel.open("nexttime"));
          }}
          onClose={session.closeResult}
        />
      )}
      {breathing && <BreathingBreak onDone={() => setBreathing(false)} />}
      {paletteOpen && (
        <JumpPalette
          scenes={paletteScenes}
          places={offeredPlaces(doc.format)}
          placeTitle={(p) => placeTitles[p]}
          placeStage={(p) => stages.find((st) => st.places.includes(p))?.name ?? ""}
          dayOf={shootDayOf(host.production.schedules[0], paletteScenes)}
          onScene={host.openScene}
          onPlace={setPlace}
          actions={paletteActions}
          onClose={() => setPaletteOpen(false)}
        />
      )}
      {tourOpen && <Tour steps={tourSteps} finish={tourChoices} onClose={() => setTourOpen(false)} />}
      {keysOpen && <ShortcutsSheet menus={host.shortcutMenus()} glyphs={(keys) => keyText(keys) ?? keys} mac={onMacKeys()} onClose={panel.close} />}
      {nextTimeOpen && (
        // Without the details panel (another place, a narrow window) the note opens on its own.
        <Popover title="Next time" onClose={panel.close}>
          {nextTime}
        </Popover>
      )}
      {laterOpen && <LaterList items={host.later} onChange={host.setLater} onClose={panel.close} />}
    </>
  );

  // The aids' rows of the menus.
  const { openKeys, openLater, openToday, ...runs } = actions;
  const commands: MenuHandlers = { ...runs, dialogs: { keys: openKeys, later: openLater, session: openToday } };

  return {
    onCaret,
    onKey,
    actions,
    commands,
    tableReadOpen: read.state.open,
    /** The block the table read is on, for the page's reading mark. */
    readingBlock: read.state.open ? (read.state.line?.blockId ?? null) : null,
    /** The "Next time" tab's content, for the scene inspector. */
    nextTime,
    /** While the shield is up, notices wait until focus mode ends. */
    holdsNotices: focusMode && prefs.shield,
    focusMode,
    /** The palette, the tour, the breathing minute or a sprint's result is shown. */
    dialogOpen: paletteOpen || tourOpen || breathing || session.result !== null,
    focusBar,
    status,
    welcomeCard,
    tableReadBar: shown === "script" ? <TableReadBar read={read} fromCaret={startRead} /> : null,
    overlays,
  };
}
