// Rebuilds a budget from untrusted JSON, reading budgets of the first chart of
// accounts through the mapping onto the current one; never throws.
import {
  budgetHeaderFields,
  budgetUnits,
  dealUnitLabels,
  emptyBudget,
  expenseKindLabels,
  type Budget,
  type BudgetCredit,
  type BudgetHeader,
  type BudgetLine,
  type Deal,
  type Expense,
} from "./budget";
import { chartVersion, isAccountCode, mapChartOneAccount } from "./chartOfAccounts";
import { sanitizePaperworkItem } from "./sanitizeProduction";
import {
  date,
  finite,
  id,
  int,
  isRecord,
  member,
  nonBlank,
  pictureUrl,
  sanitizeList,
  setOf,
  text,
  withOptional,
  type JsonObject,
} from "./sanitizeRules";

const unitSet = setOf(budgetUnits);
const dealUnitSet = setOf(dealUnitLabels);
const expenseKindSet = setOf(expenseKindLabels);
const detailPattern = /^\d{4}[A-Z]?$/;
const currencyPattern = /^[A-Z]{3}$/;
const maxMoney = 1e13;

function numberIn(value: unknown, ok: (n: number) => boolean): number | undefined {
  return finite(value) && ok(value) ? value : undefined;
}

type AccountReader = (value: unknown) => { account: string; detail?: string } | undefined;

function header(value: unknown): BudgetHeader | undefined {
  if (!isRecord(value)) return undefined;
  const out: BudgetHeader = {};
  let any = false;
  for (const { key } of budgetHeaderFields) {
    const v = nonBlank(value[key], 120);
    if (v !== undefined) {
      out[key] = v;
      any = true;
    }
  }
  return any ? out : undefined;
}

function credit(o: JsonObject): BudgetCredit | null {
  const name = text(o.name, 120);
  const amount = int(o.amount, 0, maxMoney);
  return name !== undefined && amount !== undefined ? { id: o.id as string, name, amount } : null;
}

function lineRule(readAccount: AccountReader, chartTwo: boolean) {
  return (o: JsonObject): BudgetLine | null => {
    const mapped = readAccount(o.account);
    const description = text(o.description, 200);
    const quantity = numberIn(o.quantity, (n) => Math.abs(n) <= 1e7);
    const units = member<BudgetLine["units"]>(unitSet, o.units);
    const rate = int(o.rate, -maxMoney, maxMoney);
    if (mapped === undefined || description === undefined || quantity === undefined) return null;
    if (units === undefined || rate === undefined) return null;
    const rawDetail = chartTwo ? o.detail : mapped.detail;
    const detail =
      typeof rawDetail === "string" && detailPattern.test(rawDetail) && rawDetail.slice(0, 2) === mapped.account.slice(0, 2)
        ? rawDetail
        : undefined;
    return withOptional<BudgetLine>(
      { id: o.id as string, account: mapped.account, description, quantity, units, rate },
      {
        detail,
        multiplier: numberIn(o.multiplier, (n) => n >= 0 && n <= 100_000),
        fringePct: numberIn(o.fringePct, (n) => n >= 0 && n <= 100),
        actual: int(o.actual, -maxMoney, maxMoney),
        note: text(o.note, 2000),
      },
    );
  };
}

// A new deal starts at rate 0, as does a cleared rate: both are kept.
function deal(o: JsonObject): Deal | null {
  const rate = int(o.rate, 0, 1e12);
  const unit = member<Deal["unit"]>(dealUnitSet, o.unit);
  if (rate === undefined || unit === undefined) return null;
  return withOptional<Deal>(
    { contactId: o.contactId as string, rate, unit },
    { kitFee: int(o.kitFee, 1, 1e12), notes: text(o.notes, 2000) },
  );
}

function expenseRule(readAccount: AccountReader, lineIds: ReadonlySet<string>) {
  return (o: JsonObject): Expense | null => {
    const kind = member<Expense["kind"]>(expenseKindSet, o.kind);
    const day = date(o.date);
    const mapped = readAccount(o.account);
    const amount = int(o.amount, -maxMoney, maxMoney);
    const vendor = text(o.vendor, 200);
    const description = text(o.description, 500);
    if (kind === undefined || day === undefined || mapped === undefined || amount === undefined) return null;
    if (vendor === undefined || description === undefined) return null;
    const lineId = id(o.lineId);
    return withOptional<Expense>(
      {
        id: o.id as string,
        kind,
        date: day,
        account: mapped.account,
        vendor,
        description,
        amount,
        paid: o.paid === true,
      },
      {
        lineId: lineId !== undefined && lineIds.has(lineId) ? lineId : undefined,
        number: text(o.number, 40),
        image: pictureUrl(o.image, 400_000),
      },
    );
  };
}

function optionalList<T>(list: T[]): T[] | undefined {
  return list.length > 0 ? list : undefined;
}

/** Rebuilds a budget from any JSON value; never throws. */
export function sanitizeBudget(value: unknown): Budget {
  const o: JsonObject = isRecord(value) ? value : {};
  const out = emptyBudget();
  if (typeof o.currency === "string" && currencyPattern.test(o.currency)) out.currency = o.currency;
  const contingency = numberIn(o.contingencyPct, (n) => n >= 0 && n <= 100);
  if (contingency !== undefined) out.contingencyPct = contingency;

  const chartTwo = o.chart === chartVersion;
  const readAccount: AccountReader = chartTwo
    ? (v) => (isAccountCode(v) ? { account: v } : undefined)
    : mapChartOneAccount;

  out.lines = sanitizeList(o.lines, lineRule(readAccount, chartTwo), "id", 10_000);
  const lineIds = new Set(out.lines.map((l) => l.id));
  return withOptional(out, {
    bondPct: numberIn(o.bondPct, (n) => n > 0 && n <= 100),
    header: header(o.header),
    credits: optionalList(sanitizeList(o.credits, credit, "id", 50)),
    deals: optionalList(sanitizeList(o.deals, deal, "contactId", 2000)),
    expenses: optionalList(sanitizeList(o.expenses, expenseRule(readAccount, lineIds), "id", 20_000)),
    paperwork: optionalList(sanitizeList(o.paperwork, sanitizePaperworkItem)),
  });
}
