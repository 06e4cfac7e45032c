// The budget place: the estimate, the deals, the money spent and the weekly cost report.
import { memo, useMemo, useRef, useState } from "react";
import { budgetHeaderFields, budgetUnits, dealUnitLabels, expenseKindLabels, type Budget, type BudgetLine, type BudgetUnit, type Expense, type ExpenseKind } from "../../production/budget";
import { budgetCsv, budgetTotals, costReportCsv, dealCost, dealLines, draftBudgetLines, importBudgetCsv, lineTotal, sortLinesByDetail, weeklyCostReport } from "../../production/budgetMath";
import { accountGroupLabels, chartOfAccounts, subAccountName, subAccounts, type AccountGroup, type SubAccount } from "../../production/chartOfAccounts";
import { localDateText } from "../../production/clock";
import { shortId } from "../../production/ids";
import { shootDates, syncScheduleScenes } from "../../production/stripboard";
import { formatMoney } from "../../production/money";
import { dealMemoPdf } from "../../production/pdf";
import type { Approval, Production, Schedule } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { LabelSelect } from "../shared/LabelSelect";
import { AmountCell, NumberCell } from "./BudgetCells";
import { downloadFile, safeFileName } from "../shared/files";
import { MoneyCell } from "../shared/MoneyCell";
import { hexId } from "../shared/productionRecord";
import { openPicture } from "../shared/openPicture";
import { downscalePicture } from "../shared/pictures";
import { SignOff } from "../checks/SignOff";
import { ScreenTabs } from "../shared/ScreenTabs";

export type BudgetUpdate = (latest: Budget) => Budget;

export interface BudgetScreenProps {
  budget: Budget;
  onBudget: (update: BudgetUpdate) => void;
  scenes: readonly SceneSummary[];
  production: Production;
  projectTitle: string;
  who: string;
  onApprove: (approval: Approval) => void;
}

type Tab = "estimate" | "deals" | "actuals" | "report";
const tabs: { id: Tab; label: string }[] = [
  { id: "estimate", label: "Estimate" },
  { id: "deals", label: "Deals" },
  { id: "actuals", label: "POs and receipts" },
  { id: "report", label: "Cost report" },
];
const groups: AccountGroup[] = ["atl", "production", "post", "other"];
const largestCsv = 50 * 1024 * 1024;

const newLine = (account: string): BudgetLine => ({ id: hexId("bl"), account, description: "", quantity: 1, units: "flat", rate: 0 });
const largestReceipt = 400_000;

/** The budget with one line changed by `change`. */
const withLine = (b: Budget, id: string, change: (l: BudgetLine) => BudgetLine): Budget => ({
  ...b,
  lines: b.lines.map((l) => (l.id === id ? change(l) : l)),
});

/** A copy of `o` without `key`. */
function without<T extends object, K extends keyof T>(o: T, key: K): T {
  const { [key]: _gone, ...rest } = o;
  return rest as T;
}

/** The screen's inputs with the first schedule brought up to date with the script, or none. */
type ScreenProps = BudgetScreenProps & { schedule: Schedule | undefined };

export function BudgetScreen(outer: BudgetScreenProps) {
  const first = outer.production.schedules[0];
  const schedule = useMemo(() => (first ? syncScheduleScenes(first, outer.scenes) : undefined), [first, outer.scenes]);
  const props: ScreenProps = { ...outer, schedule };
  const [tab, setTab] = useState<Tab>("estimate");
  return (
    <div className="production-screen wide budget-screen">
      <ScreenTabs label="Budget" tabs={tabs} value={tab} onChange={setTab}>
        {tab === "estimate" && <Estimate {...props} />}
        {tab === "deals" && <Deals {...props} />}
        {tab === "actuals" && <Actuals {...props} />}
        {tab === "report" && <CostReport {...props} />}
      </ScreenTabs>
    </div>
  );
}

function useImport(onBudget: BudgetScreenProps["onBudget"]) {
  const [message, setMessage] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const onFile = async (file: File | undefined) => {
    if (!file) return;
    if (file.size > largestCsv) {
      setMessage(`${file.name} is larger than 50 MB, too large to read as a budget.`);
      return;
    }
    const { lines, skipped } = importBudgetCsv(await file.text(), () => hexId("bl"));
    if (!lines.length) {
      setMessage("No budget lines found. Save the budget from your spreadsheet as CSV, with a header row that has Account, Description and Rate.");
      return;
    }
    onBudget((b) => ({ ...b, lines: [...b.lines, ...lines] }));
    setMessage(
      `Added ${lines.length} ${lines.length === 1 ? "line" : "lines"} from ${file.name}.` + (skipped ? ` ${skipped} had no account and were left out.` : ""),
    );
  };
  const picker = (
    <input
      ref={input}
      type="file"
      accept=".csv,text/csv"
      hidden
      onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = "";
        void onFile(file);
      }}
    />
  );
  const note = message ? (
    <p className="budget-import-message" role="status">
      {message}
    </p>
  ) : null;
  return { picker, note, open: () => input.current?.click() };
}

