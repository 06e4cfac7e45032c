// Budget arithmetic in whole cents: line totals, account and grand totals, drafts
// from the script and the board, deals, the weekly cost report, and CSV in and out.
import { newId } from "../model/document";
import { budgetHeaderFields, type Budget, type BudgetLine, type BudgetUnit, type Deal } from "./budget";
import { chartOfAccounts, isAccountCode, subAccountName, type AccountGroup } from "./chartOfAccounts";
import { csvText, readCsv } from "./csv";
import { dayOutOfDays } from "./dayOutOfDays";
import { plainAmount } from "./money";
import { productionLimits, type Contact, type Production, type Schedule } from "./production";
import type { SceneSummary } from "./sceneSummary";
import { scheduleDays } from "./stripboard";

// ---- exact decimals ----

interface Decimal {
  digits: bigint;
  scale: number;
}

/** A number as the decimal it is written as: 1.15 is 115 at scale 2, never 1.149999…. */
function decimal(n: number): Decimal {
  if (!Number.isFinite(n)) return { digits: 0n, scale: 0 };
  const m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(n));
  if (!m) return { digits: 0n, scale: 0 };
  const [, sign, whole, frac = "", exp = "0"] = m;
  let digits = BigInt(sign + whole + frac);
  let scale = frac.length - Number(exp);
  if (scale < 0) {
    digits *= 10n ** BigInt(-scale);
    scale = 0;
  }
  return { digits, scale };
}

const floorDiv = (a: bigint, b: bigint) => {
  const q = a / b;
  return (a % b !== 0n && a < 0n !== b < 0n) ? q - 1n : q;
};

/** The product of decimals, rounded to a whole number with halves upwards. */
function roundProduct(...factors: Decimal[]): bigint {
  let digits = 1n;
  let scale = 0;
  for (const f of factors) {
    digits *= f.digits;
    scale += f.scale;
  }
  if (scale === 0) return digits;
  const unit = 10n ** BigInt(scale);
  return floorDiv(2n * digits + unit, 2n * unit);
}

const hundredth = (pct: number): Decimal => {
  const d = decimal(pct);
  return { digits: d.digits, scale: d.scale + 2 };
};
const whole = (n: bigint): Decimal => ({ digits: n, scale: 0 });
const toNumber = (n: bigint) => Number(n) || 0;

// A line's exact figures, kept per record: lines are never changed in place, so a keystroke in one
// line recomputes that line alone.
const figures = new WeakMap<BudgetLine, { subtotal: bigint; fringe: bigint }>();

function figuresOf(line: BudgetLine): { subtotal: bigint; fringe: bigint } {
  let f = figures.get(line);
  if (f === undefined) {
    const subtotal = roundProduct(decimal(line.quantity), decimal(line.rate), decimal(line.multiplier ?? 1));
    const fringe = line.fringePct === undefined ? 0n : roundProduct(whole(subtotal), hundredth(line.fringePct));
    figures.set(line, (f = { subtotal, fringe }));
  }
  return f;
}

const subtotalOf = (line: BudgetLine): bigint => figuresOf(line).subtotal;

export function lineSubtotal(line: BudgetLine): number {
  return toNumber(subtotalOf(line));
}

export function lineFringe(line: BudgetLine): number {
  return toNumber(figuresOf(line).fringe);
}

export function lineTotal(line: BudgetLine): number {
  const { subtotal, fringe } = figuresOf(line);
  return toNumber(subtotal + fringe);
}

/** Lines by sub-account text (none as empty), equal ones in their given order. */
export function sortLinesByDetail(lines: readonly BudgetLine[]): BudgetLine[] {
  return lines
    .map((line, i) => ({ line, i }))
    .sort((a, b) => {
      const x = a.line.detail ?? "";
      const y = b.line.detail ?? "";
      return x < y ? -1 : x > y ? 1 : a.i - b.i;
    })
    .map((e) => e.line);
}

// ---- totals ----

export interface AccountTotal {
  code: string;
  name: string;
  group: AccountGroup;
  lines: number;
  subtotal: number;
  fringes: number;
  total: number;
  actual: number;
}

