// A month of the writing log: one cell per day, a dot for days with writing, the month's totals.
import { useState } from "react";
import { daysOfMonth, localDateKey, monthCells, monthNames, type WritingLog } from "./writingLog";

const pad = (n: number) => String(n).padStart(2, "0");
const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function WritingLogCalendar({ days, now = Date.now() }: { days: WritingLog; now?: number }) {
  const today = new Date(now);
  const [shown, setShown] = useState({ year: today.getFullYear(), month: today.getMonth() });
  const current = shown.year === today.getFullYear() && shown.month === today.getMonth();
  const step = (delta: number) =>
    setShown(({ year, month }) => {
      const m = month + delta;
      return { year: year + Math.floor(m / 12), month: ((m % 12) + 12) % 12 };
    });
  const written = daysOfMonth(days, shown.year, shown.month);
  const most = Math.max(1, ...written.map(([, d]) => d.words));
  const name = monthNames[shown.month];
  const todayKey = localDateKey(now);
  const words = written.reduce((n, [, d]) => n + d.words, 0);
  const minutes = written.reduce((n, [, d]) => n + d.minutes, 0);
  return (
    <section className="writing-log" aria-label="Writing log">
      <header className="writing-log-head">
        <h3>Writing log</h3>
        <button type="button" aria-label="Previous month" onClick={() => step(-1)}>
          ‹
        </button>
        <span>
          {name} {shown.year}
        </span>
        <button type="button" aria-label="Next month" disabled={current} onClick={() => step(1)}>
          ›
        </button>
      </header>
      <div className="writing-log-grid">
        {["M", "T", "W", "T", "F", "S", "S"].map((d, i) => (
          <span key={i} className="writing-log-weekday" aria-hidden="true">
            {d}
          </span>
        ))}
        {monthCells(shown.year, shown.month).map((day, i) => {
          if (day === null) return <span key={i} className="writing-log-day empty" />;
          const key = `${shown.year}-${pad(shown.month + 1)}-${pad(day)}`;
          const d = days[key];
          const wrote = d !== undefined && (d.words > 0 || d.minutes > 0);
          const title = wrote ? `${name} ${day}: ${d.words} words, ${d.minutes} min` : `${name} ${day}: no writing`;
          return (
            <span key={i} className={key === todayKey ? "writing-log-day today" : "writing-log-day"} title={title} role="img" aria-label={title}>
              {day}
              {wrote && <span className="writing-log-dot" style={{ opacity: 0.35 + 0.65 * Math.min(1, d.words / most) }} />}
            </span>
          );
        })}
      </div>
      <p className="writing-log-total">
        {written.length > 0
          ? `${words.toLocaleString()} words over ${plural(written.length, "day")}, ${minutes} minutes in all.`
          : current
            ? "Nothing yet this month. Whenever you're ready."
            : "No writing logged this month."}
      </p>
    </section>
  );
}
