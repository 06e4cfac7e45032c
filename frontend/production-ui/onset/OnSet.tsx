// On set, day by day: the take log and the daily production report of the picked shoot day.
import { useMemo, useState } from "react";
import { sendNotice } from "../../app/notices";
import { localDateText } from "../../production/clock";
import { pickedDay, takeLogCsv } from "../../production/onSet";
import type { Production, Schedule } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { scheduleDays } from "../../production/stripboard";
import type { ToastSpec } from "../../ui/Toast";
import { DailyReportForm } from "./DailyReportForm";
import { makePdf, offerDownload } from "../shared/files";
import type { ProductionUpdate } from "../shared/productionRecord";
import { ScreenTabs } from "../shared/ScreenTabs";
import { TakeLogger } from "./TakeLogger";
import { ShootDayList, ShootDayTitle } from "../shared/ShootDayList";

export interface OnSetProps {
  scenes: readonly SceneSummary[];
  schedule: Schedule | undefined;
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  onStripboard: () => void;
  onToast: (toast: ToastSpec) => void;
  projectTitle: string;
  /** The current time; tests move it. */
  now?: () => Date;
}

type Tab = "takes" | "report";
const tabs = [
  { id: "takes", label: "Takes" },
  { id: "report", label: "Daily report" },
] as const;

export function OnSet(props: OnSetProps) {
  const { scenes, schedule, production, projectTitle } = props;
  const now = props.now ?? (() => new Date());
  const days = useMemo(() => (schedule ? scheduleDays(schedule, scenes).days : []), [schedule, scenes]);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>("takes");
  const takes = production.takes ?? [];
  const perDay = useMemo(() => {
    const counts = new Map<string, number>();
    for (const t of takes) if (t.dayId !== undefined) counts.set(t.dayId, (counts.get(t.dayId) ?? 0) + 1);
    return counts;
  }, [takes]);

  if (!schedule || days.length === 0) {
    return (
      <section className="on-set empty-board" aria-label="On set">
        <h2>On set</h2>
        <p className="hint">The take log and daily reports go day by day. Make a stripboard with shoot days first.</p>
        <button type="button" className="primary" onClick={props.onStripboard}>
          Go to the stripboard
        </button>
      </section>
    );
  }

  const day = pickedDay(days, chosenId, localDateText(now()))!;
  const dayTakes = takes.filter((t) => t.dayId === day.day.id);

  const exportCsv = () =>
    offerDownload("takeLog", takeLogCsv(production, scenes, schedule), projectTitle);
  const exportPdf = async () => {
    try {
      const { dailyReportPdf } = await import("../../production/pdf/dailyReport");
      const bytes = await makePdf(() => dailyReportPdf({ production, scenes, schedule, dayId: day.day.id, projectTitle }));
      offerDownload("productionReport", bytes, projectTitle, day.day.label);
    } catch {
      sendNotice("Could not make the report PDF.");
    }
  };

  return (
    <section className="on-set" aria-label="On set">
      <div className="board-columns sheets-columns">
        <ShootDayList
          days={days}
          current={day}
          onPick={setChosenId}
          note={(d) => {
            const count = perDay.get(d.day.id) ?? 0;
            return [d.day.date, count > 0 ? `${count} takes` : undefined].filter(Boolean).join(" · ");
          }}
        />
        <div className="sheet-main">
          <div className="board-bar">
            <ShootDayTitle day={day.day} />
            <span className="board-bar-gap" />
            <button type="button" title="Every take on every day, for the editor" disabled={takes.length === 0} onClick={exportCsv}>
              Take log CSV
            </button>
            <button type="button" onClick={() => void exportPdf()}>
              Report PDF
            </button>
          </div>
          <ScreenTabs label="On set" tabs={tabs} value={tab} onChange={setTab}>
            {tab === "takes" ? (
              <TakeLogger
                key={day.day.id}
                day={day}
                dayTakes={dayTakes}
                scenes={scenes}
                production={production}
                onProduction={props.onProduction}
                onToast={props.onToast}
                now={now}
              />
            ) : (
              <DailyReportForm
                day={day}
                scenes={scenes}
                schedule={schedule}
                production={production}
                onProduction={props.onProduction}
                now={now}
              />
            )}
          </ScreenTabs>
        </div>
      </div>
    </section>
  );
}
