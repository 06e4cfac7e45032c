// The bar that replaces the top bar in focus mode: the scene, the sprint, the sound, today's words.
import { SprintLeft } from "./SprintLeft";
import { soundLabels, type SoundId, type Sprint } from "./writingSession";

export interface FocusBarProps {
  scene: string;
  sprint: Sprint | null;
  sound: SoundId;
  wordsToday: number;
  onStartSprint: () => void;
  onSound: () => void;
  onLeave: () => void;
}

const minutesLeft = (ms: number) => `${Math.ceil(ms / 60_000)} min left in this sprint`;

export function FocusBar({ scene, sprint, sound, wordsToday, onStartSprint, onSound, onLeave }: FocusBarProps) {
  return (
    <header className="focus-bar" data-window-drag="">
      <span className="focus-scene">{scene}</span>
      {sprint ? (
        <span className="focus-sprint">
          <SprintLeft sprint={sprint} text={minutesLeft} />
        </span>
      ) : (
        <button type="button" onClick={onStartSprint}>
          Start a sprint
        </button>
      )}
      <button type="button" title="Change the sound" onClick={onSound}>
        {soundLabels[sound]}
      </button>
      <span className="focus-words">{wordsToday.toLocaleString()} words today</span>
      <button type="button" onClick={onLeave}>
        Esc to come back
      </button>
    </header>
  );
}
