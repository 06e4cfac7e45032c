// The cast's day out of days: who works, holds or drops on each shoot day.
import { memo, useMemo } from "react";
import { dayOutOfDaysRows } from "../../production/dayOutOfDays";
import type { Production, Schedule } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";

export const DayOutOfDaysTable = memo(function DayOutOfDaysTable({
  schedule,
  scenes,
  production,
}: {
  schedule: Schedule;
  scenes: readonly SceneSummary[];
  production: Production;
}) {
  const chart = useMemo(() => dayOutOfDaysRows(schedule, scenes, production), [schedule, scenes, production]);
  return (
    <section className="day-out-of-days" aria-label="Day out of days">
      <h3>Day out of days</h3>
      <div className="table-scroll">
        <table>
          <thead>
            <tr>
              <th scope="col">Cast</th>
              {schedule.days.map((d) => (
                <th scope="col" key={d.id}>
                  {d.label}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {chart.map(([name, codes]) => (
              <tr key={name}>
                <th scope="row">{name}</th>
                {schedule.days.map((d, i) => (
                  <td key={d.id}>{codes[i] ?? ""}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <p className="hint">
        SW start · W work · H hold · WF finish · WD work then drop · PW picked up. Set a cast member's drop rule in
        Breakdown › Elements.
      </p>
    </section>
  );
});
