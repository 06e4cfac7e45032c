// The writing log as a hook: every new version of the script counted against the log in
// browser storage, with today's record and this month's days.
import { useEffect, useMemo, useRef, useState } from "react";
import type { ScriptDocument } from "../model";
import {
  countVersion,
  daysKey,
  daysOfMonth,
  freshCounter,
  localDateKey,
  readWritingLog,
  writeWritingLog,
  type WritingLog,
} from "./writingLog";

function loadLog(): WritingLog {
  try {
    return readWritingLog(localStorage.getItem(daysKey));
  } catch {
    return {};
  }
}

/**
 * `typed` tells the writer's own edits (the editor road) from every other version; `countWords`
 * is the script's word count.
 */
export function useWritingLog(
  doc: ScriptDocument,
  typed: (doc: ScriptDocument) => boolean,
  countWords: (doc: ScriptDocument) => number,
  now: () => number = Date.now,
) {
  const [days, setDays] = useState<WritingLog>(loadLog);
  const counter = useRef(freshCounter);
  const log = useRef(days);
  const words = useMemo(() => countWords(doc), [doc, countWords]);

  useEffect(() => {
    const result = countVersion(counter.current, log.current, { docId: doc.id, words, now: now(), typed: typed(doc) });
    counter.current = result.state;
    if (result.log === log.current) return;
    log.current = result.log;
    setDays(result.log);
    try {
      localStorage.setItem(daysKey, writeWritingLog(result.log));
    } catch {
      // A log that can't be kept still counts in this window.
    }
  }, [doc, words, typed, now]);

  const at = now();
  const today = days[localDateKey(at)] ?? { words: 0, minutes: 0 };
  const date = new Date(at);
  const daysThisMonth = daysOfMonth(days, date.getFullYear(), date.getMonth()).length;
  return { today, days, daysThisMonth, words };
}
