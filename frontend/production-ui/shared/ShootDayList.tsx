// The shoot days beside a day's sheet (call sheets, on set): one button per day, the current one marked.
import type { ReactNode } from "react";

interface Day {
  day: { id: string; label: string; date?: string };
}

export interface ShootDayListProps<D extends Day> {
  days: readonly D[];
  current: D | undefined;
  onPick: (dayId: string) => void;
  /** The line under a day's label; none when empty. */
  note: (day: D) => string;
}

export function ShootDayList<D extends Day>({ days, current, onPick, note }: ShootDayListProps<D>) {
  return (
    <nav className="day-list" aria-label="Shoot days">
      <h3>Shoot days</h3>
      <ul>
        {days.map((d) => {
          const more = note(d);
          return (
            <li key={d.day.id}>
              <button type="button" aria-current={d === current ? "true" : undefined} onClick={() => onPick(d.day.id)}>
                <span>{d.day.label}</span>
                {more && <span className="day-list-date">{more}</span>}
              </button>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}

/** A day's heading: "Day 3, 2026-04-02". */
export function ShootDayTitle({ day }: Day): ReactNode {
  return (
    <h2>
      {day.label}
      {day.date ? `, ${day.date}` : ""}
    </h2>
  );
}
