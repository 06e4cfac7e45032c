// The long production tables alone on a page, over a production and a budget kept in the page, for
// their browser test: `elsewhere` changes one field of a stored record the way an edit synced from
// another device does, outside the page's events.
import "./processShim";
import { createElement, useState } from "react";
import { createRoot } from "react-dom/client";
import type { Budget } from "../production/budget";
import type { Production } from "../production/production";
import type { SceneSummary } from "../production/sceneSummary";
import { BudgetScreen } from "../production-ui/budget/BudgetScreen";
import { CastAndCrew } from "../production-ui/people/CastAndCrew";
import { TakeLogger } from "../production-ui/onset/TakeLogger";
import { PostScreen } from "../production-ui/post/PostScreen";
import { ShotList } from "../production-ui/schedule/ShotList";
import { parseFountain } from "../formats/fountain";

export type TablesPlace = "post" | "budget" | "shots" | "takes" | "people";
export interface Stored {
  production: Production;
  budget: Budget;
}
/** One field of the record of that id, in a list of the production or the budget. */
export interface FieldWrite {
  record: keyof Stored;
  list: string;
  id: string;
  key: string;
  value: unknown;
}

const doc = parseFountain("Title: Long\n\nINT. HALL - DAY\n\nMARA\nHello.\n", "feature");
const scenes: SceneSummary[] = [
  { id: "s1", number: "1", heading: "INT. HALL - DAY", setting: "INT", location: "HALL", time: "DAY", page: 1, eighths: 8, speaking: ["MARA"], omitted: false },
];
const day = { day: { id: "d1", label: "Day 1", date: "2026-04-01" }, sceneIds: ["s1"], eighths: 8 };

function withField<R extends object>(record: R, { list, id, key, value }: FieldWrite): R {
  const items = (record as Record<string, { id: string }[]>)[list];
  return { ...record, [list]: items.map((x) => (x.id === id ? { ...x, [key]: value } : x)) };
}

function Harness({ place, start }: { place: TablesPlace; start: Stored }) {
  const [production, setProduction] = useState(start.production);
  const [budget, setBudget] = useState(start.budget);
  const g = globalThis as { stored?: Stored; elsewhere?: (write: FieldWrite) => void };
  g.stored = { production, budget };
  g.elsewhere = (write) => (write.record === "budget" ? setBudget((b) => withField(b, write)) : setProduction((p) => withField(p, write)));
  const onProduction = (u: (p: Production) => Production) => setProduction((p) => u(p));
  const common = { production, onProduction, scenes };
  const body =
    place === "post"
      ? createElement(PostScreen, { ...common, doc, projectTitle: "Long" })
      : place === "budget"
        ? createElement(BudgetScreen, { budget, onBudget: (u) => setBudget((b) => u(b)), scenes, production, projectTitle: "Long", who: "Ada", onApprove: () => {} })
        : place === "shots"
          ? createElement(ShotList, common)
          : place === "people"
            ? createElement(CastAndCrew, common)
            : createElement(TakeLogger, {
                ...common,
                day,
                dayTakes: (production.takes ?? []).filter((t) => t.dayId === "d1"),
                onToast: () => {},
                now: () => new Date(2026, 3, 1, 10),
              });
  return createElement("div", { className: "production-screen wide" }, body);
}

Object.assign(globalThis, {
  mountTables: (place: TablesPlace, start: Stored) => {
    const host = document.createElement("div");
    document.body.append(host);
    createRoot(host).render(createElement(Harness, { place, start }));
  },
});
