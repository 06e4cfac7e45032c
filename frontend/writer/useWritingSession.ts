// Sprints, the hourly check-in and the resume point, tied to the open document.
import { useCallback, useEffect, useRef, useState } from "react";
import { batchedWrites, type BatchedWrites } from "../app/batchedWrites";
import type { ScriptDocument } from "../model";
import { playSprintBell } from "./sound";
import {
  blockSnapshot,
  changedScenes,
  checkIn,
  checkInToast,
  loadResumePoint,
  saveResumePoint,
  type BlockSnapshot,
  type CheckInTracker,
  type ResumePoint,
  type Sprint,
  type SprintSummary,
} from "./writingSession";

export interface WritingSessionHost {
  current(): ScriptDocument;
  words(): number;
  todayMinutes: number;
  checkIns: boolean;
  toast(message: string): void;
  now?: () => number;
}

export function useWritingSession(host: WritingSessionHost) {
  const now = host.now ?? Date.now;
  const [sprint, setSprint] = useState<Sprint | null>(null);
  const [result, setResult] = useState<SprintSummary | null>(null);
  const snapshot = useRef<{ docId: string; blocks: BlockSnapshot } | null>(null);
  const count = useRef(0);
  const hostRef = useRef(host);
  hostRef.current = host;

  const startSprint = useCallback(
    (minutes: number) => {
      const doc = hostRef.current.current();
      snapshot.current = { docId: doc.id, blocks: blockSnapshot(doc) };
      setResult(null);
      const t = now();
      setSprint({ endsAt: t + minutes * 60_000, minutes, startWords: hostRef.current.words() });
    },
    [now],
  );
  const cancelSprint = useCallback(() => {
    snapshot.current = null;
    setSprint(null);
  }, []);

  // The sprint's end: looked for once a second while it runs, and found once. The time left is
  // drawn by the displays that show it (`SprintLeft`), so a second draws nothing else.
  useEffect(() => {
    if (sprint === null) return;
    // Ticks that fall due before the next render must not end the sprint again.
    let over = false;
    const tick = () => {
      if (over || now() < sprint.endsAt) return;
      over = true;
      playSprintBell();
      const doc = hostRef.current.current();
      const snap = snapshot.current;
      count.current++;
      setResult({
        words: Math.max(0, hostRef.current.words() - sprint.startWords),
        minutes: sprint.minutes,
        count: count.current,
        scenes: snap !== null && snap.docId === doc.id ? changedScenes(snap.blocks, doc) : [],
      });
      snapshot.current = null;
      setSprint(null);
    };
    const timer = setInterval(tick, 1_000);
    return () => clearInterval(timer);
  }, [sprint, now]);

  // The check-in follows today's writing minutes.
  const tracker = useRef<CheckInTracker | null>(null);
  useEffect(() => {
    const r = checkIn(tracker.current, host.todayMinutes, now(), { enabled: hostRef.current.checkIns, sprinting: sprint !== null });
    tracker.current = r.tracker;
    if (r.due) hostRef.current.toast(checkInToast);
  }, [host.todayMinutes, sprint, now]);

  // The resume point. The point the welcome-back card shows: the stored one at start, moved on when
  // a note is given. What the page shows of the stored point (its note) is state; a keystroke only
  // moves the point, written once typing pauses (400 ms) and at once when the page is hidden or left.
  const [resume, setResume] = useState<ResumePoint | null>(() => loadResumePoint());
  const [stored, setStored] = useState<ResumePoint | null>(resume);
  const shown = useRef(stored);
  // the point typed at, with the document it was typed in
  const typedAt = useRef<{ docId: string; blockId: string | null; at: number } | null>(null);
  const writePoint = useCallback((docId: string, blockId: string | null, at: number, note?: string) => {
    const before = loadResumePoint();
    const point: ResumePoint = {
      docId,
      blockId: blockId ?? before?.blockId ?? "",
      at,
      note: note ?? (before?.docId === docId ? before.note : ""),
    };
    saveResumePoint(point);
    // state only when the note shown for some document changes: the first point written in a
    // burst of typing renders nothing
    const s = shown.current;
    shown.current = point;
    const sameNotes = (s?.docId === point.docId && s.note === point.note) || (!s?.note && !point.note);
    if (!sameNotes) setStored(point);
    return point;
  }, []);
  const typed = useRef<BatchedWrites<"resume"> | null>(null);
  useEffect(() => {
    const writes = batchedWrites<"resume">(() => {
      const t = typedAt.current;
      typedAt.current = null;
      if (t !== null) writePoint(t.docId, t.blockId, t.at);
    });
    typed.current = writes;
    const hidden = () => document.visibilityState === "hidden" && writes.flush();
    document.addEventListener("visibilitychange", hidden);
    window.addEventListener("pagehide", writes.flush);
    return () => {
      document.removeEventListener("visibilitychange", hidden);
      window.removeEventListener("pagehide", writes.flush);
      writes.flush();
      typed.current = null;
    };
  }, [writePoint]);
  /** Moves the resume point to a block; with a note, writes it and shows it at once. */
  const saveResume = useCallback(
    (blockId: string | null, note?: string) => {
      if (note === undefined && typed.current !== null) {
        typedAt.current = { docId: hostRef.current.current().id, blockId, at: now() };
        typed.current.changed(["resume"]);
        return;
      }
      typedAt.current = null;
      const point = writePoint(hostRef.current.current().id, blockId, now(), note);
      if (note !== undefined) setResume(point);
    },
    [now, writePoint],
  );

  return {
    sprint,
    result,
    closeResult: useCallback(() => setResult(null), []),
    startSprint,
    cancelSprint,
    resume,
    saveResume,
    /** The stored note for the open document (the "Next time" text). */
    note: (docId: string) => (stored?.docId === docId ? stored.note : ""),
  };
}
