// The pure side of the change notice and the sign-off: telling, addresses, the mail draft, approvals.
import { newId } from "../../model";
import type { ApprovalSubject } from "../../production/enumerations";
import type { Alert, Approval, Contact, Production, Schedule } from "../../production/production";

export const keptAlerts = 200;

/** The told copy, when it is of this schedule. */
export const toldCopy = (production: Production, schedule: Schedule) =>
  production.notified && production.notified.id === schedule.id ? production.notified : undefined;

/** The production with the schedule marked as told and the changes kept as sent alerts (the last 200). */
export function markTold(production: Production, schedule: Schedule, changes: readonly Alert[]): Production {
  const alerts = changes.length
    ? [...(production.alerts ?? []), ...changes.map((a): Alert => ({ ...a, sent: true }))].slice(-keptAlerts)
    : production.alerts;
  return { ...production, notified: schedule, ...(alerts ? { alerts } : {}) };
}

const plainAddress = /^[^@\s,;]+@[^@\s,;]+$/;

/** The e-mail addresses of the changes' contacts that still exist, each once, of a plain form. */
export function changeAddresses(changes: readonly Alert[], contacts: readonly Contact[]): string[] {
  const byId = new Map(contacts.map((c) => [c.id, c]));
  const out = new Set<string>();
  for (const a of changes)
    for (const id of a.contactIds) {
      const email = byId.get(id)?.email;
      if (email && plainAddress.test(email)) out.add(email);
    }
  return [...out];
}

/** A mail draft: nobody in To, everyone in Bcc, each part percent-encoded. */
export const mailDraft = (addresses: readonly string[], subject: string, body: string) =>
  `mailto:?bcc=${encodeURIComponent(addresses.join(","))}&subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;

/** A new approval of the content by `who`, or "Producer" when the name is blank. */
export function approval(
  subject: ApprovalSubject,
  refId: string | undefined,
  label: string,
  fingerprint: string,
  who: string,
  at: Date,
): Approval {
  return {
    id: newId("ap"),
    subject,
    ...(refId !== undefined ? { refId } : {}),
    label,
    by: who.trim() || "Producer",
    at: at.toISOString(),
    decision: "approved",
    fingerprint,
  };
}