export interface GroupTotal {
  total: number;
  actual: number;
}

export interface BudgetTotals {
  accounts: AccountTotal[];
  groups: Record<AccountGroup, GroupTotal>;
  subtotal: number;
  contingency: number;
  bond: number;
  credits: number;
  belowTheLine: number;
  aboveAndBelow: number;
  belowTheLineOther: number;
  grandTotal: number;
  actual: number;
  remaining: number;
}

interface ExactAccount {
  code: string;
  name: string;
  group: AccountGroup;
  lines: BudgetLine[];
  subtotal: bigint;
  fringes: bigint;
  actual: bigint;
  paid: bigint;
  expenses: boolean;
}

function exactAccounts(budget: Budget, withExpenses: boolean, paidBefore?: (date: string) => boolean): ExactAccount[] {
  const byCode = new Map<string, ExactAccount>();
  for (const a of chartOfAccounts)
    byCode.set(a.code, { ...a, lines: [], subtotal: 0n, fringes: 0n, actual: 0n, paid: 0n, expenses: false });
  for (const line of budget.lines) {
    const acc = byCode.get(line.account);
    if (acc === undefined) continue;
    const { subtotal, fringe } = figuresOf(line);
    acc.lines.push(line);
    acc.subtotal += subtotal;
    acc.fringes += fringe;
    acc.actual += BigInt(Math.round(line.actual ?? 0));
  }
  if (withExpenses)
    for (const e of budget.expenses ?? []) {
      const acc = byCode.get(e.account);
      if (acc === undefined || !e.paid || (paidBefore && !paidBefore(e.date))) continue;
      acc.paid += BigInt(Math.round(e.amount));
      acc.expenses = true;
    }
  return [...byCode.values()].filter((a) => a.lines.length > 0 || a.expenses);
}

export function budgetTotals(budget: Budget): BudgetTotals {
  const accounts = exactAccounts(budget, true);
  const groups: Record<AccountGroup, { total: bigint; actual: bigint }> = {
    atl: { total: 0n, actual: 0n },
    production: { total: 0n, actual: 0n },
    post: { total: 0n, actual: 0n },
    other: { total: 0n, actual: 0n },
  };
  let subtotal = 0n;
  let actual = 0n;
  for (const a of accounts) {
    const total = a.subtotal + a.fringes;
    groups[a.group].total += total;
    groups[a.group].actual += a.actual + a.paid;
    subtotal += total;
    actual += a.actual + a.paid;
  }
  const contingency = roundProduct(whole(subtotal), hundredth(budget.contingencyPct));
  const bond = budget.bondPct === undefined ? 0n : roundProduct(whole(subtotal + contingency), hundredth(budget.bondPct));
  let credits = 0n;
  for (const c of budget.credits ?? []) credits += BigInt(Math.round(c.amount));
  const grandTotal = subtotal + contingency + bond - credits;
  const group = (g: AccountGroup): GroupTotal => ({ total: toNumber(groups[g].total), actual: toNumber(groups[g].actual) });
  return {
    accounts: accounts.map((a) => ({
      code: a.code,
      name: a.name,
      group: a.group,
      lines: a.lines.length,
      subtotal: toNumber(a.subtotal),
      fringes: toNumber(a.fringes),
      total: toNumber(a.subtotal + a.fringes),
      actual: toNumber(a.actual + a.paid),
    })),
    groups: { atl: group("atl"), production: group("production"), post: group("post"), other: group("other") },
    subtotal: toNumber(subtotal),
    contingency: toNumber(contingency),
    bond: toNumber(bond),
    credits: toNumber(credits),
    belowTheLine: toNumber(groups.production.total),
    aboveAndBelow: toNumber(groups.atl.total + groups.production.total),
    belowTheLineOther: toNumber(groups.post.total + groups.other.total + contingency),
    grandTotal: toNumber(grandTotal),
    actual: toNumber(actual),
    remaining: toNumber(grandTotal - actual),
  };
}

// ---- drafts ----

