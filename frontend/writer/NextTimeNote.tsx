// The inspector's "Next time" tab: a note to the writer's next sitting, kept as the resume note.
import { resumeNoteLimit } from "./writingSession";

export interface NextTimeNoteProps {
  note: string;
  onNote: (note: string) => void;
}

export function NextTimeNote({ note, onNote }: NextTimeNoteProps) {
  return (
    <div className="next-time">
      <label>
        <span className="soft">Where you're headed next, so starting tomorrow is easy.</span>
        <textarea rows={8} maxLength={resumeNoteLimit} value={note} onChange={(e) => onNote(e.target.value.slice(0, resumeNoteLimit))} />
      </label>
    </div>
  );
}
