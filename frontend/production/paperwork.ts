// Releases and permits belong in the budget; older records carried them in the production.
import type { Budget } from "./budget";
import { productionLimits, type Paperwork, type Production } from "./production";

/** The list with the items whose ids it does not hold yet appended; the same list when none is new. */
export function mergePaperwork(list: readonly Paperwork[], more: readonly Paperwork[]): Paperwork[] {
  const ids = new Set(list.map((p) => p.id));
  const added: Paperwork[] = [];
  for (const p of more) {
    // The list stops where the sanitiser stops reading it.
    if (list.length + added.length >= productionLimits.maxRecords) break;
    if (ids.has(p.id)) continue;
    ids.add(p.id);
    added.push(p);
  }
  return added.length === 0 ? (list as Paperwork[]) : [...list, ...added];
}

/** Releases and permits live in the budget: a production that still carries them (an older file) hands them over. */
export function movePaperworkToBudget(production: Production, budget: Budget): { production: Production; budget: Budget } {
  if (production.paperwork === undefined) return { production, budget };
  const { paperwork, ...rest } = production;
  const merged = mergePaperwork(budget.paperwork ?? [], paperwork);
  return { production: rest, budget: merged.length === 0 || merged === budget.paperwork ? budget : { ...budget, paperwork: merged } };
}
