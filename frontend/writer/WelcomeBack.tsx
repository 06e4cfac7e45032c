// The card that greets a writer coming back: when they were last here, where, and their note.
import { relativeTime } from "./relativeTime";

export interface WelcomeBackProps {
  at: number;
  note: string;
  scene: string | null;
  onContinue: () => void;
  onDismiss: () => void;
}

export function WelcomeBack({ at, note, scene, onContinue, onDismiss }: WelcomeBackProps) {
  return (
    <div className="welcome-back" role="status">
      <p>
        <strong>Welcome back.</strong> You were last here {relativeTime(at, Date.now())}
        {scene ? `, in ${scene}` : ""}.
      </p>
      {note !== "" && <p className="welcome-note">Your note to yourself: “{note}”</p>}
      <div className="welcome-actions">
        <button type="button" onClick={onContinue}>
          Pick up where I left off
        </button>
        <button type="button" onClick={onDismiss}>
          Not now
        </button>
      </div>
    </div>
  );
}
