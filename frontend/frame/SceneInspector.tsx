// The details panel beside the page: the current scene's facts, the margin notes and a note to
// yourself for next time.
import { useId, useMemo, type ReactNode } from "react";
import { formatEighths } from "../model";
import { categoryLabel } from "../production/breakdown";
import type { Production } from "../production/production";
import type { SceneSummary } from "../production/sceneSummary";
import { shootDayOf } from "../writer/palette";

export type InspectorTab = "scene" | "notes" | "next";

interface Props {
  scene: SceneSummary | null;
  scenes: readonly SceneSummary[];
  production: Production;
  onStripboard(): void;
  /** The margin-notes panel and the number of open notes. */
  notes: ReactNode;
  openNotes: number;
  /** The "Next time" tab's note, when the writing session hands it over. */
  nextTime?: ReactNode;
  tab: InspectorTab;
  onTab(tab: InspectorTab): void;
}

/** A scene's length for people: "3/8 page", "1 page", "1 2/8 pages". */
export const lengthText = (eighths: number) => `${formatEighths(eighths)} ${eighths > 8 ? "pages" : "page"}`;

/** The badges of what is tagged in a scene: "{category} · {name}", each element once. */
export function taggedInScene(production: Production, sceneId: string): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const tag of production.tags) {
    if (tag.sceneId !== sceneId) continue;
    const key = `${tag.category}\u0000${tag.name.toUpperCase()}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(`${categoryLabel(production, tag.category)} · ${tag.name}`);
  }
  return out;
}

function SceneFacts({ scene, scenes, production, onStripboard }: Pick<Props, "scenes" | "production" | "onStripboard"> & { scene: SceneSummary }) {
  const day = useMemo(() => shootDayOf(production.schedules[0], scenes)(scene.id), [production.schedules, scenes, scene.id]);
  const shots = production.shots.filter((s) => s.sceneId === scene.id).length;
  const tagged = useMemo(() => taggedInScene(production, scene.id), [production, scene.id]);
  return (
    <>
      <h3 className="details-heading">{scene.heading}</h3>
      <dl className="details-facts">
        <dt>Length</dt>
        <dd>{lengthText(scene.eighths)}</dd>
        <dt>Starts on</dt>
        <dd>Page {scene.page}</dd>
        <dt>Shoot day</dt>
        <dd>
          {day === undefined ? (
            "Not scheduled"
          ) : (
            <button type="button" className="link-button" onClick={onStripboard}>
              {day}
            </button>
          )}
        </dd>
        <dt>Shots planned</dt>
        <dd>{shots === 0 ? "None yet" : shots}</dd>
      </dl>
      <h4>Cast</h4>
      {scene.speaking.length === 0 ? (
        <p className="soft">No one speaks yet.</p>
      ) : (
        <ul className="badges">
          {scene.speaking.map((name) => (
            <li key={name}>{name}</li>
          ))}
        </ul>
      )}
      <h4>Tagged in this scene</h4>
      {tagged.length === 0 ? (
        <p className="soft">Select words in the script and pick Tag to add props, wardrobe or effects.</p>
      ) : (
        <ul className="badges">
          {tagged.map((t) => (
            <li key={t}>{t}</li>
          ))}
        </ul>
      )}
    </>
  );
}

export function SceneInspector(props: Props) {
  const { scene, notes, openNotes, nextTime, tab, onTab } = props;
  const id = useId();
  const tabs: [InspectorTab, string, string?][] = [
    ["scene", "Scene"],
    ["notes", openNotes > 0 ? `Notes (${openNotes})` : "Notes"],
  ];
  if (nextTime) tabs.push(["next", "Next time", "A note to yourself for next time"]);
  const shown = tabs.some(([t]) => t === tab) ? tab : "scene";
  return (
    <aside className="details" aria-label="Details">
      <div className="details-tabs" role="tablist">
        {tabs.map(([t, label, hint]) => (
          <button
            key={t}
            type="button"
            role="tab"
            id={`${id}-${t}`}
            aria-selected={shown === t}
            aria-controls={`${id}-panel`}
            title={hint}
            onClick={() => onTab(t)}
          >
            {label}
          </button>
        ))}
      </div>
      <div className="details-body" role="tabpanel" id={`${id}-panel`} aria-labelledby={`${id}-${shown}`}>
        {shown === "scene" &&
          (scene === null ? <p className="soft">Put the caret in a scene to see its details.</p> : <SceneFacts {...props} scene={scene} />)}
        {shown === "notes" && notes}
        {shown === "next" && nextTime}
      </div>
    </aside>
  );
}
