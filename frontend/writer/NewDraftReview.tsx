// The review of a new draft matched scene by scene, before it is brought in.
import { useState } from "react";
import { Popover } from "../ui/Popover";
import type { DraftChange } from "./newDraft";

const kindLabels: Record<DraftChange["kind"], string> = { same: "Same", changed: "Rewritten", added: "New", cut: "Cut" };

/** What bringing the draft in does, in one paragraph. */
export function draftReviewText(changes: readonly DraftChange[]): string {
  const added = changes.filter((c) => c.kind === "added").length;
  const cuts = changes.filter((c) => c.kind === "cut");
  const cutTags = cuts.reduce((sum, c) => sum + c.tags, 0);
  const lost = changes.reduce((sum, c) => sum + c.lostTags.length, 0);
  let text = "Bringing it in this way keeps the breakdown, shots, storyboards and schedule with their scenes and keeps scene numbers.";
  if (added > 0) text += " New scenes get letters (5A) if the script is numbered.";
  if (cuts.length > 0) {
    const tagged = cutTags > 0 ? ` (with ${cutTags} tagged ${cutTags === 1 ? "item" : "items"})` : "";
    text += ` Cut scenes${tagged} stay listed as omitted when the script is numbered.`;
  }
  if (lost === 1) text += " 1 tagged word isn't in the new text any more; it stays on the sheet for you to check.";
  else if (lost > 1) text += ` ${lost} tagged words aren't in the new text any more; they stay on the sheet for you to check.`;
  return text;
}

export function NewDraftReview({
  name,
  kind,
  changes,
  onKeep,
  onReplace,
  onCompare,
  onClose,
}: {
  name: string;
  kind: string;
  changes: readonly DraftChange[];
  onKeep: () => void;
  onReplace: () => void;
  onCompare?: () => void;
  onClose: () => void;
}) {
  const [showSame, setShowSame] = useState(false);
  const count = (k: DraftChange["kind"]) => changes.filter((c) => c.kind === k).length;
  const same = count("same");
  const rows = showSame ? changes : changes.filter((c) => c.kind !== "same");
  return (
    <Popover title="A new draft" wide onClose={onClose}>
      <p>
        {name} ({kind}) looks like a new draft of this script. Matched scene by scene:
      </p>
      <p className="draft-counts">
        <span>{same} the same</span> <span>{count("changed")} rewritten</span> <span>{count("added")} new</span>{" "}
        <span>{count("cut")} cut</span>
      </p>
      <p>{draftReviewText(changes)}</p>
      <ul className="draft-changes">
        {rows.map((c, i) => (
          <li key={`${c.kind}:${c.sceneId}:${i}`} className={`draft-change ${c.kind}`}>
            <span className="draft-kind">{kindLabels[c.kind]}</span> <span className="draft-number">{c.number ?? ""}</span>{" "}
            <span className="draft-heading">{c.heading}</span>
            {c.tags > 0 && <span className="draft-tags"> {c.tags} tagged</span>}
            {c.lostTags.length > 0 && (
              <span className="draft-lost">
                {" · check "}
                {c.lostTags.slice(0, 3).join(", ")}
                {c.lostTags.length > 3 ? "…" : ""}
              </span>
            )}
          </li>
        ))}
      </ul>
      {same > 0 && (
        <button type="button" className="link" onClick={() => setShowSame(!showSame)}>
          {showSame ? "Hide unchanged scenes" : `Show the ${same} unchanged scenes too`}
        </button>
      )}
      <div className="dialog-buttons">
        <button type="button" autoFocus onClick={onKeep}>
          Bring it in and keep the breakdown
        </button>
        <button type="button" onClick={onReplace}>
          Open it on its own
        </button>
        {onCompare && (
          <button type="button" onClick={onCompare}>
            See every change
          </button>
        )}
        <button type="button" onClick={onClose}>
          Not now
        </button>
      </div>
    </Popover>
  );
}
