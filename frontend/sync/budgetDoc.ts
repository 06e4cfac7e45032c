// The budget as a shared document: lines and paperwork by id with their position as `order`, and the
// settings. Deals and expenses stay in the project file.
import * as Y from "yjs";
import type { Budget, BudgetLine } from "../production/budget";
import { chartVersion } from "../production/chartOfAccounts";
import type { Paperwork } from "../production/production";
import { compareText, jsonCopy, jsonText, setIfChanged } from "./jsonText";

export const budgetDocName = "budget";

type Ordered<T> = T & { order: number };

// Each stored entry with `order` taken off, once, so an unchanged line reads back as the same object.
const stripped = new WeakMap<object, unknown>();

function writeOrdered(map: Y.Map<unknown>, items: readonly { id: string }[]): void {
  const ids = new Set<string>();
  items.forEach((item, order) => {
    if (ids.has(item.id)) return;
    ids.add(item.id);
    const value = { ...jsonCopy(item), order };
    if (jsonText(map.get(item.id)) !== jsonText(value)) {
      map.set(item.id, value);
      stripped.set(value, item);
    }
  });
  for (const key of [...map.keys()]) if (!ids.has(key)) map.delete(key);
}

function readOrdered<T>(map: Y.Map<unknown>): T[] {
  const entries = [...map.entries()] as [string, Ordered<T>][];
  const orderOf = (v: Ordered<T>) => (typeof v?.order === "number" && Number.isFinite(v.order) ? v.order : 0);
  entries.sort((a, b) => orderOf(a[1]) - orderOf(b[1]) || compareText(a[0], b[0]));
  return entries.map(([, value]) => {
    let item = stripped.get(value as object) as T | undefined;
    if (!item) {
      const { order: _order, ...rest } = value;
      item = rest as T;
      stripped.set(value as object, item);
    }
    return item;
  });
}

export function writeBudgetDoc(doc: Y.Doc, budget: Budget, origin: unknown): void {
  doc.transact(() => {
    writeOrdered(doc.getMap("lines"), budget.lines);
    writeOrdered(doc.getMap("paperwork"), budget.paperwork ?? []);
    const settings = doc.getMap<unknown>("settings");
    setIfChanged(settings, "currency", budget.currency);
    setIfChanged(settings, "contingencyPct", budget.contingencyPct);
    setIfChanged(settings, "chart", budget.chart ?? chartVersion);
    for (const key of ["bondPct", "credits", "header"] as const) {
      const value = budget[key];
      if (value === undefined) {
        if (settings.has(key)) settings.delete(key);
      } else if (jsonText(settings.get(key)) !== jsonText(value)) settings.set(key, jsonCopy(value));
    }
  }, origin);
}

export function readBudgetDoc(doc: Y.Doc): Budget {
  const settings = doc.getMap<unknown>("settings");
  const lines = readOrdered<BudgetLine>(doc.getMap("lines"));
  const paperwork = readOrdered<Paperwork>(doc.getMap("paperwork"));
  const out: Record<string, unknown> = {};
  if (paperwork.length) out.paperwork = paperwork;
  out.currency = settings.get("currency") ?? "USD";
  out.contingencyPct = settings.get("contingencyPct") ?? 10;
  // No chart with lines present reads as an old chart, which the budget's sanitiser maps.
  if (settings.has("chart")) out.chart = settings.get("chart");
  else if (!lines.length) out.chart = chartVersion;
  for (const key of ["bondPct", "credits", "header"] as const) if (settings.has(key)) out[key] = settings.get(key);
  out.lines = lines;
  return out as unknown as Budget;
}
