// The format checker: the script checks' findings by severity, each with its block and its fixes.
import { useState } from "react";
import type { ScriptDocument } from "../model";

/** What the panel needs of a check's finding and its fixes. */
export interface CheckIssue<F extends { label: string } = { label: string }> {
  severity: "error" | "warning" | "suggestion";
  message: string;
  blockId?: string;
  fixes?: readonly F[];
}

type Filter = "all" | CheckIssue["severity"];
const filters: [Filter, string][] = [
  ["all", "All"],
  ["error", "Errors"],
  ["warning", "Warnings"],
  ["suggestion", "Suggestions"],
];

export const issuesShown = <I extends CheckIssue>(issues: readonly I[], filter: Filter): I[] =>
  filter === "all" ? [...issues] : issues.filter((i) => i.severity === filter);

export interface FormatCheckPanelProps<F extends { label: string }> {
  issues: readonly CheckIssue<F>[];
  doc: ScriptDocument;
  onFix: (fix: F) => void;
  onSelect: (blockId: string) => void;
}

export function FormatCheckPanel<F extends { label: string }>({ issues, doc, onFix, onSelect }: FormatCheckPanelProps<F>) {
  const [filter, setFilter] = useState<Filter>("all");
  const shown = issuesShown(issues, filter);
  const textOf = (id: string) => {
    const text = doc.blocks.find((b) => b.id === id)?.text ?? "";
    return text === "" ? "(empty)" : text.slice(0, 60);
  };
  return (
    <aside className="format-check" aria-label="Format checker" title="Format check">
      <div className="format-check-tabs" role="tablist">
        {filters.map(([id, label]) => (
          <button key={id} type="button" role="tab" aria-selected={filter === id} onClick={() => setFilter(id)}>
            {label} {issuesShown(issues, id).length}
          </button>
        ))}
      </div>
      {shown.length === 0 ? (
        <p className="format-check-clean">Nothing to fix. Clean pages.</p>
      ) : (
        <ul className="format-check-list">
          {shown.map((issue, i) => (
            <li key={i} className={`format-check-issue ${issue.severity}`}>
              <button type="button" onClick={() => issue.blockId !== undefined && onSelect(issue.blockId)}>
                <span>{issue.message}</span>
                {issue.blockId !== undefined && <span className="format-check-context">{textOf(issue.blockId)}</span>}
              </button>
              {issue.fixes?.map((fix) => (
                <button key={fix.label} type="button" className="format-check-fix" onClick={() => onFix(fix)}>
                  {fix.label}
                </button>
              ))}
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
