// The budget record: settings, lines on the chart of accounts, deals, money
// spent, credits, and the releases and permits.
import { chartVersion } from "./chartOfAccounts";
import type { Paperwork } from "./production";

export const budgetUnits = ["flat", "allow", "fee", "days", "weeks", "hours", "each", "max"] as const;
export type BudgetUnit = (typeof budgetUnits)[number];

export const dealUnitLabels = { day: "a day", week: "a week", flat: "flat" } as const;
export type DealUnit = keyof typeof dealUnitLabels;

export const expenseKindLabels = { po: "Purchase order", invoice: "Invoice", receipt: "Receipt" } as const;
export type ExpenseKind = keyof typeof expenseKindLabels;

export const budgetHeaderFields = [
  { key: "director", label: "Director" },
  { key: "producers", label: "Producers" },
  { key: "preparedBy", label: "Prepared by" },
  { key: "location", label: "Location" },
  { key: "scriptDated", label: "Script dated" },
  { key: "budgetDate", label: "Budget date" },
  { key: "format", label: "Format" },
  { key: "delivery", label: "Delivery" },
  { key: "dga", label: "DGA" },
  { key: "sag", label: "SAG-AFTRA" },
  { key: "crewUnion", label: "Crew" },
  { key: "prepStart", label: "Prep start" },
  { key: "shootDates", label: "Shoot dates" },
  { key: "shootDays", label: "Total shoot days" },
  { key: "postWeeks", label: "Post" },
] as const;
export type BudgetHeaderKey = (typeof budgetHeaderFields)[number]["key"];
export type BudgetHeader = { [K in BudgetHeaderKey]?: string };

export interface BudgetLine {
  id: string;
  account: string;
  description: string;
  quantity: number;
  units: BudgetUnit;
  rate: number;
  detail?: string;
  multiplier?: number;
  fringePct?: number;
  actual?: number;
  note?: string;
}

export interface Deal {
  contactId: string;
  rate: number;
  unit: DealUnit;
  kitFee?: number;
  notes?: string;
}

export interface Expense {
  id: string;
  kind: ExpenseKind;
  date: string;
  account: string;
  vendor: string;
  description: string;
  amount: number;
  paid: boolean;
  lineId?: string;
  number?: string;
  image?: string;
}

export interface BudgetCredit {
  id: string;
  name: string;
  amount: number;
}

export interface Budget {
  currency: string;
  contingencyPct: number;
  chart: number;
  lines: BudgetLine[];
  bondPct?: number;
  header?: BudgetHeader;
  credits?: BudgetCredit[];
  deals?: Deal[];
  expenses?: Expense[];
  paperwork?: Paperwork[];
}

/** The default budget. */
export function emptyBudget(): Budget {
  return { currency: "USD", contingencyPct: 10, chart: chartVersion, lines: [] };
}
