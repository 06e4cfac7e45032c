// The budget as a shared document: lines and paperwork by id with their position as `order`, and the
// settings. Deals and expenses stay in the project file.
import * as Y from "yjs";
import type { Budget, BudgetLine } from "../production/budget";
import { chartVersion } from "../production/chartOfAccounts";
import type { Paperwork } from "../production/production";
import { compareText, jsonCopy, jsonText, setIfChanged } from "./jsonText";
import { finiteNumber, isJsonValue, jsonRecord, type PlainRecord } from "./peerValues";

export const budgetDocName = "budget";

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

/** The map's plain records by their `order`; anything else a peer put there is left out. */
function readOrdered<T>(map: Y.Map<unknown>): T[] {
  const entries: [string, PlainRecord][] = [];
  for (const [id, value] of map.entries()) {
    const record = jsonRecord(value);
    if (record) entries.push([id, record]);
  }
  const orderOf = (v: PlainRecord) => finiteNumber(v.order) ?? 0;
  entries.sort((a, b) => orderOf(a[1]) - orderOf(b[1]) || compareText(a[0], b[0]));
  return entries.map(([, value]) => {
    let item = stripped.get(value) as T | undefined;
    if (!item) {
      const { order: _order, ...rest } = value;
      item = rest as T;
      stripped.set(value, item);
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
  // A setting that is not plain JSON counts as absent.
  const setting = (key: string): unknown => {
    const value = settings.get(key);
    return value !== undefined && isJsonValue(value) ? value : undefined;
  };
  const lines = readOrdered<BudgetLine>(doc.getMap("lines"));
  const paperwork = readOrdered<Paperwork>(doc.getMap("paperwork"));
  const out: Record<string, unknown> = {};
  if (paperwork.length) out.paperwork = paperwork;
  out.currency = setting("currency") ?? "USD";
  out.contingencyPct = setting("contingencyPct") ?? 10;
  // No chart with lines present reads as an old chart, which the budget's sanitiser maps.
  const chart = setting("chart");
  if (chart !== undefined) out.chart = chart;
  else if (!lines.length) out.chart = chartVersion;
  for (const key of ["bondPct", "credits", "header"] as const) {
    const value = setting(key);
    if (value !== undefined) out[key] = value;
  }
  out.lines = lines;
  return out as unknown as Budget;
}
