// The estimate: the top sheet, the applied credits and the accounts with their lines.
import { useMemo, useRef, useState } from "react";
import { checksDelayMs, useSettled } from "../../app/scriptChecks";
import { budgetHeaderFields, type Budget, type BudgetLine } from "../../production/budget";
import { budgetCsv, budgetTotals, draftBudgetLines, importBudgetCsv } from "../../production/budgetMath";
import { accountGroupLabels, chartOfAccounts, type AccountGroup } from "../../production/chartOfAccounts";
import { formatMoney } from "../../production/money";
import { SignOff } from "../checks/SignOff";
import { offerDownload } from "../shared/files";
import { hexId } from "../shared/productionRecord";
import { AccountLines } from "./AccountLines";
import { AmountCell, NumberCell } from "./BudgetCells";
import { budgetSignOffContent, without, type BudgetTabProps, type BudgetUpdate } from "./budgetRecord";

const groups: AccountGroup[] = ["atl", "production", "post", "other"];
const largestCsv = 50 * 1024 * 1024;

const newLine = (account: string): BudgetLine => ({ id: hexId("bl"), account, description: "", quantity: 1, units: "flat", rate: 0 });

function useImport(onBudget: (update: BudgetUpdate) => void) {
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

export function Estimate(props: BudgetTabProps) {
  const { budget, onBudget } = props;
  const [open, setOpen] = useState<string | null>(null);
  const [chosen, setChosen] = useState(chartOfAccounts[0].code);
  const imports = useImport(onBudget);
  const totals = useMemo(() => budgetTotals(budget), [budget]);
  // What the sign-off shows follows the budget once typing pauses; signing takes the newest.
  const settled = useSettled(budget, checksDelayMs);
  const { lines, contingencyPct, bondPct, credits: applied } = settled;
  const signed = useMemo(
    () => budgetSignOffContent({ lines, contingencyPct, bondPct, credits: applied }),
    [lines, contingencyPct, bondPct, applied],
  );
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
        <SignOff subject="budget" label="Budget" content={signed} newest={() => budgetSignOffContent(budget)} approvals={props.production.approvals ?? []} who={props.who} onApprove={props.onApprove} />
        <button type="button" onClick={imports.open}>
          Import CSV…
        </button>
        {imports.picker}
        <button type="button" onClick={() => offerDownload("budget", budgetCsv(budget), props.projectTitle)}>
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
