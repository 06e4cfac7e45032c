// What the budget's tabs receive, and the record helper they share.
import type { Budget } from "../../production/budget";
import type { Approval, Production, Schedule } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";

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

/** The screen's inputs with the first schedule brought up to date with the script, or none. */
export type BudgetTabProps = BudgetScreenProps & { schedule: Schedule | undefined };

/** A copy of `o` without `key`. */
export function without<T extends object, K extends keyof T>(o: T, key: K): T {
  const { [key]: _gone, ...rest } = o;
  return rest as T;
}

/**
 * What the budget's sign-off fingerprints: the lines, the contingency and bond per cent and the
 * applied credits. Deals, receipts and purchase orders leave an approval standing.
 */
export function budgetSignOffContent(budget: Pick<Budget, "lines" | "contingencyPct" | "bondPct" | "credits">): string {
  return JSON.stringify([budget.lines, budget.contingencyPct, budget.bondPct ?? 0, budget.credits ?? []]);
}
