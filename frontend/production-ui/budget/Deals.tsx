// The deals: each person's pay, kept in the budget, turned into budget lines and deal memos.
import { useMemo, useState } from "react";
import { dealUnitLabels, type Budget } from "../../production/budget";
import { dealCost, dealLineId, dealLines } from "../../production/budgetMath";
import { formatMoney } from "../../production/money";
import type { Contact } from "../../production/production";
import { shootDates } from "../../production/stripboard";
import { sendNotice } from "../../app/notices";
import { makePdf, offerDownload } from "../shared/files";
import { LabelSelect } from "../shared/LabelSelect";
import { MoneyCell } from "../shared/MoneyCell";
import { without, type BudgetTabProps } from "./budgetRecord";

/** The number of shoot days deals are paid for. */
function dealDays(props: BudgetTabProps): { days: number; dates: string[] } {
  const dates = shootDates(props.schedule, props.scenes);
  return { days: dates.length || (props.production.schedules[0]?.days.length ?? 0), dates };
}

/** Who a deal memo is for in its file name: the name, else the character, else the role. */
const memoName = (contact: Contact) => [contact.name, contact.character, contact.role].find((t) => t !== undefined && t.trim() !== "") ?? "";

export function Deals(props: BudgetTabProps) {
  const { budget, onBudget } = props;
  const contacts = props.production.contacts;
  const [pick, setPick] = useState("");
  const { days, dates } = dealDays(props);
  const deals = budget.deals ?? [];
  const money = (cents: number) => formatMoney(cents, budget.currency);
  const proposed = useMemo(() => dealLines(budget, contacts, days, dealLineId), [budget, contacts, days]);
  const offered = contacts.filter((c) => c.name.trim() || c.character?.trim() || c.role.trim());
  const free = offered.filter((c) => !deals.some((d) => d.contactId === c.id));
  const setDeals = (change: (l: NonNullable<Budget["deals"]>) => NonNullable<Budget["deals"]>) =>
    onBudget((b) => {
      const next = change(b.deals ?? []);
      return next.length ? { ...b, deals: next } : without(b, "deals");
    });
  const total = deals.reduce((sum, d) => sum + dealCost(d, days), 0);
  const memo = async (contactId: string) => {
    const contact = contacts.find((c) => c.id === contactId);
    const deal = deals.find((d) => d.contactId === contactId);
    if (!contact) return;
    try {
      const { dealMemoPdf } = await import("../../production/pdf/dealMemo");
      const bytes = await makePdf(() => dealMemoPdf({ contact, deal: deal?.rate ? deal : undefined, projectTitle: props.projectTitle, shootDates: dates }));
      offerDownload("dealMemo", bytes, props.projectTitle, memoName(contact));
    } catch {
      sendNotice("Could not make the deal memo.");
    }
  };
  return (
    <section className="budget-deals">
      <div className="bar">
        <h2>Deals</h2>
        {deals.length > 0 && (
          <span>
            {money(total)} over {days} shoot {days === 1 ? "day" : "days"}
          </span>
        )}
        {proposed.length > 0 && (
          <button type="button" onClick={() => onBudget((b) => ({ ...b, lines: [...b.lines, ...dealLines(b, contacts, days, dealLineId)] }))}>
            Add {proposed.length} to the budget lines
          </button>
        )}
      </div>
      <p className="hint">What each person is paid, kept in the budget so crew never see each other's rates. Deal memos print with the shoot dates they're free for.</p>
      {!offered.length ? (
        <p className="hint">Add people in Shoot › Cast and crew, then set their pay here.</p>
      ) : (
        free.length > 0 && (
          <div className="bar">
            <select aria-label="Add a deal for…" value={pick} onChange={(e) => setPick(e.target.value)}>
              <option value="">Add a deal for…</option>
              {free.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name.trim() ? `${c.name} (${c.character || c.role})` : `${c.character || c.role} (not cast yet)`}
                </option>
              ))}
            </select>
            <button
              type="button"
              disabled={!pick}
              onClick={() => {
                setDeals((l) => (l.some((d) => d.contactId === pick) ? l : [...l, { contactId: pick, rate: 0, unit: "day" }]));
                setPick("");
              }}
            >
              Add
            </button>
          </div>
        )
      )}
      {deals.length > 0 && (
        <table className="budget-table">
          <thead>
            <tr>
              <th>Person</th>
              <th>Rate</th>
              <th>Per</th>
              <th>Kit a day</th>
              <th>Over the shoot</th>
              <th>Terms</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {deals.map((d) => {
              const c = contacts.find((x) => x.id === d.contactId);
              const set = (change: Partial<typeof d>, drop?: "kitFee" | "notes") =>
                setDeals((l) => l.map((x) => (x.contactId === d.contactId ? (drop ? without({ ...x, ...change }, drop) : { ...x, ...change }) : x)));
              return (
                <tr key={d.contactId}>
                  <td>
                    {/* The name and the part each on a line of its own, never run together. */}
                    <div className="deal-person">{c ? c.name.trim() || "Not cast yet" : "Removed"}</div>
                    {c && (c.character || c.role) ? <div className="hint deal-part">{c.character || c.role}</div> : null}
                  </td>
                  <td>
                    <MoneyCell label="Rate" value={d.rate} onChange={(cents) => set({ rate: cents ?? 0 })} />
                  </td>
                  <td>
                    <LabelSelect label="Per" labels={dealUnitLabels} value={d.unit} onChange={(unit) => set({ unit })} />
                  </td>
                  <td>
                    <MoneyCell label="Kit fee a day" value={d.kitFee} onChange={(cents) => (cents ? set({ kitFee: cents }) : set({}, "kitFee"))} />
                  </td>
                  <td>{d.rate ? money(dealCost(d, days)) : ""}</td>
                  <td>
                    <input
                      aria-label="Terms"
                      placeholder="Overtime, credit, meals…"
                      maxLength={2000}
                      value={d.notes ?? ""}
                      onChange={(e) => (e.target.value ? set({ notes: e.target.value.slice(0, 2000) }) : set({}, "notes"))}
                    />
                  </td>
                  <td>
                    {c && (
                      <button type="button" onClick={() => void memo(d.contactId)}>
                        Deal memo
                      </button>
                    )}
                    <button type="button" onClick={() => setDeals((l) => l.filter((x) => x.contactId !== d.contactId))}>
                      Remove
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}
