// The budget as a shared document, merged by field: lines, paperwork and credits each a map from id to
// a map of the item's fields ("r:" and the list's name) with their order keys beside ("k:" and the
// name), the header a map of its fields, and the settings. Deals and expenses stay in the project file.
//
// The earlier form (lines and paperwork as plain values carrying their position as `order`, credits
// and header as plain settings) is still read while a document has nothing newer, and is moved over
// on the first write.
import * as Y from "yjs";
import type { Budget, BudgetLine } from "../production/budget";
import { chartVersion } from "../production/chartOfAccounts";
import type { Paperwork } from "../production/production";
import { compareText, setIfChanged } from "./jsonText";
import { finiteNumber, isJsonValue, jsonRecord, type PlainRecord } from "./peerValues";
import { listShapes } from "./productionDoc";
import { clearMap, hasFieldForm, readFields, readList, writeFields, writeList, type ListMaps, type ListShape } from "./recordLists";

export const budgetDocName = "budget";

const budgetLists = { lines: { kind: "records", idField: "id" }, paperwork: listShapes.paperwork, credits: { kind: "records", idField: "id" } } satisfies Record<
  string,
  ListShape
>;
type BudgetList = keyof typeof budgetLists;

export const budgetListMaps = (doc: Y.Doc, name: BudgetList): ListMaps => ({ items: doc.getMap(`r:${name}`), order: doc.getMap(`k:${name}`) });
export const budgetHeaderMap = (doc: Y.Doc): Y.Map<unknown> => doc.getMap("header");
const settingsMap = (doc: Y.Doc): Y.Map<unknown> => doc.getMap("settings");

const inFieldForm = (doc: Y.Doc): boolean =>
  hasFieldForm([...(Object.keys(budgetLists) as BudgetList[]).map((name) => budgetListMaps(doc, name).items), budgetHeaderMap(doc)]);

export function writeBudgetDoc(doc: Y.Doc, budget: Budget, origin: unknown): void {
  doc.transact(() => {
    const earlier = !inFieldForm(doc);
    writeList(budgetListMaps(doc, "lines"), budget.lines, budgetLists.lines);
    writeList(budgetListMaps(doc, "paperwork"), budget.paperwork ?? [], budgetLists.paperwork);
    writeList(budgetListMaps(doc, "credits"), budget.credits ?? [], budgetLists.credits);
    writeFields(budgetHeaderMap(doc), budget.header ?? {});
    const settings = settingsMap(doc);
    setIfChanged(settings, "currency", budget.currency);
    setIfChanged(settings, "contingencyPct", budget.contingencyPct);
    setIfChanged(settings, "chart", budget.chart ?? chartVersion);
    if (budget.bondPct === undefined) {
      if (settings.has("bondPct")) settings.delete("bondPct");
    } else setIfChanged(settings, "bondPct", budget.bondPct);
    if (earlier) {
      clearMap(doc.getMap("lines"));
      clearMap(doc.getMap("paperwork"));
      for (const key of ["credits", "header"]) if (settings.has(key)) settings.delete(key);
    }
  }, origin);
}

export function readBudgetDoc(doc: Y.Doc): Budget {
  const earlier = !inFieldForm(doc);
  const settings = settingsMap(doc);
  // A setting that is not plain JSON counts as absent.
  const setting = (key: string): unknown => {
    const value = settings.get(key);
    return value !== undefined && isJsonValue(value) ? value : undefined;
  };
  const lines = earlier ? readEarlierList<BudgetLine>(doc.getMap("lines")) : (readList(budgetListMaps(doc, "lines"), budgetLists.lines) as unknown as BudgetLine[]);
  const paperwork = earlier ? readEarlierList<Paperwork>(doc.getMap("paperwork")) : readList(budgetListMaps(doc, "paperwork"), budgetLists.paperwork);
  const out: Record<string, unknown> = {};
  if (paperwork.length) out.paperwork = paperwork;
  out.currency = setting("currency") ?? "USD";
  out.contingencyPct = setting("contingencyPct") ?? 10;
  // No chart with lines present reads as an old chart, which the budget's sanitiser maps.
  const chart = setting("chart");
  if (chart !== undefined) out.chart = chart;
  else if (!lines.length) out.chart = chartVersion;
  const bond = setting("bondPct");
  if (bond !== undefined) out.bondPct = bond;
  if (earlier) {
    for (const key of ["credits", "header"]) {
      const value = setting(key);
      if (value !== undefined) out[key] = value;
    }
  } else {
    const credits = readList(budgetListMaps(doc, "credits"), budgetLists.credits);
    if (credits.length) out.credits = credits;
    const header = readFields(budgetHeaderMap(doc));
    if (header) out.header = header;
  }
  out.lines = lines;
  return out as unknown as Budget;
}

// ---- the earlier form ----

// Each stored entry with `order` taken off, once, so an unchanged line reads back as the same object.
const stripped = new WeakMap<object, unknown>();

/** The map's plain records by their `order`; anything else a peer put there is left out. */
function readEarlierList<T>(map: Y.Map<unknown>): T[] {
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
