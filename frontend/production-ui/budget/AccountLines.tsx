// An open account's lines, grouped by detail account, each line a row of its own; a long account
// draws the rows near the view.
import { memo, useMemo } from "react";
import { budgetUnits, type Budget, type BudgetLine, type BudgetUnit } from "../../production/budget";
import { lineTotal, sortLinesByDetail } from "../../production/budgetMath";
import { subAccountName, subAccounts, type SubAccount } from "../../production/chartOfAccounts";
import { formatMoney } from "../../production/money";
import { LongRows } from "../shared/LongRows";
import { useSteady } from "../shared/useSteady";
import { AmountCell, NumberCell } from "./BudgetCells";
import { without, type BudgetUpdate } from "./budgetRecord";

/** The budget with one line changed by `change`. */
const withLine = (b: Budget, id: string, change: (l: BudgetLine) => BudgetLine): Budget => ({
  ...b,
  lines: b.lines.map((l) => (l.id === id ? change(l) : l)),
});

const noDetails: readonly SubAccount[] = [];

/** A row of the lines' table: a detail account's heading with its total, or a line. */
type Entry = { key: string; detail: string | undefined; total: number; line?: undefined } | { key: string; line: BudgetLine };

/** The account's lines in detail order, each run of one detail account headed by its total. */
function entries(lines: readonly BudgetLine[]): Entry[] {
  const out: Entry[] = [];
  lines.forEach((l, i) => {
    if (i === 0 ? l.detail !== undefined : lines[i - 1].detail !== l.detail) {
      const run = lines.slice(i);
      const end = run.findIndex((x) => x.detail !== l.detail);
      const total = (end < 0 ? run : run.slice(0, end)).reduce((sum, x) => sum + lineTotal(x), 0);
      out.push({ key: "d:" + l.id, detail: l.detail, total });
    }
    out.push({ key: l.id, line: l });
  });
  return out;
}

const entryKey = (e: Entry) => e.key;
const entryWords = (e: Entry) => (e.line ? [e.line.detail, e.line.description].filter(Boolean).join(", ") : detailLabel(e.detail));
const detailLabel = (detail: string | undefined) => (detail ? `${detail} ${subAccountName(detail) ?? ""}` : "");

export function AccountLines({ account, budget, onBudget, onAdd }: { account: string; budget: Budget; onBudget: (update: BudgetUpdate) => void; onAdd: () => void }) {
  const rows = useMemo(() => entries(sortLinesByDetail(budget.lines.filter((l) => l.account === account))), [budget.lines, account]);
  const details = subAccounts[account] ?? noDetails;
  // The rows keep one handler, so a keystroke draws its own row only.
  const update = useSteady(onBudget);
  return (
    <div className="account-lines">
      <table className="long-table" aria-rowcount={rows.length + 1}>
        <thead>
          <tr aria-rowindex={1}>
            <th>Detail</th>
            <th>Description</th>
            <th>Qty</th>
            <th>Units</th>
            <th>×</th>
            <th>Rate</th>
            <th>Fringe %</th>
            <th>Total</th>
            <th>Actual</th>
            <th />
          </tr>
        </thead>
        <LongRows
          items={rows}
          rowKey={entryKey}
          words={entryWords}
          row={(e, _, r) =>
            e.line ? (
              <LineRow key={e.key} line={e.line} rowIndex={r} details={details} currency={budget.currency} onBudget={update} />
            ) : (
              <DetailRow key={e.key} detail={e.detail} total={formatMoney(e.total, budget.currency)} rowIndex={r} />
            )
          }
        />
      </table>
      <button type="button" onClick={onAdd}>
        Add a line here
      </button>
    </div>
  );
}

/** The heading of a detail account's lines, with their total. */
const DetailRow = memo(function DetailRow({ detail, total, rowIndex }: { detail: string | undefined; total: string; rowIndex: number }) {
  return (
    <tr className="detail-row" aria-rowindex={rowIndex}>
      <td colSpan={7}>{detailLabel(detail)}</td>
      <td>{total}</td>
      <td colSpan={2} />
    </tr>
  );
});

/** One budget line's row; it re-renders only when that line changes. */
const LineRow = memo(function LineRow({
  line: l,
  rowIndex,
  details,
  currency,
  onBudget,
}: {
  line: BudgetLine;
  rowIndex: number;
  details: readonly SubAccount[];
  currency: Budget["currency"];
  onBudget: (update: BudgetUpdate) => void;
}) {
  const set = (id: string, change: (l: BudgetLine) => BudgetLine) => onBudget((b) => withLine(b, id, change));
  const money = (cents: number) => formatMoney(cents, currency);
  return (
    <tr aria-rowindex={rowIndex}>
      <td>
        <select
          aria-label="Detail account"
          value={l.detail ?? ""}
          onChange={(e) => set(l.id, (x) => (e.target.value ? { ...x, detail: e.target.value } : without(x, "detail")))}
        >
          <option value="">—</option>
          {l.detail && !details.some((d) => d.code === l.detail) && <option value={l.detail}>{l.detail}</option>}
          {details.map((d) => (
            <option key={d.code} value={d.code}>
              {d.code} {d.name}
            </option>
          ))}
        </select>
      </td>
      <td>
        <input aria-label="What it's for" placeholder="What it's for" maxLength={200} value={l.description} onChange={(e) => set(l.id, (x) => ({ ...x, description: e.target.value.slice(0, 200) }))} />
      </td>
      <td>
        <NumberCell label="Qty" value={l.quantity} onChange={(n) => set(l.id, (x) => ({ ...x, quantity: n ?? 0 }))} />
      </td>
      <td>
        <select aria-label="Units" value={l.units} onChange={(e) => set(l.id, (x) => ({ ...x, units: e.target.value as BudgetUnit }))}>
          {budgetUnits.map((u) => (
            <option key={u}>{u}</option>
          ))}
        </select>
      </td>
      <td>
        <NumberCell label="×" max={100_000} value={l.multiplier} onChange={(n) => set(l.id, (x) => (n === undefined ? without(x, "multiplier") : { ...x, multiplier: n }))} />
      </td>
      <td>
        <AmountCell currency={currency} value={l.rate} onChange={(c) => set(l.id, (x) => ({ ...x, rate: c }))} />
      </td>
      <td>
        <NumberCell label="Fringe %" max={100} value={l.fringePct} onChange={(n) => set(l.id, (x) => (n === undefined ? without(x, "fringePct") : { ...x, fringePct: n }))} />
      </td>
      <td className="total">{money(lineTotal(l))}</td>
      <td>
        <AmountCell currency={currency} value={l.actual ?? 0} onChange={(c) => set(l.id, (x) => (c ? { ...x, actual: c } : without(x, "actual")))} />
      </td>
      <td>
        <button type="button" aria-label="Remove line" title="Remove line" onClick={() => onBudget((b) => ({ ...b, lines: b.lines.filter((x) => x.id !== l.id) }))}>
          ×
        </button>
      </td>
    </tr>
  );
});
