// One row of the stripboard: a scene strip, a day break with its date, or a banner.
import { memo, type DragEvent, type KeyboardEvent } from "react";
import type { Strip } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { pages } from "../shared/productionRecord";

/** The colour class of a scene strip: exterior only for EXT, night for NIGHT, DUSK or EVENING. */
export function stripClass(scene: Pick<SceneSummary, "setting" | "time">): string {
  const ext = scene.setting === "EXT";
  const night = scene.time !== null && /NIGHT|DUSK|EVENING/.test(scene.time);
  return `strip-${ext ? "ext" : "int"}-${night ? "night" : "day"}`;
}

export interface StripView {
  /** The strip's id on its board, kept wherever it moves. */
  id: string;
  strip: Strip;
  /** Scene strips: the scene; day breaks: the day's label, date and eighths. */
  scene?: SceneSummary;
  number?: string;
  day?: { id: string; label: string; date?: string; eighths: number };
  unscheduledHeading?: boolean;
}

interface StripRowProps {
  view: StripView;
  index: number;
  dropBefore: boolean;
  picked: boolean;
  onPick: (sceneId: string) => void;
  onKey: (e: KeyboardEvent<HTMLElement>, index: number) => void;
  onDragStart: (e: DragEvent<HTMLElement>, index: number) => void;
  onDragOver: (e: DragEvent<HTMLElement>, index: number) => void;
  onDrop: (e: DragEvent<HTMLElement>, index: number) => void;
  onDragEnd: () => void;
  onEndDay: (index: number) => void;
  onMerge: (index: number) => void;
  onDate: (dayId: string, date: string) => void;
  /**
   * Off the window the row is a stub of its height holding its words out of sight, still focusable
   * and a drop target; focus draws it in place.
   */
  drawn: boolean;
  /** The stub's height once the drawn row was measured. */
  height: number | undefined;
}

/** The words a strip shows, for its stub. */
function stripWords(view: StripView): string {
  if (view.day) return `End of ${view.day.label} ${pages(view.day.eighths)} pgs Merge with next day`;
  if (view.strip.kind === "banner") return view.strip.text;
  const s = view.scene!;
  const setting = s.setting === "UNKNOWN" ? "" : s.setting;
  return [view.number, setting, s.location ?? s.heading, s.time ?? "", pages(s.eighths), s.speaking.join(", "), "End day here"].filter(Boolean).join(" ");
}

export const StripRow = memo(function StripRow(p: StripRowProps) {
  const { view, index } = p;
  const common = {
    "data-strip-index": index,
    "data-strip-id": view.id,
    draggable: true,
    tabIndex: 0,
    onDragStart: (e: DragEvent<HTMLElement>) => p.onDragStart(e, index),
    onDragOver: (e: DragEvent<HTMLElement>) => p.onDragOver(e, index),
    onDrop: (e: DragEvent<HTMLElement>) => p.onDrop(e, index),
    onDragEnd: p.onDragEnd,
  };
  const mark = p.dropBefore ? " drop-before" : "";
  if (!p.drawn) {
    // The same elements as the drawn row, so drawing it keeps the focus where it is.
    const stub = (
      <li
        className={"strip-stub" + (view.day ? " strip-stub-break" : "") + mark}
        data-strip-index={index}
        data-strip-id={view.id}
        data-stub="1"
        tabIndex={0}
        aria-label={view.scene ? `Scene ${view.number}: ${view.scene.heading}` : undefined}
        style={p.height ? { height: p.height } : undefined}
        onDragOver={common.onDragOver}
        onDrop={common.onDrop}
        onKeyDown={(e) => p.onKey(e, index)}
      >
        {stripWords(view)}
      </li>
    );
    if (!view.scene) return stub;
    return (
      <>
        {view.unscheduledHeading && <li className="strip-heading">Not scheduled yet</li>}
        {stub}
      </>
    );
  }
  if (view.day) {
    const d = view.day;
    return (
      <li className={"strip strip-day-break" + mark} {...common} onKeyDown={(e) => p.onKey(e, index)}>
        <span className="strip-day-end">End of {d.label}</span>
        <span className="strip-eighths">{pages(d.eighths)} pgs</span>
        <input
          type="date"
          aria-label={`Date for ${d.label}`}
          value={d.date ?? ""}
          onChange={(e) => p.onDate(d.id, e.target.value)}
          onKeyDown={(e) => e.stopPropagation()}
        />
        <button type="button" title="Remove this day break; its scenes join the next day" onClick={() => p.onMerge(index)}>
          Merge with next day
        </button>
      </li>
    );
  }
  if (view.strip.kind === "banner") {
    return (
      <li className={"strip strip-banner" + mark} {...common} onKeyDown={(e) => p.onKey(e, index)}>
        {view.strip.text}
      </li>
    );
  }
  const s = view.scene!;
  return (
    <>
      {view.unscheduledHeading && <li className="strip-heading">Not scheduled yet</li>}
      <li
        className={`strip strip-scene ${stripClass(s)}${mark}${p.picked ? " picked" : ""}`}
        {...common}
        aria-label={`Scene ${view.number}: ${s.heading}`}
        onClick={() => p.onPick(s.id)}
        onKeyDown={(e) => p.onKey(e, index)}
      >
        <span className="strip-grip" aria-hidden="true">⋮⋮</span>
        <span className="strip-number">{view.number}</span>
        <span className="strip-setting">{s.setting === "UNKNOWN" ? "" : s.setting}</span>
        <span className="strip-location">{s.location ?? s.heading}</span>
        <span className="strip-time">{s.time ?? ""}</span>
        <span className="strip-eighths">{pages(s.eighths)}</span>
        <span className="strip-cast">{s.speaking.join(", ")}</span>
        <button
          type="button"
          className="strip-end-day"
          title="End the shoot day after this scene"
          onClick={(e) => (e.stopPropagation(), p.onEndDay(index))}
          onKeyDown={(e) => e.stopPropagation()}
        >
          End day here
        </button>
      </li>
    </>
  );
});
