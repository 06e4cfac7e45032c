// A producer's sign-off on a piece of work, and whether it changed since.
import { useMemo } from "react";
import { approvalSubjectLabels, type ApprovalSubject } from "../../production/enumerations";
import { contentFingerprint, latestApproval } from "../../production/office";
import type { Approval } from "../../production/production";
import { approval } from "./scheduleNotices";

export function SignOff(props: {
  subject: ApprovalSubject;
  refId?: string;
  label: string;
  content: string;
  /** The newest content, where `content` follows it late: a sign-off takes its fingerprint. */
  newest?: () => string;
  approvals: readonly Approval[];
  who: string;
  onApprove: (approval: Approval) => void;
  readOnly?: boolean;
}) {
  const { subject, refId, content, approvals } = props;
  const fingerprint = useMemo(() => contentFingerprint(content), [content]);
  const latest = latestApproval(approvals, subject, refId, fingerprint);
  const who = props.who.trim() || "Producer";
  return (
    <span className={"sign-off" + (latest?.changed ? " changed" : "")}>
      {latest && (
        <span className="sign-off-state">
          {latest.approval.decision === "approved" ? "Approved by " : "Changes asked by "}
          {latest.approval.by} {new Date(latest.approval.at).toLocaleDateString()}
          {latest.changed && <strong> · changed since</strong>}
        </span>
      )}
      {!props.readOnly && (!latest || latest.changed) && (
        <button
          type="button"
          title={`Sign off on this ${approvalSubjectLabels[subject].toLowerCase()} as ${who}`}
          onClick={() => {
            const signed = props.newest ? contentFingerprint(props.newest()) : fingerprint;
            props.onApprove(approval(subject, refId, props.label, signed, props.who, new Date()));
          }}
        >
          Sign off
        </button>
      )}
    </span>
  );
}
