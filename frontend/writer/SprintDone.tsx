// The summary shown when a writing sprint ends, with its four ways on.
import { useEffect, useRef, useState } from "react";
import { sprintScenesLine, sprintWordsLine, type SprintSummary } from "./writingSession";
import { useEscapeCapture } from "./useEscapeCapture";

export interface SprintDoneProps extends SprintSummary {
  goalMet: boolean;
  onBreak: () => void;
  onAgain: () => void;
  onStop: (note: string) => void;
  onClose: () => void;
}

export function SprintDone({ words, minutes, count, scenes, goalMet, onBreak, onAgain, onStop, onClose }: SprintDoneProps) {
  const [note, setNote] = useState("");
  const first = useRef<HTMLButtonElement>(null);
  useEscapeCapture(onClose);
  useEffect(() => first.current?.focus(), []);
  const scenesLine = sprintScenesLine(scenes);
  const dots = Math.min(8, count);
  return (
    <div className="sprint-backdrop">
      <div className="sprint-done" role="dialog" aria-label="Sprint finished">
        <h2>Sprint finished</h2>
        <p>{sprintWordsLine(words, minutes)}</p>
        {goalMet && <p>Your goal for today is done. Anything more is a bonus.</p>}
        {scenesLine && <p>{scenesLine}</p>}
        <div className="sprint-dots" role="img" aria-label={`${count} ${count === 1 ? "sprint" : "sprints"} this sitting`}>
          {Array.from({ length: dots }, (_, i) => (
            <span key={i} className="sprint-dot" />
          ))}
        </div>
        <div className="sprint-actions">
          <button type="button" ref={first} onClick={onBreak}>
            Take a 5 minute break
          </button>
          <button type="button" onClick={onAgain}>
            Keep going for another {minutes}
          </button>
        </div>
        <input
          aria-label="A note for next time"
          placeholder="Where you were headed, in a line"
          maxLength={300}
          value={note}
          onChange={(e) => setNote(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && onStop(note.trim())}
        />
        <button type="button" onClick={() => onStop(note.trim())}>
          {note.trim() === "" ? "Stop for now" : "Save the note and stop for now"}
        </button>
      </div>
    </div>
  );
}