// Module-wide, so two drafts in one millisecond never share an id.
let lineCounter = 0;

function draftId(): string {
  lineCounter += 1;
  return `bl_${Date.now().toString(36)}${lineCounter.toString(36)}`;
}

const itemAccounts: ReadonlyMap<string, string> = new Map([
  ["props", "2800"],
  ["set_dressing", "2700"],
  ["wardrobe", "2900"],
  ["makeup_hair", "3100"],
  ["vehicles", "3000"],
  ["animals", "4100"],
  ["sfx", "2600"],
  ["stunts", "1500"],
  ["vfx", "5400"],
  ["music", "5200"],
  ["background", "2100"],
]);

const packages: readonly [string, string, string | undefined][] = [
  ["2000", "Production staff", undefined],
  ["3300", "Camera package", "3310"],
  ["2500", "Grip package", "2510"],
  ["3200", "Lighting package", "3210"],
  ["3400", "Sound package", "3410"],
  ["3600", "Catering", "3620"],
];

const cut = (text: string) => text.slice(0, productionLimits.maxShort);

function draftLine(account: string, description: string, quantity: number, units: BudgetUnit, detail?: string): BudgetLine {
  const line: BudgetLine = { id: draftId(), account, description: cut(description), quantity, units, rate: 0 };
  if (detail !== undefined) line.detail = detail;
  return line;
}

/** A first budget from the script, the breakdown and the board, every rate 0. */
export function draftBudgetLines(scenes: readonly SceneSummary[], production: Production, schedule?: Schedule): BudgetLine[] {
  const lines: BudgetLine[] = [];
  if (schedule !== undefined) {
    for (const [name, codes] of dayOutOfDays(schedule, scenes))
      lines.push(draftLine("1400", name, codes.filter((c) => c !== null && c !== "H").length, "days"));
  } else {
    const parts = [...new Set(scenes.flatMap((s) => s.speaking))].sort();
    for (const name of parts) lines.push(draftLine("1400", name, 1, "days"));
  }
  let dayCount = 0;
  if (schedule !== undefined) {
    const byId = new Map(scenes.map((s) => [s.id, s]));
    const used = new Map<string, number>();
    const days = scheduleDays(schedule, scenes).days;
    dayCount = days.length;
    for (const day of days) {
      const places = new Set<string>();
      for (const id of day.sceneIds) {
        const place = byId.get(id)?.location;
        if (place) places.add(place);
      }
      for (const place of places) used.set(place, (used.get(place) ?? 0) + 1);
    }
    for (const place of [...used.keys()].sort()) lines.push(draftLine("3600", `Location: ${place}`, used.get(place)!, "days", "3605"));
  }
  if (dayCount > 0)
    for (const [account, description, detail] of packages) lines.push(draftLine(account, description, dayCount, "days", detail));
  const seen = new Set<string>();
  for (const tag of production.tags) {
    const account = itemAccounts.get(tag.category);
    if (account === undefined) continue;
    const key = `${account}\u0000${tag.name.toLowerCase()}`;
    if (seen.has(key)) continue;
    seen.add(key);
    lines.push(draftLine(account, tag.name, 1, "allow"));
  }
  return lines;
}

// ---- deals ----

const weeksOf = (days: number) => Math.ceil(days / 5);

/** A deal's cost over the shoot days; the kit fee is by the day for every kind of deal. */
export function dealCost(deal: Deal, days: number): number {
  const kit = (deal.kitFee ?? 0) * days;
  if (deal.unit === "flat") return deal.rate + kit;
  if (deal.unit === "week") return deal.rate * weeksOf(days) + kit;
  return deal.rate * days + kit;
}

/** A rule matching any of the alternatives as whole words (not inside a longer word), without regard to case. */
const words = (alternatives: string) => new RegExp(`(?<![\\p{L}\\p{N}])(?:${alternatives})(?![\\p{L}\\p{N}])`, "u");

