// The breakdown printed and exported, and reviewed after rewrites.
import { useState } from "react";
import { sendNotice } from "../../app/notices";
import type { ScriptDocument } from "../../model";
import { removeTag, unanchorTag } from "../../production/breakdown";
import { breakdownSheetsCsv, dailyTotalsCsv, elementsCsv, oneLinerCsv, safetyReportCsv } from "../../production/csv";
import type { Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { markSceneReviewed, type BreakdownReview } from "../../production/suggestions";
import type { CategoryIndex } from "./categoryIndex";
import { makePdf, offerDownload } from "../shared/files";
import type { DownloadKind } from "../shared/downloadNames";
import { sceneLabel, sceneNumber, type ProductionUpdate } from "../shared/productionRecord";

export function BreakdownReports({
  production,
  scenes,
  doc,
  projectTitle,
  categories,
  review,
  commercial,
  onProduction,
  onOpenScene,
}: {
  production: Production;
  scenes: readonly SceneSummary[];
  doc: ScriptDocument;
  projectTitle: string;
  categories: CategoryIndex;
  review: BreakdownReview;
  commercial: boolean;
  onProduction: (update: ProductionUpdate) => void;
  onOpenScene: (sceneId: string) => void;
}) {
  const [department, setDepartment] = useState("all");
  const [scheduleId, setScheduleId] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const chosen = department === "all" ? undefined : department;
  const deptLabel = chosen === undefined ? undefined : categories.get(chosen).label.toLowerCase();
  const schedule = production.schedules.find((s) => s.id === scheduleId) ?? production.schedules[0];
  const csv = (text: string, kind: DownloadKind) => offerDownload(kind, text, projectTitle, deptLabel);
  const pdf = async (make: () => Promise<Uint8Array>, kind: DownloadKind) => {
    setBusy(true);
    try {
      offerDownload(kind, await makePdf(make), projectTitle, deptLabel);
    } catch {
      sendNotice("Could not make the breakdown PDF.");
    } finally {
      setBusy(false);
    }
  };
  const position = new Map(scenes.map((s, i) => [s.id, i]));
  const numberOf = (sceneId: string) => {
    const i = position.get(sceneId);
    return i === undefined ? "?" : sceneNumber(scenes[i], i);
  };
  const nothingToReview = review.changedScenes.length === 0 && review.lostTags.length === 0 && review.orphanTags.length === 0;
  const orphanIds = new Set(review.orphanTags.map((t) => t.id));

  return (
    <section className="breakdown-reports" aria-label="Reports">
      <h3>Print and export</h3>
      <dl className="report-list">
        <dt>
          <button
            type="button"
            disabled={busy}
            onClick={() =>
              void pdf(
                async () =>
                  (await import("../../production/pdf/breakdownSheets")).breakdownSheetsPdf({ scenes, production, projectTitle, commercial }),
                "breakdownSheets",
              )
            }
          >
            Breakdown sheets (PDF)
          </button>
        </dt>
        <dd>One page per scene, in the standard colors.</dd>
        <dt className="report-choice">
          <label>
            Department for the reports below:{" "}
            <select value={department} onChange={(e) => setDepartment(e.target.value)}>
              <option value="all">All departments</option>
              {categories.all.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.label}
                </option>
              ))}
            </select>
          </label>
        </dt>
        <dt>
          <button
            type="button"
            disabled={busy}
            onClick={() =>
              void pdf(
                async () =>
                  (await import("../../production/pdf/elementDetail")).elementDetailPdf({ scenes, production, projectTitle, category: chosen }),
                "elementDetail",
              )
            }
          >
            Element detail (PDF)
          </button>
        </dt>
        <dd>Each element with its picture, status, cost, vendor, notes, what comes with it, and every scene with its quantity and note.</dd>
        <dt>
          <button type="button" onClick={() => csv(elementsCsv(production, scenes, chosen), "elementReport")}>
            Element report (CSV)
          </button>
        </dt>
        <dd>Each element with its scenes, pages, quantity, status, cost and vendor.</dd>
        <dt>
          <button
            type="button"
            onClick={() =>
              csv(
                breakdownSheetsCsv(production, scenes, chosen === undefined ? undefined : [chosen]),
                "breakdownSummary",
              )
            }
          >
            Breakdown summary (CSV)
          </button>
        </dt>
        <dd>
          One row per scene with its header, flags and {deptLabel ?? "every category"}, for a spreadsheet or scheduling software.
        </dd>
        <dt>
          <button type="button" onClick={() => csv(safetyReportCsv(production, scenes), "safetyReport")}>
            Safety report (CSV)
          </button>
        </dt>
        <dd>
          Every flagged scene (minors, stunts, weapons, intimacy, fire, water…) and what's behind the flag, for the safety meeting and
          insurance.
        </dd>
      </dl>

      <h3>From the schedule</h3>
      {production.schedules.length > 1 && (
        <label className="report-choice">
          Which schedule{" "}
          <select value={schedule?.id} onChange={(e) => setScheduleId(e.target.value)}>
            {production.schedules.map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
          </select>
        </label>
      )}
      <dl className="report-list">
        <dt>
          <button type="button" onClick={() => csv(oneLinerCsv(production, scenes, schedule), "oneLiner")}>
            One-liner (CSV)
          </button>
        </dt>
        <dd>
          {schedule
            ? "Each scene on one line in shooting order, with day breaks and cast numbers."
            : "Each scene on one line in script order. Make a stripboard to get shooting order."}
        </dd>
        <dt>
          <button type="button" disabled={!schedule} onClick={() => schedule && csv(dailyTotalsCsv(production, scenes, schedule), "dailyTotals")}>
            Daily category totals (CSV)
          </button>
        </dt>
        <dd>{schedule ? "How many of each category every shoot day needs, to spot the heavy days." : "Needs a stripboard first."}</dd>
      </dl>

      <h3>After rewrites</h3>
      {nothingToReview && (
        <p className="hint">The breakdown is in step with the script. Scenes you mark as checked are watched for rewrites.</p>
      )}
      {review.changedScenes.length > 0 && (
        <section aria-label="Rewritten since checked">
          <h4>Rewritten since checked</h4>
          <ul className="review-list">
            {review.changedScenes.map((id) => {
              const i = position.get(id);
              return (
                <li key={id}>
                  <button type="button" className="link-button" onClick={() => onOpenScene(id)}>
                    {i === undefined ? "?" : sceneLabel(scenes[i], i)}
                  </button>{" "}
                  <button type="button" onClick={() => onProduction((p) => markSceneReviewed(p, doc, id))}>
                    Looks right
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      )}
      {review.lostTags.length > 0 && (
        <section aria-label="Tagged words no longer in the script">
          <h4>Tagged words no longer in the script</h4>
          <ul className="review-list">
            {review.lostTags.map((t) => (
              <li key={t.id}>
                {t.name} · {categories.get(t.category).label} · scene {numberOf(t.sceneId)}{" "}
                <button type="button" onClick={() => onProduction((p) => unanchorTag(p, t.id))}>
                  Keep it
                </button>{" "}
                <button type="button" onClick={() => onProduction((p) => removeTag(p, t.id))}>
                  Remove
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
      {review.orphanTags.length > 0 && (
        <section aria-label="Tags for scenes that were cut">
          <h4>Tags for scenes that were cut</h4>
          <p>
            {review.orphanTags.map((t) => t.name).join(", ")}{" "}
            <button
              type="button"
              onClick={() => onProduction((p) => ({ ...p, tags: p.tags.filter((t) => !orphanIds.has(t.id)) }))}
            >
              Remove these {review.orphanTags.length}
            </button>
          </p>
        </section>
      )}
    </section>
  );
}
