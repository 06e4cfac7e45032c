// The Today pop-over: the daily goal and its ring, the month's writing log and a prompt card.
import { useState } from "react";
import { Popover } from "../ui/Popover";
import { ProgressRing } from "./ProgressRing";
import { WritingLogCalendar } from "./WritingLogCalendar";
import { drawPrompt, goalProgress, goalText, type Goal, type WritingDay, type WritingLog } from "./writingLog";
import { playAmbientSound, setAmbientVolume } from "./sound";
import { SprintLeft } from "./SprintLeft";
import { sprintClockText, type SoundId, type Sprint } from "./writingSession";

export interface GoalPrefs {
  goal: Goal;
  sound: SoundId;
  volume: number;
}

/** The Today panel's sound choices, in the cycling order of the sound ids. */
export const todaySounds: readonly { id: SoundId; label: string }[] = [
  { id: "off", label: "Silence" },
  { id: "rain", label: "Rain" },
  { id: "brown", label: "Brown noise" },
  { id: "ocean", label: "Ocean" },
  { id: "fire", label: "Fireplace" },
];

export interface TodayPopoverProps {
  prefs: GoalPrefs;
  setPrefs: (change: Partial<GoalPrefs>) => void;
  today: WritingDay;
  daysThisMonth: number;
  days: WritingLog;
  names: readonly string[];
  words: number;
  sprint: Sprint | null;
  sprintMinutes: number;
  /** A sprint of that many minutes to start, or null to cancel the running one. */
  onSprint: (minutes: number | null) => void;
  onBreathe: () => void;
  onClose: () => void;
}

const clockText = sprintClockText;

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function TodayPopover(props: TodayPopoverProps) {
  const { prefs, setPrefs, today, daysThisMonth, days, names, words, sprint, sprintMinutes, onSprint, onBreathe, onClose } = props;
  const [prompt, setPrompt] = useState<string | null>(null);
  const { goal } = prefs;
  const progress = goalProgress(goal, today);
  const setAmount = (text: string) => {
    const n = Math.round(Number(text));
    if (text.trim() === "" || n === 0) setPrefs({ goal: null });
    else if (Number.isFinite(n) && n > 0) setPrefs({ goal: { unit: goal?.unit ?? "words", amount: n } });
  };
  return (
    <Popover title="Today" onClose={onClose}>
      <div className="today">
        <div className="today-goal">
          <ProgressRing value={progress} size={56} />
          <div>
            <p className="today-goal-text">{progress === 1 ? "Goal met. Anything more is a bonus." : goalText(goal, today)}</p>
            <p className="today-sub">
              {plural(today.minutes, "minute")} writing today · you wrote on {plural(daysThisMonth, "day")} this month
            </p>
          </div>
        </div>
        <label className="today-daily">
          Daily goal
          <input type="number" min={1} placeholder="none" value={goal?.amount ?? ""} onChange={(e) => setAmount(e.target.value)} />
          <select
            aria-label="Goal unit"
            value={goal?.unit ?? "words"}
            onChange={(e) => setPrefs({ goal: { unit: e.target.value as "words" | "pages" | "minutes", amount: goal?.amount ?? 500 } })}
          >
            <option value="words">words</option>
            <option value="pages">pages</option>
            <option value="minutes">minutes</option>
          </select>
        </label>
        <WritingLogCalendar days={days} />
        <section className="today-sprint" aria-label="Writing sprint">
          <h3>Writing sprint</h3>
          {sprint ? (
            <div className="today-sprint-running">
              <span className="today-sprint-clock">
                <SprintLeft sprint={sprint} text={clockText} />
              </span>
              <span>{Math.max(0, words - sprint.startWords)} words so far</span>
              <button type="button" onClick={() => onSprint(null)}>
                End early
              </button>
            </div>
          ) : (
            <>
              <div className="today-sprint-choices">
                {[15, 25, 45].map((m) => (
                  <button key={m} type="button" aria-pressed={m === sprintMinutes} onClick={() => onSprint(m)}>
                    {m} min
                  </button>
                ))}
              </div>
              <p className="today-sub">Just write until the bell. No score, nothing to lose.</p>
            </>
          )}
        </section>
        <section className="today-sound" aria-label="Sound">
          <h3>Sound</h3>
          <div className="today-sound-choices" role="radiogroup" aria-label="Sound">
            {todaySounds.map((c) => (
              <button
                key={c.id}
                type="button"
                role="radio"
                aria-checked={prefs.sound === c.id}
                onClick={() => {
                  setPrefs({ sound: c.id });
                  playAmbientSound(c.id, prefs.volume);
                }}
              >
                {c.label}
              </button>
            ))}
          </div>
          <label className="slider-row">
            Volume
            <input
              type="range"
              min={0}
              max={1}
              step={0.05}
              value={prefs.volume}
              onChange={(e) => {
                const volume = Number(e.target.value);
                setPrefs({ volume });
                setAmbientVolume(volume);
              }}
            />
          </label>
        </section>
        <div className="today-cards">
          <button type="button" className="today-card" onClick={onBreathe}>
            <strong>Breathe</strong>
            <span>One calm minute</span>
          </button>
          <button type="button" className="today-card" onClick={() => setPrompt(drawPrompt(names, prompt))}>
            <strong>Stuck?</strong>
            <span>Draw a card</span>
          </button>
        </div>
        {prompt !== null && (
          <button type="button" className="today-prompt" title="Click for another" onClick={() => setPrompt(drawPrompt(names, prompt))}>
            {prompt}
          </button>
        )}
      </div>
    </Popover>
  );
}