// The more specific rules come first: an art director before the director, a costume designer before design.
const accountRules: readonly [RegExp, string][] = [
  [words("background|extras?|stand-?ins?"), "2100"],
  [words("cast|casting|actors?|actress(?:es)?|talent"), "1400"],
  [words("ads?|assistant directors?"), "2000"],
  [words("vfx|visual effects"), "5400"],
  [words("art directors?|art direction"), "2200"],
  [words("directors?(?! of photography)"), "1300"],
  [words("producers?|producing"), "1200"],
  [words("(?:screen|script)?writ(?:ers?|ing)"), "1100"],
  [words("cameras?|camera(?:man|men|woman|women|person|people)|photograph(?:y|ers?|ic)|dp|dop|cinematograph(?:y|ers?)|ac|dit|focus pullers?|steadicam"), "3300"],
  [words("sound editors?|sound editorial|sound design(?:ers?)?|foley|re-recording mixers?"), "5300"],
  [words("sound|audio|boom(?: operators?)?|mixers?"), "3400"],
  [words("grips?"), "2500"],
  [words("electric(?:s|al|ians?)?|gaffers?|lighting"), "3200"],
  [words("wardrobe|costumes?|costumers?|costuming"), "2900"],
  [words("make.?up|hair|hairdress(?:ers?|ing)|hair ?stylists?"), "3100"],
  [words("(?:set )?decorators?|set decoration|set dress(?:ers?|ing)"), "2700"],
  [words("props?|property"), "2800"],
  [words("art|design(?:ers?|s)?"), "2200"],
  [words("locations?"), "3600"],
  [words("transport(?:ation)?|drivers?"), "3500"],
  [words("cater(?:ers?|ing)?"), "3600"],
  [words("crafts?"), "2500"],
  [words("composers?|music"), "5200"],
  [words("colou?rists?|colou?r grad(?:ers?|ing)"), "5500"],
  [words("post supervisors?|post coordinators?|post-production supervisors?|post production supervisors?"), "5000"],
  [words("edit(?:ors?|ing|orial)?|post"), "5100"],
  [words("stunts?|stunt(?:man|men|woman|women)"), "1500"],
  [words("effects|sfx"), "2600"],
];

/** The budget account a contact's deal goes to: cast by character, then by department, then by role. */
export function accountForContact(contact: Pick<Contact, "character" | "department" | "role">): string {
  if (contact.character !== undefined && contact.character.trim() !== "") return "1400";
  for (const text of [contact.department, contact.role]) {
    if (text === undefined || text.trim() === "") continue;
    const lower = text.toLowerCase();
    for (const [rule, account] of accountRules) if (rule.test(lower)) return account;
  }
  return "2000";
}

/** The id of a line a deal adds: unique across devices adding lines at the same moment. */
export const dealLineId = (): string => newId("bl");

export function dealLines(
  budget: Budget,
  contacts: readonly Contact[],
  days: number,
  makeId: () => string,
): BudgetLine[] {
  const byId = new Map(contacts.map((c) => [c.id, c]));
  const taken = new Set(budget.lines.map((l) => l.description.trim().toLowerCase()));
  const out: BudgetLine[] = [];
  const atLeastOne = Math.max(1, days);
  for (const deal of budget.deals ?? []) {
    const contact = byId.get(deal.contactId);
    if (contact === undefined || contact.booking === "released") continue;
    const isCast = contact.character !== undefined && contact.character.trim() !== "";
    const description = cut(isCast ? `${contact.character} (${contact.name})` : `${contact.role}: ${contact.name}`);
    const key = description.trim().toLowerCase();
    if (taken.has(key)) continue;
    taken.add(key);
    const account = accountForContact(contact);
    const [quantity, units]: [number, BudgetUnit] =
      deal.unit === "flat" ? [1, "flat"] : deal.unit === "week" ? [Math.max(1, weeksOf(days)), "weeks"] : [atLeastOne, "days"];
    out.push({ id: makeId(), account, description, quantity, units, rate: deal.rate, note: "From the deal" });
    if (deal.kitFee !== undefined && deal.kitFee > 0)
      out.push({
        id: makeId(),
        account,
        description: cut(`Kit rental: ${contact.name}`),
        quantity: atLeastOne,
        units: "days",
        rate: deal.kitFee,
        note: "From the deal",
      });
  }
  return out;
}

