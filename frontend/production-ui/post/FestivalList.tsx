// Festivals and distribution: submissions with deadlines, fees and results, in deadline order.
import { memo, useMemo } from "react";
import { newId } from "../../model";
import "../../styles/office.css";
import { festivalStatusLabels } from "../../production/enumerations";
import { formatMoney } from "../../production/money";
import { festivalsCsv, festivalSummary } from "../../production/office";
import { festivalsByDeadline } from "../../production/officeEdits";
import type { Festival, Production } from "../../production/production";
import { localDateText } from "../../production/clock";
import { offerDownload } from "../shared/files";
import { LabelSelect } from "../shared/LabelSelect";
import { LongRows } from "../shared/LongRows";
import { MoneyCell } from "../shared/MoneyCell";
import { editListItem, withListChange, type ProductionUpdate } from "../shared/productionRecord";
import { useSteady } from "../shared/useSteady";

export interface FestivalListProps {
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  projectTitle: string;
}

const kept: (keyof Festival)[] = ["festival"];

/** "March 14": a stored date's long month and day in the user's language, read at local noon. */
const longDate = (iso: string) => {
  const [y, m, d] = iso.split("-").map(Number);
  return new Date(y, m - 1, d, 12).toLocaleDateString(undefined, { month: "long", day: "numeric" });
};

export function FestivalList({ production, onProduction, projectTitle }: FestivalListProps) {
  const festivals = production.festivals ?? [];
  const sorted = useMemo(() => festivalsByDeadline(festivals), [festivals]);
  const summary = festivalSummary(festivals, localDateText());
  const next = summary.upcoming[0];
  const setFestivals = (change: (l: Festival[]) => Festival[]) => onProduction((p) => withListChange(p, "festivals", change));
  // The rows keep one edit handler, so a keystroke draws its own row only.
  const edit = useSteady((id: string, change: Partial<Festival> | null) => setFestivals((l) => editListItem(l, id, change, kept)));
  return (
    <section className="festivals">
      <div className="board-bar">
        <h2>Festivals and distribution</h2>
        <span className="board-count">
          {summary.waiting.length} waiting · {summary.accepted.length} in · {formatMoney(summary.fees, "USD")} in fees
        </span>
        <span className="board-bar-gap" />
        {festivals.length > 0 && (
          <button type="button" onClick={() => offerDownload("festivals", festivalsCsv(festivals), projectTitle)}>
            CSV
          </button>
        )}
        <button type="button" onClick={() => setFestivals((l) => [...l, { id: newId("fs"), festival: "", status: "planned" }])}>
          Add
        </button>
      </div>
      <p className="hint">Submissions, deadlines, fees and results, and what each festival or buyer wants if you're in.</p>
      {next?.deadline && (
        <p className="next-deadline">
          Next deadline: <strong>{next.festival.trim() || "Untitled"}</strong> on {longDate(next.deadline)}
        </p>
      )}
      {!festivals.length ? (
        <p className="hint">Nothing yet.</p>
      ) : (
        <table className="shots festival-table long-table" aria-rowcount={sorted.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>Festival or buyer</th>
              <th>Deadline</th>
              <th>Fee</th>
              <th>Via</th>
              <th>Status</th>
              <th>Hear by</th>
              <th>If accepted</th>
              <th />
            </tr>
          </thead>
          <LongRows items={sorted} rowKey={festivalKey} words={festivalWords} row={(f, _, r) => <FestivalRow key={f.id} item={f} rowIndex={r} edit={edit} />} />
        </table>
      )}
    </section>
  );
}

const festivalKey = (f: Festival) => f.id;
const festivalWords = (f: Festival) => [f.festival, f.deadline, f.via, festivalStatusLabels[f.status], f.deliverables].filter(Boolean).join(", ");

/** One submission's row; it re-renders only when that submission changes. */
const FestivalRow = memo(function FestivalRow({ item: f, rowIndex, edit }: { item: Festival; rowIndex: number; edit: (id: string, change: Partial<Festival> | null) => void }) {
  const text = (key: "festival" | "via" | "deliverables", value: string) => edit(f.id, { [key]: value.slice(0, 200) });
  return (
    <tr aria-rowindex={rowIndex}>
      <td>
        <input aria-label="Festival or buyer" placeholder="Name" maxLength={200} value={f.festival} onChange={(e) => text("festival", e.target.value)} />
      </td>
      <td>
        <input type="date" aria-label="Deadline" value={f.deadline ?? ""} onChange={(e) => edit(f.id, { deadline: e.target.value || undefined })} />
      </td>
      <td>
        <MoneyCell label="Fee" value={f.fee} onChange={(cents) => edit(f.id, { fee: cents })} />
      </td>
      <td>
        <input aria-label="Via" placeholder="FilmFreeway" maxLength={200} value={f.via ?? ""} onChange={(e) => text("via", e.target.value)} />
      </td>
      <td>
        <LabelSelect label="Status" labels={festivalStatusLabels} value={f.status} onChange={(status) => edit(f.id, { status })} />
      </td>
      <td>
        <input type="date" aria-label="Notification date" value={f.notifyBy ?? ""} onChange={(e) => edit(f.id, { notifyBy: e.target.value || undefined })} />
      </td>
      <td>
        <input aria-label="If accepted" placeholder="DCP, poster, press kit" maxLength={200} value={f.deliverables ?? ""} onChange={(e) => text("deliverables", e.target.value)} />
      </td>
      <td>
        <button type="button" onClick={() => edit(f.id, null)}>
          Remove
        </button>
      </td>
    </tr>
  );
});
