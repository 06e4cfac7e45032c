// The quiet line at the foot of the window; each button opens one panel.
import { useEffect, useState, useSyncExternalStore } from "react";
import { ProgressRing } from "../writer/ProgressRing";
import { SprintLeft } from "../writer/SprintLeft";
import { relativeTime } from "../writer/relativeTime";
import { goalProgress, goalText, type Goal, type WritingDay } from "../writer/writingLog";
import { sprintClockText, type Sprint } from "../writer/writingSession";
import type { SaveState } from "../app/saveState";
import type { WaitingFlag } from "../app/useProjectFile";
import type { Pagination } from "../model";
import type { PlaceId } from "../app/places";
import { platformWords } from "../model/platformWords";

const here = platformWords();

export type { SaveState };

export function saveStatusText(save: SaveState, now: number): string {
  if (save.state === "saving") return "Saving…";
  if (save.state === "error") return "Not saved yet. Your work is still here.";
  return `Saved ${relativeTime(save.at, now)}`;
}

export const saveStatusHint = (save: SaveState): string =>
  save.where === "mac" ? `Saved to your ${here.computer}, with earlier versions kept` : "Saved in this browser";

export type StatusPanel = "devices" | "session" | "later" | "view";

/** The places whose status bar shows the caret's page. */
export const pagePlaces: readonly PlaceId[] = ["script", "dialogue", "pages"];

/** The page, counted from 1, holding a block's first line; null when the block has no page. */
export function pageNumberOf(pagination: Pagination, blockId: string): number | null {
  const index = pagination.blockPage.get(blockId);
  return index === undefined ? null : index + 1;
}

export interface StatusBarProps {
  prefs: { goal: Goal; focus: boolean };
  save: SaveState;
  /** Whether a change of the script waits for its write, which reads as saving. */
  draftWaiting?: WaitingFlag;
  today: WritingDay;
  words: number;
  /** None until the script is paginated. */
  pages: number | null;
  /** The page of the caret, when known. */
  page?: number | null;
  sprint: Sprint | null;
  onOpen(panel: StatusPanel): void;
  laterCount: number;
  /** The check panel's count and switch; without it no Checks button shows. */
  checks?: { count: number; open: boolean; onToggle(): void };
  onset: string;
  /** Key text for the titles' shortcuts ("Cmd+Shift+F" on Linux reads "Ctrl+Shift+F"). */
  keyWords?(text: string): string;
  /** The clock, for tests. */
  now?(): number;
}

// One formatter for the count: toLocaleString makes a new one on every keystroke's render.
let wordFormat: Intl.NumberFormat | undefined;

export function countText(words: number, pages: number | null, page?: number | null): string {
  wordFormat ??= new Intl.NumberFormat();
  if (pages === null) return `${wordFormat.format(words)} words`;
  const where = page != null && page > 0 && pages > 1 ? `page ${page} of ${pages}` : `${pages} ${pages === 1 ? "page" : "pages"}`;
  return `${wordFormat.format(words)} words · ${where}`;
}

const same = (text: string) => text;

const noneWaiting: WaitingFlag = { get: () => false, subscribe: () => () => {} };

/** The save's state, drawn again on its own when a change starts waiting for its write. */
function SaveStatus({ save, waiting, at }: { save: SaveState; waiting: WaitingFlag; at: number }) {
  const shown: SaveState = useSyncExternalStore(waiting.subscribe, waiting.get) && save.state !== "saving" ? { ...save, state: "saving" } : save;
  return (
    <span className="save-status" data-state={shown.state} title={saveStatusHint(shown)}>
      <span className="save-dot" aria-hidden="true" />
      {saveStatusText(shown, Math.max(at, shown.at))}
    </span>
  );
}

export function StatusBar(props: StatusBarProps) {
  const { save, sprint, checks, laterCount, onOpen } = props;
  const keyWords = props.keyWords ?? same;
  const now = props.now ?? Date.now;
  const [at, setAt] = useState(now);

  // Twice a minute for the save's age; a sprint's clock draws its own seconds.
  useEffect(() => {
    const tick = () => setAt(now());
    tick();
    const timer = setInterval(tick, 30_000);
    return () => clearInterval(timer);
  }, [now]);

  return (
    <footer className="statusbar">
      <SaveStatus save={save} waiting={props.draftWaiting ?? noneWaiting} at={at} />
      <span className="status-count">{countText(props.words, props.pages, props.page)}</span>
      {props.onset !== "" && (
        <button type="button" className="onset-status" title={`Phones and tablets syncing with this ${here.computer}`} onClick={() => onOpen("devices")}>
          <span className="onset-dot" aria-hidden="true" />
          {props.onset}
        </button>
      )}
      <button type="button" className="status-today" title="Today's goal, sprints and sound" onClick={() => onOpen("session")}>
        <ProgressRing value={goalProgress(props.prefs.goal, props.today)} />
        {goalText(props.prefs.goal, props.today)}
      </button>
      {sprint && (
        <button type="button" className="status-sprint" title="Writing sprint" onClick={() => onOpen("session")}>
          <SprintLeft sprint={sprint} text={sprintClockText} now={now} />
        </button>
      )}
      <button type="button" className="status-later" title={keyWords("Ideas and to-dos parked for later (Cmd+Shift+L)")} onClick={() => onOpen("later")}>
        Later{laterCount > 0 ? ` · ${laterCount}` : ""}
      </button>
      {checks && (
        <button type="button" className="status-checks" title="Format checks" aria-pressed={checks.open} onClick={checks.onToggle}>
          Checks{checks.count > 0 ? ` · ${checks.count}` : ""}
        </button>
      )}
      <button type="button" className="view-btn" title={keyWords("Theme and focus (Cmd+Shift+F for focus mode)")} onClick={() => onOpen("view")}>
        {props.prefs.focus ? "Focus on" : "View"}
      </button>
    </footer>
  );
}