function Estimate(props: ScreenProps) {
  const { budget, onBudget } = props;
  const [open, setOpen] = useState<string | null>(null);
  const [chosen, setChosen] = useState(chartOfAccounts[0].code);
  const imports = useImport(onBudget);
  const totals = useMemo(() => budgetTotals(budget), [budget]);
  const csv = useMemo(() => (budget.lines.length ? budgetCsv(budget) : ""), [budget]);
  const money = (cents: number) => formatMoney(cents, budget.currency);
  const addLine = (account: string) => {
    onBudget((b) => ({ ...b, lines: [...b.lines, newLine(account)] }));
    setOpen(account);
  };

  if (!budget.lines.length) {
    return (
      <section className="budget-start">
        <h2>Budget</h2>
        <p className="hint">
          Start from a draft built from the script and the stripboard: cast by their working days, each location by its shoot days, the usual packages per shoot day, and an allowance for every prop, costume, vehicle and effect you've tagged. Rates start at zero for you to fill in.
        </p>
        <div className="button-row">
          <button type="button" onClick={() => onBudget((b) => ({ ...b, lines: draftBudgetLines(props.scenes, props.production, props.schedule) }))}>
            Draft a budget from the script
          </button>
          <button type="button" onClick={() => addLine("1100")}>
            Start blank
          </button>
          <button type="button" onClick={imports.open}>
            Import a budget (CSV)…
          </button>
          {imports.picker}
        </div>
        {imports.note}
        <p className="hint">Only you and the producers you invite can see the budget.</p>
      </section>
    );
  }

  const filled = budgetHeaderFields.filter((f) => budget.header?.[f.key]).length;
  const setHeader = (key: (typeof budgetHeaderFields)[number]["key"], text: string) =>
    onBudget((b) => {
      const header = { ...b.header, [key]: text.slice(0, 120) };
      if (!text.trim()) delete header[key];
      return Object.keys(header).length ? { ...b, header } : without(b, "header");
    });
  const credits = budget.credits ?? [];
  const setCredits = (change: (list: NonNullable<Budget["credits"]>) => NonNullable<Budget["credits"]>) =>
    onBudget((b) => {
      const next = change(b.credits ?? []);
      return next.length ? { ...b, credits: next } : without(b, "credits");
    });

  return (
    <section className="budget-estimate">
      <div className="bar">
        <h2>Top sheet</h2>
        <SignOff subject="budget" label="budget" content={csv} approvals={props.production.approvals ?? []} who={props.who} onApprove={props.onApprove} />
        <button type="button" onClick={imports.open}>
          Import CSV…
        </button>
        {imports.picker}
        <button type="button" onClick={() => downloadFile(csv, safeFileName(`${props.projectTitle} budget`, 100, true, ".csv"), "text/csv")}>
          Export CSV
        </button>
      </div>
      {imports.note}
      <details className="budget-details">
        <summary>Budget details{filled ? ` (${filled} filled in)` : ""}</summary>
        <div className="budget-details-fields">
          {budgetHeaderFields.map((f) => (
            <label key={f.key}>
              {f.label}
              <input value={budget.header?.[f.key] ?? ""} maxLength={120} onChange={(e) => setHeader(f.key, e.target.value)} />
            </label>
          ))}
        </div>
      </details>
      <div className="budget-cards">
        {groups.map((g) => (
          <div key={g} className="budget-card">
            <div className="label">{accountGroupLabels[g]}</div>
            <div className="amount">{money(totals.groups[g].total)}</div>
            {totals.groups[g].actual !== 0 && <div className="hint">{money(totals.groups[g].actual)} spent</div>}
          </div>
        ))}
        <div className="budget-card">
          <label className="label">
            Contingency{" "}
            <NumberCell label="Contingency per cent" max={100} value={budget.contingencyPct} onChange={(n) => onBudget((b) => ({ ...b, contingencyPct: n ?? 0 }))} /> %
          </label>
          <div className="amount">{money(totals.contingency)}</div>
        </div>
        <div className="budget-card">
          <label className="label">
            Bond{" "}
            <NumberCell
              label="Bond per cent"
              max={100}
              value={budget.bondPct}
              onChange={(n) => onBudget((b) => (n ? { ...b, bondPct: n } : without(b, "bondPct")))}
            />{" "}
            %
          </label>
          <div className="amount">{money(totals.bond)}</div>
          <div className="hint">On costs plus contingency</div>
        </div>
        {totals.credits !== 0 && (
          <div className="budget-card">
            <div className="label">Credits</div>
            <div className="amount">−{money(totals.credits)}</div>
          </div>
        )}
        <div className="budget-card grand">
          <div className="label">Grand total</div>
          <div className="amount">{money(totals.grandTotal)}</div>
          <div className="hint">{totals.actual ? `${money(totals.actual)} spent · ${money(totals.remaining)} left` : "Nothing spent yet"}</div>
        </div>
      </div>
      <table className="budget-summary">
        <tbody>
          <tr><th scope="row">Total above the line</th><td>{money(totals.groups.atl.total)}</td></tr>
          <tr><th scope="row">Total below the line</th><td>{money(totals.belowTheLine)}</td></tr>
          <tr><th scope="row">Total above and below the line</th><td>{money(totals.aboveAndBelow)}</td></tr>
          <tr><th scope="row">Total below the line, other</th><td>{money(totals.belowTheLineOther)}</td></tr>
        </tbody>
      </table>
      <section className="applied-credits">
        <h3>Applied credits</h3>
        {!credits.length && <p className="hint">Tax incentives, rebates or product placement that come off the grand total.</p>}
        {credits.map((c) => (
          <div key={c.id} className="credit-row">
            <input
              aria-label="Credit name"
              placeholder="e.g. State film incentive"
              maxLength={120}
              value={c.name}
              onChange={(e) => setCredits((l) => l.map((x) => (x.id === c.id ? { ...x, name: e.target.value.slice(0, 120) } : x)))}
            />
            <AmountCell
              currency={budget.currency}
              value={c.amount}
              onChange={(cents) => setCredits((l) => l.map((x) => (x.id === c.id ? { ...x, amount: Math.max(0, cents) } : x)))}
            />
            <button type="button" aria-label="Remove credit" title="Remove credit" onClick={() => setCredits((l) => l.filter((x) => x.id !== c.id))}>
              ×
            </button>
          </div>
        ))}
        <button type="button" onClick={() => setCredits((l) => [...l, { id: hexId("bl"), name: "", amount: 0 }])}>
          Add a credit
        </button>
      </section>
      <section className="budget-accounts">
        <div className="bar">
          <h3>Accounts</h3>
          <select aria-label="Account" value={chosen} onChange={(e) => setChosen(e.target.value)}>
            {chartOfAccounts.map((a) => (
              <option key={a.code} value={a.code}>
                {a.code} {a.name}
              </option>
            ))}
          </select>
          <button type="button" onClick={() => addLine(chosen)}>
            Add line
          </button>
        </div>
        <table className="budget-table">
          <thead>
            <tr>
              <th>Account</th>
              <th>Lines</th>
              <th>Fringes</th>
              <th>Total</th>
              <th>Actual</th>
            </tr>
          </thead>
          {groups.map((g) => (
            <tbody key={g}>
              <tr className="group-row">
                <th scope="rowgroup">{accountGroupLabels[g]}</th>
                <td />
                <td />
                <td>{money(totals.groups[g].total)}</td>
                <td>{totals.groups[g].actual ? money(totals.groups[g].actual) : ""}</td>
              </tr>
              {totals.accounts
                .filter((a) => a.group === g)
                .flatMap((a) => {
                  const isOpen = open === a.code;
                  const row = (
                    <tr key={a.code} className="account-row">
                      <td>
                        <button type="button" className="link" aria-expanded={isOpen} onClick={() => setOpen(isOpen ? null : a.code)}>
                          {isOpen ? "▾" : "▸"} {a.code} {a.name}
                        </button>
                      </td>
                      <td>{a.lines}</td>
                      <td>{a.fringes ? money(a.fringes) : ""}</td>
                      <td>{money(a.total)}</td>
                      <td className={a.actual > a.total ? "over" : undefined}>{a.actual ? money(a.actual) : ""}</td>
                    </tr>
                  );
                  return isOpen
                    ? [
                        row,
                        <tr key={a.code + ":lines"}>
                          <td colSpan={5}>
                            <AccountLines account={a.code} budget={budget} onBudget={onBudget} onAdd={() => addLine(a.code)} />
                          </td>
                        </tr>,
                      ]
                    : [row];
                })}
            </tbody>
          ))}
        </table>
      </section>
      <p className="hint">Only you and the producers you invite can see the budget. It syncs encrypted like everything else.</p>
    </section>
  );
}

