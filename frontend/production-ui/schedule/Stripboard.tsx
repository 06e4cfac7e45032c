// The stripboard: the first schedule as coloured scene strips cut into shoot days, reshaped by mouse
// and keys, with the days at a glance, the cast's day out of days and the picked scene's needs.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type FocusEvent, type KeyboardEvent } from "react";
import { isMac } from "../../ui/shortcutKey";
import { platformWords } from "../../model/platformWords";
import type { Approval, Production, Schedule } from "../../production/production";
import { dayId } from "../../production/ids";
import type { SceneSummary } from "../../production/sceneSummary";
import {
  applyBoardChange,
  boardChangeUndo,
  draftSchedule,
  scheduleDays,
  stripIds,
  syncScheduleScenes,
  type BoardChange,
} from "../../production/stripboard";
import type { ToastSpec } from "../../ui/Toast";
import { ChangeNotice, ScheduleConflicts } from "../checks/ScheduleChecks";
import { SignOff } from "../checks/SignOff";
import { useDrawnCount } from "../../ui/useDrawnCount";
import { keepDrawnHeights, spanInWindow, useWindowFollow } from "../../ui/windowFollow";
import { sceneNumber, withSchedule, type ProductionUpdate } from "../shared/productionRecord";
import { DayOutOfDaysTable } from "./DayOutOfDaysTable";
import { DayTiles } from "./DayTiles";
import { StripDetails } from "./StripDetails";
import { StripRow, type StripView } from "./StripRow";

export interface StripboardProps {
  scenes: readonly SceneSummary[];
  schedule: Schedule | undefined;
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  onOpenScene: (sceneId: string) => void;
  onToast: (toast: ToastSpec) => void;
  onCallSheets: () => void;
  projectTitle: string;
  who: string;
}

/** Strips drawn before their places are known. */
const firstDrawn = 24;
/** Stubs put in a go once the first strips are shown. */
const stubsPerGo = 50;

/**
 * The change made on the newest production's first board, as the screen shows it (following the
 * script), so that whatever else changed since the board was drawn stays.
 */
const boardChanged =
  (change: BoardChange, scenes: readonly SceneSummary[]): ProductionUpdate =>
  (p) => {
    const first = p.schedules[0];
    if (!first) return p;
    const shown = syncScheduleScenes(first, scenes);
    const next = applyBoardChange(shown, change);
    return next === shown ? p : withSchedule(p, next);
  };