// ---- cost report ----

export interface CostReportRow {
  code: string;
  name: string;
  budget: number;
  previous: number;
  thisWeek: number;
  actual: number;
  committed: number;
  remaining: number;
  variance: number;
}

export interface CostReport {
  week: string;
  rows: CostReportRow[];
  total: CostReportRow;
}

function isoDay(d: Date): string {
  return d.toISOString().slice(0, 10);
}

export function weeklyCostReport(budget: Budget, date: string): CostReport {
  const [y, m, d] = date.split("-").map(Number);
  let day = new Date(Date.UTC(y, m - 1, d));
  // A date that does not read reports the current week rather than failing.
  if (!/^\d{4}-\d{2}-\d{2}$/.test(date) || Number.isNaN(day.getTime())) day = new Date(Math.floor(Date.now() / 86_400_000) * 86_400_000);
  const monday = new Date(day.getTime() - ((day.getUTCDay() + 6) % 7) * 86_400_000);
  const week = isoDay(monday);
  const next = isoDay(new Date(monday.getTime() + 7 * 86_400_000));
  const accounts = exactAccounts(budget, false);
  const byCode = new Map(accounts.map((a) => [a.code, a]));
  const previousPaid = new Map<string, bigint>();
  const thisWeek = new Map<string, bigint>();
  const committed = new Map<string, bigint>();
  const add = (map: Map<string, bigint>, code: string, n: number) => map.set(code, (map.get(code) ?? 0n) + BigInt(Math.round(n)));
  const withExpenses = new Set<string>();
  for (const e of budget.expenses ?? []) {
    if (!(e.date < next)) continue;
    withExpenses.add(e.account);
    if (!e.paid) add(committed, e.account, e.amount);
    else if (e.date < week) add(previousPaid, e.account, e.amount);
    else add(thisWeek, e.account, e.amount);
  }
  const rows: CostReportRow[] = [];
  const sums = { budget: 0n, previous: 0n, thisWeek: 0n, actual: 0n, committed: 0n, remaining: 0n, variance: 0n };
  for (const a of chartOfAccounts) {
    const acc = byCode.get(a.code);
    if (acc === undefined && !withExpenses.has(a.code)) continue;
    const b = acc ? acc.subtotal + acc.fringes : 0n;
    const previous = (acc?.actual ?? 0n) + (previousPaid.get(a.code) ?? 0n);
    const week_ = thisWeek.get(a.code) ?? 0n;
    const actual = previous + week_;
    const c = committed.get(a.code) ?? 0n;
    const variance = b - actual - c;
    const remaining = variance < 0n ? 0n : variance;
    sums.budget += b;
    sums.previous += previous;
    sums.thisWeek += week_;
    sums.actual += actual;
    sums.committed += c;
    sums.remaining += remaining;
    sums.variance += variance;
    rows.push({
      code: a.code, name: a.name, budget: toNumber(b), previous: toNumber(previous), thisWeek: toNumber(week_),
      actual: toNumber(actual), committed: toNumber(c), remaining: toNumber(remaining), variance: toNumber(variance),
    });
  }
  const total: CostReportRow = {
    code: "", name: "Total", budget: toNumber(sums.budget), previous: toNumber(sums.previous), thisWeek: toNumber(sums.thisWeek),
    actual: toNumber(sums.actual), committed: toNumber(sums.committed), remaining: toNumber(sums.remaining),
    variance: toNumber(sums.variance),
  };
  return { week, rows, total };
}

export function costReportCsv(report: CostReport, currency = "USD"): string {
  const row = (r: CostReportRow) => [
    r.code, r.name, plainAmount(r.budget), plainAmount(r.previous), plainAmount(r.thisWeek), plainAmount(r.actual),
    plainAmount(r.committed), plainAmount(r.remaining), plainAmount(r.variance),
  ];
  return csvText(
    [
      [`Week of ${report.week} (${currency})`],
      ["Account", "Name", "Budget", "Previous", "This week", "To date", "Committed", "Remaining", "Variance"],
      ...report.rows.map(row),
      row(report.total),
    ],
    "B",
  );
}

