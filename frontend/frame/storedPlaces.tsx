// The frame's parts that read the production from the project store: the scene's details and the
// script's sign-off. The places that draw the production, the budget and the post are storedScreens.tsx.
import { memo, useCallback, useDeferredValue, useMemo } from "react";
import type { ScriptDocument } from "../model";
import { SignOff } from "../production-ui/checks/SignOff";
import type { Approval } from "../production/production";
import { SceneInspector } from "./SceneInspector";
import type { ProjectStore } from "../app/projectStore";
import { useProjectPart, useProjectValue } from "../app/useProjectPart";

export type Stored<P, K extends keyof P> = Omit<P, K> & { store: ProjectStore };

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
  const onProduction = store.onProduction;
  const deferred = useDeferredValue(doc);
  const content = useMemo(() => scriptSignedContent(deferred.blocks), [deferred.blocks]);
  const onApprove = useCallback((a: Approval) => onProduction((p) => ({ ...p, approvals: [...(p.approvals ?? []), a] })), [onProduction]);
  return <SignOff subject="script" label="Script draft" content={content} approvals={approvals ?? noApprovals} who={who} onApprove={onApprove} />;
});

const noApprovals: readonly Approval[] = [];
