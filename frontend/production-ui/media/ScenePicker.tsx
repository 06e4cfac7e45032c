// The side list of scenes the previs screens file under, each with its count.
import { memo } from "react";
import type { SceneSummary } from "../../production/sceneSummary";
import { wholeProject } from "../../production/previs";
import { sceneLabel } from "../shared/productionRecord";

export interface ScenePickerProps {
  scenes: readonly SceneSummary[];
  /** A scene id, or `wholeProject`. */
  picked: string;
  onPick: (id: string) => void;
  /** "panels", "files". */
  unit: string;
  countOf: (sceneId: string) => number;
  /** The whole project's count, when it is offered first. */
  wholeCount?: number;
}

/**
 * Drawn again only when one of its props changes: a caption typed on the board leaves it be. A row out
 * of view is not laid out, so its button is named by an attribute, not by its text alone.
 */
export const ScenePicker = memo(function ScenePicker({ scenes, picked, onPick, unit, countOf, wholeCount }: ScenePickerProps) {
  const entry = (id: string, label: string, count: number) => (
    <li key={id}>
      <button type="button" title={label} aria-label={`${label} ${count} ${unit}`} aria-current={picked === id ? "true" : undefined} onClick={() => onPick(id)}>
        <span className="scene-label">{label}</span>
        <span className="day-list-date">
          {count} {unit}
        </span>
      </button>
    </li>
  );
  return (
    <nav className="day-list scene-picker" aria-label="Scenes">
      <h3>Scenes</h3>
      <ul>
        {wholeCount !== undefined && entry(wholeProject, "Whole project", wholeCount)}
        {scenes.map((s, i) => entry(s.id, sceneLabel(s, i), countOf(s.id)))}
      </ul>
    </nav>
  );
});
