// The shoot days at a glance: one tile per day with a bar of its pages.
import { memo } from "react";
import { pages } from "../shared/productionRecord";

export const longDay = 40;

/** Each day's bar height in per cent of the longest day (at least 48 eighths) and whether it is long. */
export function dayBars(eighths: readonly number[]): { height: number; long: boolean }[] {
  const scale = Math.max(48, ...eighths);
  return eighths.map((e) => ({ height: Math.max(8, Math.round((e / scale) * 100)), long: e > longDay }));
}

export const DayTiles = memo(function DayTiles({
  days,
  pickedDay,
  onTile,
}: {
  days: { id: string; label: string; date?: string; eighths: number; first: number }[];
  pickedDay: string | null;
  onTile: (firstStrip: number) => void;
}) {
  const bars = dayBars(days.map((d) => d.eighths));
  return (
    <ol className="day-tiles" aria-label="Days at a glance">
      {days.map((d, i) => (
        <li key={d.id}>
          <button
            type="button"
            className={"day-tile" + (d.id === pickedDay ? " picked" : "") + (bars[i].long ? " long" : "")}
            title={`${d.label}${d.date ? `, ${d.date}` : ""}: ${pages(d.eighths)} pages`}
            onClick={() => onTile(d.first)}
          >
            <span className="day-tile-label">{d.label}</span>
            <span className="day-tile-bar">
              <span style={{ height: `${bars[i].height}%` }} />
            </span>
            <span className="day-tile-pages">{pages(d.eighths)}</span>
          </button>
        </li>
      ))}
    </ol>
  );
});
