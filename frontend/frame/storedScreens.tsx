// The places that draw the production, the budget and the post, each reading its parts from the
// project store: an edit there re-renders that place, not the app around it. Loaded when one is first shown.
import { memo, useCallback } from "react";
import { ProductionScreen, type ProductionScreenProps } from "../production-ui/ProductionScreen";
import { BudgetScreen, type BudgetScreenProps } from "../production-ui/budget/BudgetScreen";
import { PostScreen, type PostScreenProps } from "../production-ui/post/PostScreen";
import type { Approval } from "../production/production";
import { useProjectPart } from "../app/useProjectPart";
import { useUpdaters, type Stored } from "./storedPlaces";

const noPaperwork: readonly never[] = [];

export const StoredProductionScreen = memo(function StoredProductionScreen({
  store,
  ...props
}: Stored<ProductionScreenProps, "production" | "onProduction" | "previs" | "onPrevis" | "paperwork" | "onPaperwork">) {
  const production = useProjectPart(store, "production");
  const previs = useProjectPart(store, "previs");
  const paperwork = useProjectPart(store, "budget").paperwork ?? noPaperwork;
  const { onProduction, onPrevis, onPaperwork } = useUpdaters(store);
  return (
    <ProductionScreen
      {...props}
      production={production}
      onProduction={onProduction}
      previs={previs}
      onPrevis={onPrevis}
      paperwork={paperwork}
      onPaperwork={onPaperwork}
    />
  );
});

export const StoredPostScreen = memo(function StoredPostScreen({ store, ...props }: Stored<PostScreenProps, "production" | "onProduction">) {
  const production = useProjectPart(store, "production");
  const { onProduction } = useUpdaters(store);
  return <PostScreen {...props} production={production} onProduction={onProduction} />;
});

export const StoredBudgetScreen = memo(function StoredBudgetScreen({
  store,
  ...props
}: Stored<BudgetScreenProps, "budget" | "onBudget" | "production" | "onApprove">) {
  const budget = useProjectPart(store, "budget");
  const production = useProjectPart(store, "production");
  const { onBudget, onProduction } = useUpdaters(store);
  const onApprove = useCallback((a: Approval) => onProduction((p) => ({ ...p, approvals: [...(p.approvals ?? []), a] })), [onProduction]);
  return <BudgetScreen {...props} budget={budget} onBudget={onBudget} production={production} onApprove={onApprove} />;
});
