// Purchase orders and receipts: the money spent and promised, with pictures of the receipts.
import { useState } from "react";
import { expenseKindLabels, type Expense, type ExpenseKind } from "../../production/budget";
import { chartOfAccounts } from "../../production/chartOfAccounts";
import { localDateText } from "../../production/clock";
import { shortId } from "../../production/ids";
import { formatMoney } from "../../production/money";
import { LabelSelect } from "../shared/LabelSelect";
import { MoneyCell } from "../shared/MoneyCell";
import { openPicture } from "../shared/openPicture";
import { downscalePicture } from "../shared/pictures";
import { without, type BudgetTabProps } from "./budgetRecord";

const largestReceipt = 400_000;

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
  const set = (id: string, change: (e: Expense) => Expense) => setExpenses((l) => l.map((x) => (x.id === id ? change(x) : x)));
  const sorted = [...expenses].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
  const addReceipt = async (id: string, file: File | undefined) => {
    if (!file) return;
    try {
      const image = await downscalePicture(file, largestReceipt);
      set(id, (x) => ({ ...x, image }));
    } catch (e) {
      setNotice(`${file.name}: ${e instanceof Error ? e.message : "not a readable picture"}.`);
    }
  };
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
              { id: shortId("ex"), kind: "receipt", date: localDateText(), account: "5200", vendor: "", description: "", amount: 0, paid: true },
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
        <table className="budget-table">
          <thead>
            <tr>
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
          <tbody>
            {sorted.map((e) => (
              <tr key={e.id}>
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
                  <input aria-label="No." value={e.number ?? ""} onChange={(ev) => set(e.id, (x) => (ev.target.value ? { ...x, number: ev.target.value.slice(0, 40) } : without(x, "number")))} />
                </td>
                <td>
                  <input aria-label="Vendor" value={e.vendor} onChange={(ev) => set(e.id, (x) => ({ ...x, vendor: ev.target.value.slice(0, 200) }))} />
                </td>
                <td>
                  <input aria-label="What" value={e.description} onChange={(ev) => set(e.id, (x) => ({ ...x, description: ev.target.value.slice(0, 500) }))} />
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
                    {budget.lines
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
                  <button type="button" onClick={() => setExpenses((l) => l.filter((x) => x.id !== e.id))}>
                    Remove
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