const noDetails: readonly SubAccount[] = [];

function AccountLines({ account, budget, onBudget, onAdd }: { account: string; budget: Budget; onBudget: BudgetScreenProps["onBudget"]; onAdd: () => void }) {
  const lines = sortLinesByDetail(budget.lines.filter((l) => l.account === account));
  const details = subAccounts[account] ?? noDetails;
  const money = (cents: number) => formatMoney(cents, budget.currency);
  const rows: React.ReactNode[] = [];
  lines.forEach((l, i) => {
    if (i === 0 ? l.detail !== undefined : lines[i - 1].detail !== l.detail) {
      const run = lines.slice(i);
      const end = run.findIndex((x) => x.detail !== l.detail);
      const runTotal = (end < 0 ? run : run.slice(0, end)).reduce((sum, x) => sum + lineTotal(x), 0);
      rows.push(
        <tr key={"d:" + l.id} className="detail-row">
          <td colSpan={8}>{l.detail ? `${l.detail} ${subAccountName(l.detail) ?? ""}` : ""}</td>
          <td>{money(runTotal)}</td>
          <td colSpan={2} />
        </tr>,
      );
    }
    rows.push(<LineRow key={l.id} line={l} details={details} currency={budget.currency} onBudget={onBudget} />);
  });
  return (
    <div className="account-lines">
      <table>
        <thead>
          <tr>
            <th>Detail</th>
            <th>Description</th>
            <th>Qty</th>
            <th>Units</th>
            <th>×</th>
            <th>Rate</th>
            <th>Fringe %</th>
            <th />
            <th>Total</th>
            <th>Actual</th>
            <th />
          </tr>
        </thead>
        <tbody>{rows}</tbody>
      </table>
      <button type="button" onClick={onAdd}>
        Add a line here
      </button>
    </div>
  );
}

