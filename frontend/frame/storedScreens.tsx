// The places that draw the production, the budget and the post, each reading its parts from the
// project store: an edit there re-renders that place, not the app around it. Their code loads after the
// page's first frame, or when one is first shown (root/CurrentPlace.tsx).
import { memo, useCallback, useMemo } from "react";
import { ProductionScreen, type ProductionScreenProps } from "../production-ui/ProductionScreen";
import { BudgetScreen, type BudgetScreenProps, type BudgetUpdate } from "../production-ui/budget/BudgetScreen";
import { PostScreen, type PostScreenProps } from "../production-ui/post/PostScreen";
import type { Approval } from "../production/production";
import type { ProjectStore } from "../app/projectStore";
import { useProjectPart } from "../app/useProjectPart";
import { paperworkUpdater } from "../production-ui/paperwork/PaperworkList";
import type { PrevisUpdate } from "../production-ui/media/uploadMedia";
import type { ProductionUpdate } from "../production-ui/shared/productionRecord";
import type { Stored } from "./storedPlaces";

/** Updaters for the screens, each applied to the newest record of its part. */
function useUpdaters(store: ProjectStore) {
  const onProduction: (update: ProductionUpdate) => void = store.onProduction;
  const onPrevis: (update: PrevisUpdate) => void = store.onPrevis;
  const onBudget: (update: BudgetUpdate) => void = store.onBudget;
  const onPaperwork = useMemo(() => paperworkUpdater(onBudget), [onBudget]);
  return { onProduction, onPrevis, onBudget, onPaperwork };
}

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