// ---- budget CSV ----

export function budgetCsv(budget: Budget): string {
  const rows: string[][] = [];
  for (const { key, label } of budgetHeaderFields) {
    const value = budget.header?.[key];
    if (value !== undefined && value !== "") rows.push([label, value]);
  }
  if (rows.length > 0) rows.push([]);
  rows.push(["Account", "Detail", "Name", "Description", "Qty", "Units", "x", "Rate", "Subtotal", "Fringe %", "Total", "Actual", "Note"]);
  let out = csvText(rows, "B");
  const totals = budgetTotals(budget);
  const exact = new Map(exactAccounts(budget, true).map((a) => [a.code, a]));
  for (const account of totals.accounts) {
    const acc = exact.get(account.code)!;
    for (const line of sortLinesByDetail(acc.lines)) out += lineCsv(line, account.name);
    // The account row lines its figures up under Subtotal, Total and Actual.
    out += csvText([[
      account.code, "", `Total ${account.name}`, "", "", "", "", "",
      plainAmount(acc.subtotal), "", plainAmount(acc.subtotal + acc.fringes), plainAmount(acc.actual + acc.paid), "",
    ]], "B");
  }
  const summary = (label: string, amount: number, actual?: number) => {
    const r = ["", "", label, "", "", "", "", "", "", "", plainAmount(amount)];
    if (actual !== undefined) r.push(plainAmount(actual));
    out += csvText([r], "B");
  };
  summary("Total above the line", totals.groups.atl.total);
  summary("Total below the line", totals.groups.production.total);
  summary("Total post-production", totals.groups.post.total);
  summary("Total other", totals.groups.other.total);
  summary("Subtotal", totals.subtotal);
  summary(`Contingency ${budget.contingencyPct}%`, totals.contingency);
  if (budget.bondPct !== undefined) summary(`Bond ${budget.bondPct}%`, totals.bond);
  for (const c of budget.credits ?? []) summary(`Credit: ${c.name}`, -c.amount);
  summary("Grand total", totals.grandTotal, totals.actual);
  return out;
}

// A line's CSV row, kept per record like its figures; its account's name is the line's own code's.
const lineRows = new WeakMap<BudgetLine, string>();

function lineCsv(line: BudgetLine, accountName: string): string {
  let text = lineRows.get(line);
  if (text === undefined) {
    const { subtotal, fringe } = figuresOf(line);
    const name = line.detail !== undefined ? (subAccountName(line.detail) ?? accountName) : accountName;
    text = csvText([[
      line.account, line.detail ?? "", name, line.description, String(line.quantity), line.units, String(line.multiplier ?? 1),
      plainAmount(line.rate), plainAmount(subtotal), String(line.fringePct ?? 0), plainAmount(subtotal + fringe),
      plainAmount(line.actual ?? 0), line.note ?? "",
    ]], "B");
    lineRows.set(line, text);
  }
  return text;
}

const unitSynonyms: readonly [RegExp, BudgetUnit][] = [
  [/^allow/, "allow"],
  [/^fee/, "fee"],
  [/^(?:day|days)$/, "days"],
  [/^(?:wk|wks|week|weeks)$/, "weeks"],
  [/^(?:hr|hrs|hour|hours)$/, "hours"],
  [/^max/, "max"],
  [/^(?:each|ea|copy|copies|unit|units|pc|pcs)$/, "each"],
  [/^(?:flat|lump|ls)$/, "flat"],
];

function unitOf(cell: string): BudgetUnit {
  const lower = cell.trim().toLowerCase();
  for (const [rule, unit] of unitSynonyms) if (rule.test(lower)) return unit;
  return "flat";
}

const numberPattern = /^-?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?$/i;

