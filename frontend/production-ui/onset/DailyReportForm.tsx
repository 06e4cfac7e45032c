// The daily production report of one shoot day: call times, the day's totals, the scenes shot and notes.
import { useMemo } from "react";
import { formatEighths } from "../../model";
import { localClockText } from "../../production/clock";
import { reportTimeFields } from "../../production/enumerations";
import { dayReport, daySummary, putDayReport, setSceneProgress } from "../../production/onSet";
import type { DailyReport, Production, Schedule } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import type { ScheduledDay } from "../../production/stripboard";
import type { ProductionUpdate } from "../shared/productionRecord";
import { setSceneLabel } from "./TakeLogger";

const noteLimit = 2000;

/** A stored clock time as a time field shows it ("7:05" as "07:05"); anything else shows empty. */
export function timeFieldValue(time: string | undefined): string {
  const m = /^(\d{1,2}):(\d{2})$/.exec(time ?? "");
  return m && Number(m[1]) < 24 && Number(m[2]) < 60 ? `${m[1].padStart(2, "0")}:${m[2]}` : "";
}

type NoteKey = "weather" | "delays" | "safety" | "equipment" | "notes";
const noteFields: { key: NoteKey; label: string; placeholder?: string }[] = [
  { key: "weather", label: "Weather" },
  { key: "delays", label: "Delays and why" },
  { key: "safety", label: "Accidents and injuries", placeholder: "None" },
  { key: "equipment", label: "Equipment" },
  { key: "notes", label: "Notes" },
];

/** The report with the field set, or removed when emptied. */
function withField(report: DailyReport, key: string, value: string): DailyReport {
  const next = { ...report } as Record<string, unknown>;
  if (value === "") delete next[key];
  else next[key] = value;
  return next as DailyReport;
}

/** "On schedule", "<e> ahead" or "<e> to catch up". */
export function againstTheBoard(aheadEighths: number): string {
  if (aheadEighths === 0) return "On schedule";
  return aheadEighths > 0 ? `${formatEighths(aheadEighths)} ahead` : `${formatEighths(-aheadEighths)} to catch up`;
}

export interface DailyReportFormProps {
  day: ScheduledDay;
  scenes: readonly SceneSummary[];
  schedule: Schedule;
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  now: () => Date;
}

export function DailyReportForm({ day, scenes, schedule, production, onProduction, now }: DailyReportFormProps) {
  const dayId = day.day.id;
  const report = dayReport(production, dayId);
  const summary = useMemo(() => daySummary(production, scenes, schedule, dayId), [production, scenes, schedule, dayId]);
  const put = (change: (r: DailyReport) => DailyReport) => onProduction((p) => putDayReport(p, change(dayReport(p, dayId))));
  const byId = new Map(scenes.map((s, i) => [s.id, { s, i }] as const));
  const scheduled = new Set(day.sceneIds);
  const picked = [...report.completed, ...report.partial].filter((id, k, all) => !scheduled.has(id) && all.indexOf(id) === k);
  const listed = [...day.sceneIds, ...picked];
  const addable = scenes.map((s, i) => ({ s, i })).filter(({ s }) => !s.omitted && !listed.includes(s.id));
  const progress = (id: string) => (report.completed.includes(id) ? "done" : report.partial.includes(id) ? "partial" : "none");
  const label = (id: string) => {
    const at = byId.get(id);
    return at ? setSceneLabel(at.s, at.i) : "A scene no longer in the script";
  };
  const ahead = summary.toDate.aheadEighths;

  return (
    <div className="daily-report">
      <fieldset className="report-times">
        <legend>Call times</legend>
        {reportTimeFields.map((f) => (
          <div key={f.key} className="report-time">
            <label>
              {f.label}
              <input
                type="time"
                value={timeFieldValue(report[f.key])}
                onChange={(e) => put((r) => withField(r, f.key, e.target.value))}
              />
            </label>
            <button type="button" title="Now" aria-label={`${f.label}: now`} onClick={() => put((r) => withField(r, f.key, localClockText(now())))}>
              Now
            </button>
          </div>
        ))}
      </fieldset>
      <section className="report-totals" aria-label="Totals">
        <h3>Totals</h3>
        <dl>
          <div>
            <dt>Pages today</dt>
            <dd>
              {formatEighths(summary.eighthsShot)} of {formatEighths(summary.scheduledEighths)}
            </dd>
          </div>
          <div>
            <dt>Setups · takes</dt>
            <dd>
              {summary.setups} · {summary.takes} · {summary.circled} circled
            </dd>
          </div>
          <div>
            <dt>Hours</dt>
            <dd>{summary.hours === undefined ? "-" : summary.hours.toFixed(1)}</dd>
          </div>
          <div>
            <dt>To date</dt>
            <dd>
              {formatEighths(summary.toDate.eighthsDone)} of {formatEighths(summary.toDate.totalEighths)} pages
            </dd>
          </div>
          <div>
            <dt>Against the board</dt>
            <dd className={ahead >= 0 ? "good" : undefined}>{againstTheBoard(ahead)}</dd>
          </div>
        </dl>
      </section>
      <section className="report-scenes" aria-label="Scenes">
        <h3>Scenes</h3>
        <ul>
          {listed.map((id) => (
            <li key={id}>
              <span>
                {label(id)}
                {!scheduled.has(id) && " · picked up"}
              </span>
              <select aria-label={`Progress on ${label(id)}`} value={progress(id)} onChange={(e) => put((r) => setSceneProgress(r, id, e.target.value))}>
                <option value="none">Not shot</option>
                <option value="partial">Part</option>
                <option value="done">Done</option>
              </select>
            </li>
          ))}
        </ul>
        {addable.length > 0 && (
          <select
            aria-label="Add a scene shot today that wasn't on the board"
            value=""
            onChange={(e) => e.target.value && put((r) => setSceneProgress(r, e.target.value, "partial"))}
          >
            <option value="">Add a scene that wasn't on today's board…</option>
            {addable.map(({ s, i }) => (
              <option key={s.id} value={s.id}>
                {setSceneLabel(s, i)}
              </option>
            ))}
          </select>
        )}
      </section>
      <section className="report-notes">
        {noteFields.map((f) => (
          <label key={f.key}>
            {f.label}
            <textarea
              rows={2}
              maxLength={noteLimit}
              placeholder={f.placeholder}
              value={report[f.key] ?? ""}
              onChange={(e) => put((r) => withField(r, f.key, e.target.value.slice(0, noteLimit)))}
            />
          </label>
        ))}
      </section>
    </div>
  );
}
