// The planning and shooting places: each place's screen over the production record, every change
// handed back as an updater of the newest record.
import { useCallback, useMemo } from "react";
import type { ScriptDocument } from "../model";
import { callLinkedCast } from "../production/callSheets";
import type { PrevisData } from "../production/previs";
import type { Paperwork, Production } from "../production/production";
import type { SceneSummary } from "../production/sceneSummary";
import { scheduleDays, shootDates, syncScheduleScenes } from "../production/stripboard";
import type { ToastSpec } from "../ui/Toast";
import type { ProductionUpdate } from "./shared/productionRecord";
import { BreakdownScreen } from "./breakdown/BreakdownScreen";
import { CallSheets } from "./schedule/CallSheets";
import { CastAndCrew } from "./people/CastAndCrew";
import { OnSet } from "./onset/OnSet";
import { CastingScreen } from "./people/CastingScreen";
import { GearList } from "./paperwork/GearList";
import { LocationsScreen } from "./people/LocationsScreen";
import { PaperworkList, type PaperworkUpdate } from "./paperwork/PaperworkList";
import { ChangeNotice, ScheduleConflicts } from "./checks/ScheduleChecks";
import { MediaLibrary } from "./media/MediaLibrary";
import { ShotList } from "./schedule/ShotList";
import { StoryboardBoard } from "./media/StoryboardBoard";
import type { PrevisUpdate } from "./media/uploadMedia";
import { Stripboard } from "./schedule/Stripboard";

export type ProductionSection =
  | "breakdown" | "stripboard" | "shots" | "casting" | "locations" | "callsheets"
  | "onset" | "people" | "paperwork" | "gear" | "storyboards" | "previs";

/** The places whose screens are built here. */
export const builtProductionSections: readonly ProductionSection[] = [
  "breakdown", "stripboard", "shots", "callsheets", "people",
  "onset",
  "storyboards", "previs",
  "casting", "locations", "paperwork", "gear",
];

export interface ProductionScreenProps {
  section: ProductionSection;
  onSection: (section: ProductionSection) => void;
  onOpenScene: (sceneId: string) => void;
  onToast: (toast: ToastSpec) => void;
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  projectTitle: string;
  doc: ScriptDocument;
  who: string;
  previs: PrevisData;
  onPrevis: (update: PrevisUpdate) => void;
  /** The releases and permits, kept in the budget, and the updater of that list. */
  paperwork: readonly Paperwork[];
  onPaperwork: (update: PaperworkUpdate) => void;
}

export function ProductionScreen(props: ProductionScreenProps) {
  const { section, scenes, production } = props;
  const first = production.schedules[0];
  // The working board follows the script; the first edit writes it back.
  const schedule = useMemo(() => (first ? syncScheduleScenes(first, scenes) : undefined), [first, scenes]);
  // Worked out as the board or the script change, not for each key typed in a list.
  const lastShootDate = useMemo(() => (section === "paperwork" ? shootDates(schedule, scenes).at(-1) : undefined), [section, schedule, scenes]);
  const shootDays = useMemo(() => (section === "gear" && schedule ? scheduleDays(schedule, scenes).days.length : 0), [section, schedule, scenes]);
  // Cast linked to a part on the casting screen are called on the sheets already drafted for their
  // days; the cast list does the same for a part once it is typed in full.
  const { onProduction } = props;
  const onPeople = useCallback(
    (update: ProductionUpdate) => onProduction((p) => callLinkedCast(p, update(p), scenes)),
    [onProduction, scenes],
  );
  return (
    <div className={"production-screen" + (section === "stripboard" || section === "paperwork" ? " wide" : "")}>
      {section === "stripboard" && (
        <Stripboard
          scenes={scenes}
          schedule={schedule}
          production={production}
          onProduction={props.onProduction}
          onOpenScene={props.onOpenScene}
          onToast={props.onToast}
          onCallSheets={() => props.onSection("callsheets")}
          projectTitle={props.projectTitle}
          who={props.who}
        />
      )}
      {section === "breakdown" && (
        <BreakdownScreen
          scenes={scenes}
          production={production}
          onProduction={props.onProduction}
          doc={props.doc}
          projectTitle={props.projectTitle}
        />
      )}
      {section === "people" && <CastAndCrew scenes={scenes} production={production} onProduction={props.onProduction} />}
      {section === "onset" && (
        <OnSet
          scenes={scenes}
          schedule={schedule}
          production={production}
          onProduction={props.onProduction}
          onStripboard={() => props.onSection("stripboard")}
          onToast={props.onToast}
          projectTitle={props.projectTitle}
        />
      )}
      {section === "storyboards" && <StoryboardBoard scenes={scenes} previs={props.previs} onPrevis={props.onPrevis} />}
      {section === "previs" && <MediaLibrary scenes={scenes} previs={props.previs} onPrevis={props.onPrevis} />}
      {section === "casting" && (
        <CastingScreen scenes={scenes} production={production} onProduction={onPeople} onToast={props.onToast} projectTitle={props.projectTitle} />
      )}
      {section === "locations" && <LocationsScreen scenes={scenes} production={production} onProduction={props.onProduction} onToast={props.onToast} />}
      {section === "paperwork" && (
        <PaperworkList
          paperwork={props.paperwork}
          onPaperwork={props.onPaperwork}
          production={production}
          lastShootDate={lastShootDate}
          onToast={props.onToast}
        />
      )}
      {section === "gear" && (
        <GearList
          scenes={scenes}
          production={production}
          onProduction={props.onProduction}
          shootDays={shootDays}
          projectTitle={props.projectTitle}
        />
      )}
      {section === "shots" && <ShotList scenes={scenes} production={production} onProduction={props.onProduction} />}
      {section === "callsheets" && (
        <>
          <ScheduleConflicts production={production} scenes={scenes} />
          <ChangeNotice
            schedule={schedule}
            scenes={scenes}
            production={production}
            onProduction={props.onProduction}
            projectTitle={props.projectTitle}
          />
          <CallSheets
            scenes={scenes}
            schedule={schedule}
            production={production}
            onProduction={props.onProduction}
            onStripboard={() => props.onSection("stripboard")}
            projectTitle={props.projectTitle}
            doc={props.doc}
            onToast={props.onToast}
          />
        </>
      )}
    </div>
  );
}
