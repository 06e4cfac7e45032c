// The line above the page while co-writers' changes wait to be seen.
import { changeToMarkSeen, nextChange, unseenSummary, type Range, type UnseenChange } from "./unseen";

export interface UnseenBarProps {
  changes: readonly UnseenChange[];
  /** The changes as they stand now, for the buttons. */
  current(): readonly UnseenChange[];
  selection(): { from: number; to: number } | null;
  onSelect(change: UnseenChange): void;
  onSeen(range: Range | "all"): void;
}

// A press keeps the focus on the page, where the writer's caret is.
const keepFocus = (event: { preventDefault(): void }) => event.preventDefault();

export function UnseenBar({ changes, current, selection, onSelect, onSeen }: UnseenBarProps) {
  const sel = () => selection() ?? { from: 0, to: 0 };
  return (
    <div className="unseen-bar" role="status">
      <span className="unseen-summary">{unseenSummary(changes)}</span>
      <button
        type="button"
        title="Select the next change"
        onMouseDown={keepFocus}
        onClick={() => {
          const change = nextChange(current(), sel().from);
          if (change) onSelect(change);
        }}
      >
        Next
      </button>
      <button
        type="button"
        title="Mark the selected change as seen"
        onMouseDown={keepFocus}
        onClick={() => {
          const change = changeToMarkSeen(current(), sel());
          if (change) onSeen({ from: change.from, to: change.to });
        }}
      >
        Seen
      </button>
      <button type="button" onMouseDown={keepFocus} onClick={() => onSeen("all")}>
        All seen
      </button>
    </div>
  );
}