export function Stripboard(props: StripboardProps) {
  const { scenes, schedule, production, onProduction, onToast } = props;
  const [over, setOver] = useState<number | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [picked, setPicked] = useState<string | null>(null);
  // The dragged strip's id.
  const dragFrom = useRef<string | null>(null);
  // The strip being dragged stays drawn, so the drag's end reaches it wherever the board scrolled.
  const [dragging, setDragging] = useState<string | null>(null);
  const board = useRef<HTMLOListElement>(null);
  // The newest inputs, for handlers that stay the same across renders.
  const latest = useRef({ schedule, scenes, onProduction, onToast });
  latest.current = { schedule, scenes, onProduction, onToast };

  const draft = () =>
    onProduction((p) => ({ ...p, schedules: [draftSchedule(scenes, "Shooting schedule", 40)], callSheets: [] }));

  const signedContent = useMemo(() => (schedule ? JSON.stringify([schedule.strips, schedule.days]) : ""), [schedule]);
  const approve = useCallback(
    (a: Approval) => latest.current.onProduction((p) => ({ ...p, approvals: [...(p.approvals ?? []), a] })),
    [],
  );

  const boardDays = useMemo(() => (schedule ? scheduleDays(schedule, scenes) : null), [schedule, scenes]);

  const views = useMemo((): StripView[] => {
    if (!schedule || !boardDays) return [];
    const sceneById = new Map<string, SceneSummary>();
    const numberById = new Map<string, string>();
    scenes.forEach((s, i) => {
      if (sceneById.has(s.id)) return;
      sceneById.set(s.id, s);
      numberById.set(s.id, sceneNumber(s, i));
    });
    const dayInfo = new Map(boardDays.days.map((d) => [d.day.id, d]));
    const hasBreak = boardDays.days.length > 0;
    let lastBreak = -1;
    schedule.strips.forEach((s, i) => {
      if (s.kind === "day_break" && dayInfo.has(s.dayId)) lastBreak = i;
    });
    let headed = false;
    const ids = stripIds(schedule.strips);
    const out: StripView[] = [];
    schedule.strips.forEach((strip, i) => {
      const id = ids[i];
      if (strip.kind === "scene") {
        const scene = sceneById.get(strip.sceneId);
        if (!scene) return void out.push({ id, strip });
        const heading = hasBreak && !headed && i > lastBreak && boardDays.unscheduled.length > 0;
        if (heading) headed = true;
        out.push({ id, strip, scene, number: numberById.get(scene.id), unscheduledHeading: heading });
      } else if (strip.kind === "day_break") {
        const d = dayInfo.get(strip.dayId);
        out.push(d ? { id, strip, day: { id: d.day.id, label: d.day.label, date: d.day.date, eighths: d.eighths } } : { id, strip });
      } else {
        out.push({ id, strip });
      }
    });
    return out;
  }, [schedule, scenes, boardDays]);

  // Only the strips in view and a margin around them are drawn; the strip holding focus stays drawn.
  const [span, setSpan] = useState({ from: 0, to: firstDrawn });
  // The id of the strip holding focus.
  const [focused, setFocused] = useState<string | null>(null);
  const heights = useRef(new Map<string, number>());
  const drawnViews = useRef(views);
  drawnViews.current = views;
  const measure = useCallback(() => {
    const el = board.current;
    if (!el || !el.isConnected || el.getBoundingClientRect().height === 0) return;
    const rows = el.querySelectorAll<HTMLElement>(":scope > [data-strip-index]");
    if (!rows.length) return;
    const { from: a, to: b } = spanInWindow(rows);
    const at = (i: number) => Number(rows[i].dataset.stripIndex);
    const list = drawnViews.current;
    keepDrawnHeights(rows, a, b, (i) => list[at(i)]?.id, heights.current);
    const from = a < rows.length ? at(a) : list.length;
    const to = b < rows.length ? at(b) : list.length;
    setSpan((s) => (s.from === from && s.to === to ? s : { from, to }));
  }, []);
  // The first screenful comes at once, and the strips held by focus or a drag; the others' stubs in
  // goes after it, and the day out of days below them once they are all in.
  const goes = useDrawnCount(views.length, firstDrawn, stubsPerGo);
  // A day's tile asks for the day's first strip.
  const [asked, setAsked] = useState(-1);
  const heldAt = focused === null && dragging === null ? -1 : views.findIndex((v) => v.id === focused || v.id === dragging);
  const reach = Math.min(views.length, Math.max(goes, heldAt + 1, asked + 1));
  useWindowFollow(board, measure);
  useLayoutEffect(measure, [measure, reach]);
  const onFocus = useCallback((e: FocusEvent<HTMLOListElement>) => {
    const row = e.target instanceof Element ? e.target.closest<HTMLElement>("[data-strip-index]") : null;
    if (row?.parentElement === e.currentTarget) setFocused(row.dataset.stripId ?? null);
  }, []);
  const onBlur = useCallback((e: FocusEvent<HTMLOListElement>) => {
    if (!(e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget))) setFocused(null);
  }, []);

  const tiles = useMemo(() => {
    if (!schedule || !boardDays) return [];
    const firsts: number[] = [];
    let start = 0;
    schedule.strips.forEach((s, i) => {
      if (s.kind === "day_break") {
        firsts.push(start);
        start = i + 1;
      }
    });
    const breakIndex = new Map<string, number>();
    let n = 0;
    schedule.strips.forEach((s) => s.kind === "day_break" && breakIndex.set(s.dayId, n++));
    return boardDays.days.map((d) => ({
      id: d.day.id,
      label: d.day.label,
      date: d.day.date,
      eighths: d.eighths,
      first: firsts[breakIndex.get(d.day.id) ?? 0] ?? 0,
    }));
  }, [schedule, boardDays]);

  // A change to the board, made on the newest one; the toast's words are read off the board shown.
  const change = useCallback((c: BoardChange, message?: (before: Schedule, after: Schedule) => string) => {
    const { schedule: shown, scenes: list, onProduction: apply, onToast: toast } = latest.current;
    if (!shown) return;
    const undo = boardChangeUndo(shown, c);
    if (!undo) return;
    apply(boardChanged(c, list));
    if (message) toast({ message: message(shown, applyBoardChange(shown, c)), undo: () => latest.current.onProduction(boardChanged(undo, latest.current.scenes)) });
  }, []);

  const focusStrip = useCallback((index: number) => {
    setAsked((a) => Math.max(a, index));
    requestAnimationFrame(() => board.current?.querySelector<HTMLElement>(`[data-strip-index="${index}"]`)?.focus());
  }, []);
  // The moved strip keeps focus through the render, so focusing it scrolls nothing: it is brought into view.
  const focusId = useCallback(
    (id: string) =>
      void requestAnimationFrame(() => {
        const row = board.current?.querySelector<HTMLElement>(`:scope > [data-strip-id="${CSS.escape(id)}"]`);
        row?.focus();
        row?.scrollIntoView({ block: "nearest" });
      }),
    [],
  );

  const moved = useCallback((id: string) => (_: Schedule, next: Schedule) => {
    const list = latest.current.scenes;
    const at = stripIds(next.strips).indexOf(id);
    const strip = next.strips[at];
    const breakAfter = next.strips.slice(at + 1).find((s) => s.kind === "day_break");
    const day = breakAfter && breakAfter.kind === "day_break" ? next.days.find((d) => d.id === breakAfter.dayId) : undefined;
    const where = day ? ` to ${day.label}` : "";
    const i = strip.kind === "scene" ? list.findIndex((s) => s.id === strip.sceneId) : -1;
    const what = i >= 0 ? `Moved scene ${sceneNumber(list[i], i)}` : "Moved the strip";
    return `${what}${where}.`;
  }, []);

  const onKey = useCallback((e: KeyboardEvent<HTMLElement>, index: number) => {
    const shown = drawnViews.current;
    const view = shown[index];
    if (!view) return;
    if (e.altKey && (e.key === "ArrowUp" || e.key === "ArrowDown")) {
      e.preventDefault();
      const up = e.key === "ArrowUp";
      const next = shown[up ? index - 1 : index + 1];
      if (!next) return;
      change({ kind: "move", strip: view.id, to: up ? { before: next.id } : { after: next.id } }, moved(view.id));
      focusId(view.id);
    } else if ((e.key === "Enter" || e.key === " ") && e.target === e.currentTarget) {
      if (view.strip.kind !== "scene") return;
      e.preventDefault();
      setPicked(view.strip.sceneId);
    }
  }, [change, moved, focusId]);

  const onDragStart = useCallback((e: DragEvent<HTMLElement>, index: number) => {
    const id = drawnViews.current[index]?.id ?? null;
    dragFrom.current = id;
    setDragging(id);
    e.dataTransfer.effectAllowed = "move";
    // Some engines start no drag without data.
    e.dataTransfer.setData("text/plain", String(index));
  }, []);
  const onDragOver = useCallback((e: DragEvent<HTMLElement>, index: number) => {
    if (dragFrom.current === null) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    setOver((o) => (o === index ? o : index));
  }, []);
  const onDragEnd = useCallback(() => {
    dragFrom.current = null;
    setOver(null);
    setDragging(null);
  }, []);
  // The dragged strip lands just before the one it was dropped on, or last past the last one.
  const onDrop = useCallback((e: DragEvent<HTMLElement>, index: number) => {
    e.preventDefault();
    const d = dragFrom.current;
    onDragEnd();
    const target = drawnViews.current[index]?.id;
    if (d === null || d === target) return;
    change({ kind: "move", strip: d, to: target === undefined ? "end" : { before: target } }, moved(d));
  }, [change, moved, onDragEnd]);

  const onEndDay = useCallback((index: number) => {
    const view = drawnViews.current[index];
    if (view) change({ kind: "end_day", after: view.id, day: { id: dayId(), label: "" } }, () => "Added a day break.");
  }, [change]);
  const onMerge = useCallback((index: number) => {
    const strip = drawnViews.current[index]?.strip;
    if (strip?.kind !== "day_break") return;
    change({ kind: "merge", dayId: strip.dayId }, (before) => `Merged ${before.days.find((d) => d.id === strip.dayId)?.label ?? "the day"} with the next day.`);
  }, [change]);
  const onDate = useCallback((day: string, date: string) => change({ kind: "date", dayId: day, ...(date ? { date } : {}) }), [change]);

  if (!schedule) {
    return (
      <section className="stripboard empty-board" aria-label="Stripboard">
        <h2>Stripboard</h2>
        <p className="hint">
          Start from a first pass built from the script: grouped by location, interiors before exteriors, day before
          night, about five pages a day. Then drag strips to shape it.
        </p>
        <button type="button" className="primary" disabled={scenes.length === 0} onClick={draft}>
          Draft a schedule from the script
        </button>
      </section>
    );
  }

  const dayCount = schedule.days.length;
  const unscheduled = boardDays?.unscheduled.length ?? 0;
  const pickedScene = picked ? scenes.find((s) => s.id === picked && !s.omitted) : undefined;
  const pickedDay = pickedScene ? boardDays?.days.find((d) => d.sceneIds.includes(pickedScene.id)) : undefined;
  const strips = schedule.strips;

  return (
    <section className="stripboard" aria-label="Stripboard">
      <div className="board-bar">
        <h2>Stripboard</h2>
        <span className="board-count">
          {dayCount} {dayCount === 1 ? "day" : "days"}
          {unscheduled > 0 && ` · ${unscheduled} not scheduled`}
        </span>
        <span className="board-bar-gap" />
        <SignOff
          subject="schedule"
          refId={schedule.id}
          label={schedule.name}
          content={signedContent}
          approvals={production.approvals ?? []}
          who={props.who}
          onApprove={approve}
        />
        <button type="button" onClick={() => setConfirming(true)}>
          Redraft from script
        </button>
        <button type="button" onClick={props.onCallSheets}>
          Make call sheets
        </button>
      </div>
      {confirming && (
        <div className="confirm" role="alertdialog" aria-label="Redraft from script">
          <span>This replaces the board and its call sheets.</span>
          <button type="button" autoFocus onClick={() => setConfirming(false)}>
            Keep mine
          </button>
          <button type="button" className="danger" onClick={() => (draft(), setConfirming(false))}>
            Start over
          </button>
        </div>
      )}
      <ScheduleConflicts production={production} scenes={scenes} />
      <ChangeNotice
        schedule={schedule}
        scenes={scenes}
        production={production}
        onProduction={onProduction}
        projectTitle={props.projectTitle}
      />
      {tiles.length > 0 && <DayTiles days={tiles} pickedDay={pickedDay?.day.id ?? null} onTile={focusStrip} />}
      <div className="board-columns">
        <div className="board-main">
          <p className="hint">
            Drag strips to reschedule, or press {platformWords(isMac).optionKey} with the arrow keys. Press Enter to see what a
            scene needs. Every move can be undone.
          </p>
          <ol className="strips" ref={board} aria-label="Strips" onFocus={onFocus} onBlur={onBlur}>
            {(reach < views.length ? views.slice(0, reach) : views).map((view, i) =>
              (view.strip.kind === "scene" && !view.scene) || (view.strip.kind === "day_break" && !view.day) ? null : (
                <StripRow
                  key={view.id}
                  view={view}
                  index={i}
                  dropBefore={over === i}
                  picked={view.scene?.id === picked}
                  onPick={setPicked}
                  onKey={onKey}
                  onDragStart={onDragStart}
                  onDragOver={onDragOver}
                  onDrop={onDrop}
                  onDragEnd={onDragEnd}
                  onEndDay={onEndDay}
                  onMerge={onMerge}
                  onDate={onDate}
                  drawn={(i >= span.from && i < span.to) || view.id === focused || view.id === dragging}
                  height={heights.current.get(view.id)}
                />
              ),
            )}
            {/* The end's drop target follows the last strip, so it comes once every strip is in. */}
            {reach === views.length && (
              <li
                className={"strip-end-target" + (over === strips.length ? " drop-before" : "")}
                aria-hidden="true"
                onDragOver={(e) => onDragOver(e, strips.length)}
                onDrop={(e) => onDrop(e, strips.length)}
              />
            )}
          </ol>
          {reach === views.length && <DayOutOfDaysTable schedule={schedule} scenes={scenes} production={production} />}
        </div>
        <aside className="board-inspector" aria-label="Picked scene">
          {pickedScene ? (
            <StripDetails
              scene={pickedScene}
              index={scenes.indexOf(pickedScene)}
              dayLabel={pickedDay?.day.label ?? null}
              production={production}
              onOpenScene={props.onOpenScene}
            />
          ) : (
            <p className="hint">Pick a strip to see what the scene needs: cast, props, effects and shots.</p>
          )}
        </aside>
      </div>
    </section>
  );
}