/** One budget line's row; it re-renders only when that line changes. */
const LineRow = memo(function LineRow({ line: l, details, currency, onBudget }: { line: BudgetLine; details: readonly SubAccount[]; currency: Budget["currency"]; onBudget: BudgetScreenProps["onBudget"] }) {
  const set = (id: string, change: (l: BudgetLine) => BudgetLine) => onBudget((b) => withLine(b, id, change));
  const money = (cents: number) => formatMoney(cents, currency);
  return (
    <tr>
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
        <input aria-label="What it's for" placeholder="What it's for" value={l.description} onChange={(e) => set(l.id, (x) => ({ ...x, description: e.target.value.slice(0, 200) }))} />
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
      <td />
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

/** The number of shoot days deals are paid for. */
function dealDays(props: ScreenProps): { days: number; dates: string[] } {
  const dates = shootDates(props.schedule, props.scenes);
  return { days: dates.length || (props.production.schedules[0]?.days.length ?? 0), dates };
}

function Deals(props: ScreenProps) {
  const { budget, onBudget } = props;
  const contacts = props.production.contacts;
  const [pick, setPick] = useState("");
  const [notice, setNotice] = useState<string | null>(null);
  const { days, dates } = dealDays(props);
  const deals = budget.deals ?? [];
  const money = (cents: number) => formatMoney(cents, budget.currency);
  const proposed = useMemo(() => dealLines(budget, contacts, days, () => shortId("bl")), [budget, contacts, days]);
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
      const bytes = await dealMemoPdf({ contact, deal: deal?.rate ? deal : undefined, projectTitle: props.projectTitle, shootDates: dates });
      downloadFile(bytes, safeFileName(`${props.projectTitle} deal memo ${contact.name}`, 100, true, ".pdf"), "application/pdf");
    } catch {
      setNotice("Could not make the deal memo.");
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
          <button type="button" onClick={() => onBudget((b) => ({ ...b, lines: [...b.lines, ...dealLines(b, contacts, days, () => shortId("bl"))] }))}>
            Add {proposed.length} to the budget lines
          </button>
        )}
      </div>
      <p className="hint">What each person is paid, kept in the budget so crew never see each other's rates. Deal memos print with the shoot dates they're free for.</p>
      {notice && <p role="alert">{notice}</p>}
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
                    {c ? c.name.trim() || "Not cast yet" : "Removed"}
                    {c && (c.character || c.role) ? <span className="hint"> {c.character || c.role}</span> : null}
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

function Actuals(props: ScreenProps) {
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

function CostReport(props: ScreenProps) {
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
          onClick={() => downloadFile(costReportCsv(report, budget.currency), safeFileName(`${props.projectTitle} cost report ${report.week}`, 100, true, ".csv"), "text/csv")}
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