/** A cell read as a number after dropping "$", commas, spaces and "%"; nothing for an empty or non-number cell. */
function readNumber(cell: string | undefined): number | undefined {
  if (cell === undefined) return undefined;
  const s = cell.replace(/[$,\s%]/g, "");
  if (!numberPattern.test(s)) return undefined;
  const n = Number(s);
  return Number.isFinite(n) ? n : undefined;
}

// Written cells carry an apostrophe before a formula start; reading takes it off again.
const unguard = (cell: string) => (/^'[=+\-@\t\r]/.test(cell) ? cell.slice(1) : cell);

const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, n));

export function importBudgetCsv(text: string, makeId: () => string): { lines: BudgetLine[]; skipped: number } {
  const rows = readCsv(text).map((r) => r.map((c) => unguard(c).trim()));
  const lower = (r: string[]) => r.map((c) => c.toLowerCase());
  const headerAt = rows.findIndex((r) => {
    const l = lower(r);
    return l.some((c) => c.startsWith("desc")) && l.includes("rate");
  });
  if (headerAt < 0) return { lines: [], skipped: 0 };
  const header = lower(rows[headerAt]);
  const col = (test: (c: string) => boolean) => header.findIndex(test);
  const cols = {
    account: col((c) => c.startsWith("acct") || /^account\b/.test(c) || c === "code"),
    detail: col((c) => c.startsWith("detail")),
    description: col((c) => c.startsWith("desc")),
    quantity: col((c) => ["qty", "quantity", "amount", "amt"].includes(c)),
    units: col((c) => c === "unit" || c === "units"),
    multiplier: col((c) => ["x", "×", "mult", "multiplier"].includes(c)),
    rate: col((c) => c === "rate"),
    fringe: col((c) => c.startsWith("fringe")),
    note: col((c) => c === "note" || c === "notes"),
  };
  const cell = (r: string[], i: number) => (i >= 0 ? (r[i] ?? "") : "");
  const lines: BudgetLine[] = [];
  let skipped = 0;
  let account: string | undefined;
  let sub: string | undefined;
  for (const r of rows.slice(headerAt + 1)) {
    const detailCell = cell(r, cols.detail);
    const accountCell = cell(r, cols.account);
    const code = (/^\d{4}[A-Z]?/.exec(detailCell) ?? /^\d{4}[A-Z]?/.exec(accountCell))?.[0];
    if (code !== undefined) {
      if (isAccountCode(code as unknown)) {
        account = code;
        sub = undefined;
      } else if (isAccountCode(code.slice(0, 2) + "00")) {
        account = code.slice(0, 2) + "00";
        sub = code;
      }
    }
    if (/^\d{4}[A-Z]?$/.test(detailCell)) sub = detailCell;
    const description = cell(r, cols.description);
    const d = description.toLowerCase();
    const a = accountCell.toLowerCase();
    const rate = readNumber(cell(r, cols.rate));
    if (/^(?:sub-total|subtotal|total|account total|fringe)/.test(d) || /^(?:account total|total)/.test(a)) continue;
    if (rate === undefined || description === "") continue;
    if (account === undefined) {
      skipped++;
      continue;
    }
    const line: BudgetLine = {
      id: makeId(),
      account,
      description: description.slice(0, productionLimits.maxShort),
      quantity: clamp(readNumber(cell(r, cols.quantity)) ?? 1, 0, 1e7),
      units: unitOf(cell(r, cols.units)),
      rate: clamp(Math.round(rate * 100), 0, 1e13),
    };
    if (sub !== undefined && sub.slice(0, 2) === account.slice(0, 2)) line.detail = sub;
    const multiplier = readNumber(cell(r, cols.multiplier));
    if (multiplier !== undefined && multiplier !== 1 && multiplier >= 0 && multiplier <= 100_000) line.multiplier = multiplier;
    const fringe = readNumber(cell(r, cols.fringe));
    if (fringe !== undefined && fringe > 0 && fringe <= 100) line.fringePct = fringe;
    const note = cell(r, cols.note);
    if (note !== "") line.note = note.slice(0, productionLimits.maxText);
    lines.push(line);
  }
  return { lines, skipped };
}
