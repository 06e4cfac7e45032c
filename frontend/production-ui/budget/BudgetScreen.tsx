// The budget place: the estimate, the deals, the money spent and the weekly cost report.
import { useMemo, useState } from "react";
import { syncScheduleScenes } from "../../production/stripboard";
import { ScreenTabs } from "../shared/ScreenTabs";
import { Actuals } from "./Actuals";
import type { BudgetScreenProps, BudgetTabProps } from "./budgetRecord";
import { CostReport } from "./CostReport";
import { Deals } from "./Deals";
import { Estimate } from "./Estimate";

export type { BudgetScreenProps, BudgetUpdate } from "./budgetRecord";

type Tab = "estimate" | "deals" | "actuals" | "report";
const tabs: { id: Tab; label: string }[] = [
  { id: "estimate", label: "Estimate" },
  { id: "deals", label: "Deals" },
  { id: "actuals", label: "POs and receipts" },
  { id: "report", label: "Cost report" },
];

export function BudgetScreen(outer: BudgetScreenProps) {
  const first = outer.production.schedules[0];
  const schedule = useMemo(() => (first ? syncScheduleScenes(first, outer.scenes) : undefined), [first, outer.scenes]);
  const props: BudgetTabProps = { ...outer, schedule };
  const [tab, setTab] = useState<Tab>("estimate");
  return (
    <div className="production-screen wide budget-screen">
      <ScreenTabs label="Budget" tabs={tabs} value={tab} onChange={setTab}>
        {tab === "estimate" && <Estimate {...props} />}
        {tab === "deals" && <Deals {...props} />}
        {tab === "actuals" && <Actuals {...props} />}
        {tab === "report" && <CostReport {...props} />}
      </ScreenTabs>
    </div>
  );
}
