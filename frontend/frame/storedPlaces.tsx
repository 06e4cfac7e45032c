// The places that draw the production, the budget and the previs, each reading its parts from the
// project store: an edit there re-renders that place, not the app around it.
import { memo, useCallback, useDeferredValue, useMemo } from "react";
import type { ScriptDocument } from "../model";
import { SignOff } from "../production-ui/checks/SignOff";
import { ProductionScreen, type ProductionScreenProps } from "../production-ui/ProductionScreen";
import { BudgetScreen, type BudgetScreenProps, type BudgetUpdate } from "../production-ui/budget/BudgetScreen";
import { PostScreen, type PostScreenProps } from "../production-ui/post/PostScreen";
import { paperworkUpdater } from "../production-ui/paperwork/PaperworkList";
import type { PrevisUpdate } from "../production-ui/media/uploadMedia";
import type { ProductionUpdate } from "../production-ui/shared/productionRecord";
import type { Approval } from "../production/production";
import { SceneInspector } from "./SceneInspector";
import type { ProjectStore } from "../app/projectStore";
import { useProjectPart, useProjectValue } from "../app/useProjectPart";

type Stored<P, K extends keyof P> = Omit<P, K> & { store: ProjectStore };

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

type InspectorProps = Parameters<typeof SceneInspector>[0];

export function StoredSceneInspector({ store, ...props }: Stored<InspectorProps, "production">) {
  const production = useProjectPart(store, "production");
  return <SceneInspector {...props} production={production} />;
}

/** The script's text as a sign-off approves it: each block's type, a NUL and its text, one block a line. */
export const scriptSignedContent = (blocks: readonly { type: string; text: string }[]): string => blocks.map((b) => `${b.type}\u0000${b.text}`).join("\n");

/** The script draft's sign-off in the Revisions menu, on a deferred copy of the script. */
export const StoredScriptSignOff = memo(function StoredScriptSignOff({ store, doc, who }: { store: ProjectStore; doc: ScriptDocument; who: string }) {
  const approvals = useProjectValue(store, ["production"], (p) => p.production.approvals);
  const { onProduction } = useUpdaters(store);
  const deferred = useDeferredValue(doc);
  const content = useMemo(() => scriptSignedContent(deferred.blocks), [deferred.blocks]);
  const onApprove = useCallback((a: Approval) => onProduction((p) => ({ ...p, approvals: [...(p.approvals ?? []), a] })), [onProduction]);
  return <SignOff subject="script" label="Script draft" content={content} approvals={approvals ?? noApprovals} who={who} onApprove={onApprove} />;
});

const noApprovals: readonly Approval[] = [];
