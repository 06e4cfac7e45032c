// The Today pop-over: the daily goal and its ring, the month's writing log and a prompt card.
import { useState } from "react";
import { DialogFrame } from "./DialogFrame";
import { WritingLogCalendar } from "./WritingLogCalendar";
import { drawPrompt, goalProgress, goalText, type Goal, type WritingDay, type WritingLog } from "./writingLog";

export interface GoalPrefs {
  goal: Goal;
}

export interface TodayPopoverProps {
  prefs: GoalPrefs;
  setPrefs: (change: Partial<GoalPrefs>) => void;
  today: WritingDay;
  daysThisMonth: number;
  days: WritingLog;
  names: readonly string[];
  onClose: () => void;
}

export function ProgressRing({ progress, size }: { progress: number; size: number }) {
  const r = size / 2 - 4;
  const c = 2 * Math.PI * r;
  return (
    <svg className="progress-ring" width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true">
      <circle cx={size / 2} cy={size / 2} r={r} fill="none" stroke="#e4dfd3" strokeWidth={5} />
      <circle
        cx={size / 2}
        cy={size / 2}
        r={r}
        fill="none"
        stroke="#6f8f5a"
        strokeWidth={5}
        strokeDasharray={`${c * progress} ${c}`}
        transform={`rotate(-90 ${size / 2} ${size / 2})`}
      />
    </svg>
  );
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function TodayPopover({ prefs, setPrefs, today, daysThisMonth, days, names, onClose }: TodayPopoverProps) {
  const [prompt, setPrompt] = useState<string | null>(null);
  const { goal } = prefs;
  const progress = goalProgress(goal, today);
  const setAmount = (text: string) => {
    const n = Math.round(Number(text));
    if (text.trim() === "" || n === 0) setPrefs({ goal: null });
    else if (Number.isFinite(n) && n > 0) setPrefs({ goal: { unit: goal?.unit ?? "words", amount: n } });
  };
  return (
    <DialogFrame title="Today" onClose={onClose}>
      <div className="today">
        <div className="today-goal">
          <ProgressRing progress={progress} size={56} />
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
        <div className="today-cards">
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
    </DialogFrame>
  );
}
