// The weekly cost report: each account's budget against what was paid and promised.
import { useMemo, useState } from "react";
import { costReportCsv, weeklyCostReport } from "../../production/budgetMath";
import { localDateText } from "../../production/clock";
import { formatMoney } from "../../production/money";
import { offerDownload } from "../shared/files";
import type { BudgetTabProps } from "./budgetRecord";

export function CostReport(props: BudgetTabProps) {
  const { budget } = props;
  const [date, setDate] = useState(localDateText);
  const report = useMemo(() => weeklyCostReport(budget, date), [budget, date]);
  const money = (cents: number) => formatMoney(cents, budget.currency);
  const row = (r: typeof report.total, label: string, key: string) => (
    <tr key={key} className={key === "total" ? "total-row" : undefined}>
      <th scope="row">{label}</th>
      <td>{money(r.budget)}</td>
      <td>{money(r.previous)}</td>
      <td>{money(r.thisWeek)}</td>
      <td>{money(r.actual)}</td>
      <td>{money(r.committed)}</td>
      <td>{money(r.remaining)}</td>
      <td className={r.variance < 0 ? "over" : undefined}>{r.variance < 0 ? `${money(-r.variance)} over` : money(r.variance)}</td>
    </tr>
  );
  return (
    <section className="budget-report">
      <div className="bar">
        <h2>Cost report</h2>
        <label>
          Week of <input type="date" value={date} onChange={(e) => e.target.value && setDate(e.target.value)} />
        </label>
        <button
          type="button"
          onClick={() => offerDownload("costReport", costReportCsv(report, budget.currency), props.projectTitle, report.week)}
        >
          CSV
        </button>
      </div>
      <p className="hint">Each account's budget against what's been paid before and during the week, what's committed, and what's left.</p>
      <table className="budget-table">
        <thead>
          <tr>
            <th>Account</th>
            <th>Budget</th>
            <th>Before</th>
            <th>This week</th>
            <th>To date</th>
            <th>Committed</th>
            <th>Left</th>
            <th>Variance</th>
          </tr>
        </thead>
        <tbody>
          {report.rows.map((r) => row(r, `${r.code} ${r.name}`, r.code))}
          {row(report.total, "Total", "total")}
        </tbody>
      </table>
    </section>
  );
}
