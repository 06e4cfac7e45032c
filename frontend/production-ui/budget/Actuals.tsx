// Purchase orders and receipts: the money spent and promised, with pictures of the receipts.
import { memo, useMemo, useState } from "react";
import { expenseKindLabels, type BudgetLine, type Expense, type ExpenseKind } from "../../production/budget";
import { chartOfAccounts } from "../../production/chartOfAccounts";
import { localDateText } from "../../production/clock";
import { keptSort } from "../../production/keptResult";
import { newId } from "../../model";
import { formatMoney } from "../../production/money";
import { LabelSelect } from "../shared/LabelSelect";
import { LongRows } from "../shared/LongRows";
import { MoneyCell } from "../shared/MoneyCell";
import { openPicture } from "../shared/openPicture";
import { downscalePicture } from "../shared/pictures";
import { useSteady } from "../shared/useSteady";
import { without, type BudgetTabProps } from "./budgetRecord";

const largestReceipt = 400_000;

// Sorted again only when a date changes, so a key typed in a row keeps the order as it was.
const newestFirst = keptSort((a: Expense, b: Expense) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0), (e) => e.date);

export function Actuals(props: BudgetTabProps) {
  const { budget, onBudget } = props;
  const [notice, setNotice] = useState<string | null>(null);
  const expenses = budget.expenses ?? [];
  const money = (cents: number) => formatMoney(cents, budget.currency);
  const paid = expenses.reduce((s, e) => s + (e.paid ? e.amount : 0), 0);
  const unpaid = expenses.reduce((s, e) => s + (e.paid ? 0 : e.amount), 0);
  const setExpenses = (change: (l: Expense[]) => Expense[]) =>
    onBudget((b) => {
      const next = change(b.expenses ?? []);
      return next.length ? { ...b, expenses: next } : without(b, "expenses");
    });
  // The rows keep the same handlers, so a keystroke draws its own row only.
  const set = useSteady((id: string, change: (e: Expense) => Expense) => setExpenses((l) => l.map((x) => (x.id === id ? change(x) : x))));
  const remove = useSteady((id: string) => setExpenses((l) => l.filter((x) => x.id !== id)));
  const sorted = useMemo(() => newestFirst(expenses), [expenses]);
  const addReceipt = useSteady(async (id: string, file: File | undefined) => {
    if (!file) return;
    try {
      const image = await downscalePicture(file, largestReceipt);
      set(id, (x) => ({ ...x, image }));
    } catch (e) {
      setNotice(`${file.name}: ${e instanceof Error ? e.message : "not a readable picture"}.`);
    }
  });
  return (
    <section className="budget-actuals">
      <div className="bar">
        <h2>Purchase orders and receipts</h2>
        <span>
          {money(paid)} paid · {money(unpaid)} committed
        </span>
        <button
          type="button"
          onClick={() =>
            setExpenses((l) => [
              { id: newId("ex"), kind: "receipt", date: localDateText(), account: "5200", vendor: "", description: "", amount: 0, paid: true },
              ...l,
            ])
          }
        >
          Add
        </button>
      </div>
      <p className="hint">Paid receipts and invoices count toward actuals. An open purchase order is money promised: the cost report takes it off what's left.</p>
      {notice && <p role="alert">{notice}</p>}
      {!expenses.length ? (
        <p className="hint">Nothing yet.</p>
      ) : (
        <table className="budget-table long-table expenses-table" aria-rowcount={sorted.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>Date</th>
              <th>Kind</th>
              <th>No.</th>
              <th>Vendor</th>
              <th>What</th>
              <th>Account</th>
              <th>Line</th>
              <th>Amount</th>
              <th>Paid</th>
              <th>Receipt</th>
              <th />
            </tr>
          </thead>
          <LongRows
            items={sorted}
            rowKey={expenseKey}
            words={expenseWords}
            row={(e, _, r) => <ExpenseRow key={e.id} item={e} rowIndex={r} lines={budget.lines} set={set} remove={remove} addReceipt={addReceipt} />}
          />
        </table>
      )}
    </section>
  );
}

const expenseKey = (e: Expense) => e.id;
const expenseWords = (e: Expense) => [e.date, expenseKindLabels[e.kind], e.number, e.vendor, e.description, e.account].filter(Boolean).join(", ");

interface ExpenseRowProps {
  item: Expense;
  rowIndex: number;
  /** The budget's lines, those of the row's account offered. */
  lines: readonly BudgetLine[];
  set: (id: string, change: (e: Expense) => Expense) => void;
  remove: (id: string) => void;
  addReceipt: (id: string, file: File | undefined) => Promise<void>;
}

/** One receipt's or purchase order's row; it re-renders only when that one or the budget's lines change. */
const ExpenseRow = memo(function ExpenseRow({ item: e, rowIndex, lines, set, remove, addReceipt }: ExpenseRowProps) {
  return (
    <tr aria-rowindex={rowIndex}>
      <td>
        <input type="date" aria-label="Date" value={e.date} onChange={(ev) => ev.target.value && set(e.id, (x) => ({ ...x, date: ev.target.value }))} />
      </td>
      <td>
        <LabelSelect<ExpenseKind>
          label="Kind"
          labels={expenseKindLabels}
          value={e.kind}
          onChange={(kind) => set(e.id, (x) => ({ ...x, kind, paid: kind === "po" ? false : x.paid }))}
        />
      </td>
      <td>
        <input aria-label="No." maxLength={40} value={e.number ?? ""} onChange={(ev) => set(e.id, (x) => (ev.target.value ? { ...x, number: ev.target.value.slice(0, 40) } : without(x, "number")))} />
      </td>
      <td>
        <input aria-label="Vendor" maxLength={200} value={e.vendor} onChange={(ev) => set(e.id, (x) => ({ ...x, vendor: ev.target.value.slice(0, 200) }))} />
      </td>
      <td>
        <input aria-label="What" maxLength={500} value={e.description} onChange={(ev) => set(e.id, (x) => ({ ...x, description: ev.target.value.slice(0, 500) }))} />
      </td>
      <td>
        <select aria-label="Account" value={e.account} onChange={(ev) => set(e.id, (x) => ({ ...without(x, "lineId"), account: ev.target.value }))}>
          {chartOfAccounts.map((a) => (
            <option key={a.code} value={a.code}>
              {a.code} {a.name}
            </option>
          ))}
        </select>
      </td>
      <td>
        <select aria-label="Line" value={e.lineId ?? ""} onChange={(ev) => set(e.id, (x) => (ev.target.value ? { ...x, lineId: ev.target.value } : without(x, "lineId")))}>
          <option value="">The account</option>
          {lines
            .filter((l) => l.account === e.account)
            .map((l) => (
              <option key={l.id} value={l.id}>
                {l.description.trim() || "Untitled line"}
              </option>
            ))}
        </select>
      </td>
      <td>
        <MoneyCell label="Amount" value={e.amount} onChange={(cents) => set(e.id, (x) => ({ ...x, amount: cents ?? 0 }))} />
      </td>
      <td>
        <input type="checkbox" aria-label="Paid" checked={e.paid} onChange={(ev) => set(e.id, (x) => ({ ...x, paid: ev.target.checked }))} />
      </td>
      <td>
        {e.image ? (
          <button type="button" className="receipt-thumb" onClick={() => openPicture(e.image!)}>
            <img src={e.image} alt={`Receipt from ${e.vendor}`} height={32} />
          </button>
        ) : (
          <label className="button-like">
            Add
            <input type="file" accept="image/*" className="visually-hidden" onChange={(ev) => void addReceipt(e.id, ev.target.files?.[0])} />
          </label>
        )}
      </td>
      <td>
        <button type="button" onClick={() => remove(e.id)}>
          Remove
        </button>
      </td>
    </tr>
  );
});
