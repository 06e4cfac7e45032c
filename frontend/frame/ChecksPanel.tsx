// The checks panel beside the page: the script checks' findings, each fix applied to the newest
// document only when the same finding still stands there.
import { memo, useMemo } from "react";
import type { ScriptDocument } from "../model";
import { applyCurrentFix } from "../script-logic/checks";
import type { Issue, IssueFix } from "../script-logic/checkIssue";
import { FormatCheckPanel } from "../writer/FormatCheckPanel";

interface Props {
  issues: readonly Issue[];
  doc: ScriptDocument;
  /** Records the change made to the newest document, on the editor road. */
  onChange(change: (doc: ScriptDocument) => ScriptDocument): void;
  onSelect(blockId: string): void;
}

interface PanelFix {
  label: string;
  issue: Issue;
  fix: IssueFix;
}

export const ChecksPanel = memo(function ChecksPanel({ issues, doc, onChange, onSelect }: Props) {
  const listed = useMemo(
    () => issues.map((issue) => ({ ...issue, fixes: issue.fixes.map((fix): PanelFix => ({ label: fix.label, issue, fix })) })),
    [issues],
  );
  return <FormatCheckPanel issues={listed} doc={doc} onFix={({ issue, fix }) => onChange((d) => applyCurrentFix(d, issue, fix))} onSelect={onSelect} />;
});
