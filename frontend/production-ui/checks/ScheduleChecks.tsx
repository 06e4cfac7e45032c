// The schedule checks and the change notice, shown under the stripboard's bar and on the call sheets.
import { useEffect, useMemo, useState } from "react";
import { keptResult } from "../../production/keptResult";
import { findConflicts, scheduleChangeNotice, scheduleChanges } from "../../production/office";
import type { Production, Schedule } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import type { ProductionUpdate } from "../shared/productionRecord";
import { changeAddresses, mailDraft, markTold, toldCopy } from "./scheduleNotices";

/** The checks, worked out once per change of what they read (a call sheet's notes leave them be), for every screen showing them. */
const keptConflicts = keptResult(findConflicts, (p, scenes) => [p.schedules, p.contacts, p.locations, p.sceneBreakdowns, p.reports, p.tags, scenes]);

export function ScheduleConflicts({ production, scenes }: { production: Production; scenes: readonly SceneSummary[] }) {
  const found = keptConflicts(production, scenes);
  if (found.length === 0) return null;
  return (
    <details className="schedule-checks">
      <summary>
        {found.length} {found.length === 1 ? "thing" : "things"} to check in the schedule
      </summary>
      <ul>
        {found.map((c, i) => (
          <li key={i}>{c.text}</li>
        ))}
      </ul>
    </details>
  );
}

export const copiedMs = 2_000;

export function ChangeNotice(props: {
  schedule: Schedule | undefined;
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  projectTitle: string;
}) {
  const { schedule, scenes, production } = props;
  const told = schedule ? toldCopy(production, schedule) : undefined;
  const changes = useMemo(
    () => (schedule && told ? scheduleChanges(told, schedule, scenes, production) : []),
    [schedule, told, scenes, production],
  );
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), copiedMs);
    return () => clearTimeout(timer);
  }, [copied]);
  if (!schedule) return null;
  const tell = () => props.onProduction((p) => markTold(p, schedule, changes));
  if (!told)
    return (
      <p className="change-notice hint">
        <button type="button" className="link" onClick={tell}>
          Track schedule changes from here
        </button>{" "}
        and Framewick Studio will list what moves, and who to tell.
      </p>
    );
  if (changes.length === 0) return null;
  const names = new Map(production.contacts.map((c) => [c.id, c.name]));
  const message = scheduleChangeNotice(changes, props.projectTitle);
  const addresses = changeAddresses(changes, production.contacts);
  return (
    <section className="change-notice" aria-label="Schedule changes">
      <h3>
        {changes.length} {changes.length === 1 ? "change" : "changes"} to tell people about
      </h3>
      <ul>
        {changes.map((c) => (
          <li key={c.id}>
            {c.text}
            {c.contactIds.length > 0 && (
              <span className="change-who"> {c.contactIds.map((id) => names.get(id)).filter(Boolean).join(", ")}</span>
            )}
          </li>
        ))}
      </ul>
      <div className="change-actions">
        <button
          type="button"
          onClick={() =>
            void navigator.clipboard?.writeText(message).then(
              () => setCopied(true),
              () => {},
            )
          }
        >
          {copied ? "Copied" : "Copy the message"}
        </button>
        {addresses.length > 0 && (
          <a className="button" href={mailDraft(addresses, `${props.projectTitle}: schedule changes`, message)}>
            Write to {addresses.length} in Mail
          </a>
        )}
        <button type="button" onClick={tell}>
          Done, they know
        </button>
      </div>
    </section>
  );
}
