// The top bar: where you are, who is here with you, the menus and the focus button.
import type { ReactNode } from "react";
import type { SceneSummary } from "../production/sceneSummary";
import { stageOfPlace } from "../app/layout";
import { placeTitles, type PlaceId } from "../app/places";

interface Props {
  place: PlaceId;
  scene: SceneSummary | null;
  people: readonly { id: string; name: string; color: string }[];
  menus: ReactNode;
  /** Buttons of the tools beside the menus. */
  tools?: ReactNode;
  onFocus(): void;
  focusHint: string;
}

/** The breadcrumbs' last part: the place, or on the script "Script · " and the scene's location. */
export function crumbText(place: PlaceId, scene: SceneSummary | null): string {
  if (place === "script" && scene !== null) return `Script · ${scene.location ?? scene.heading}`;
  return placeTitles[place];
}

export function TopBar({ place, scene, people, menus, tools, onFocus, focusHint }: Props) {
  const names = people.map((p) => p.name);
  return (
    <header className="topbar" data-window-drag="">
      <div className="crumbs">
        <span>{stageOfPlace(place)}</span>
        <span aria-hidden="true">/</span>
        <span className="crumb-here">{crumbText(place, scene)}</span>
      </div>
      {people.length > 0 && (
        <div className="here-now" role="group" aria-label={`Here now: ${names.join(", ")}`}>
          {people.slice(0, 4).map((p) => (
            <span key={p.id} className="here-badge" title={p.name} style={{ background: p.color }}>
              {[...p.name].slice(0, 2).join("")}
            </span>
          ))}
        </div>
      )}
      {menus}
      {tools}
      {(place === "script" || place === "dialogue" || place === "pages") && (
        <button type="button" className="focus-btn" title={focusHint} onClick={onFocus}>
          Focus
        </button>
      )}
    </header>
  );
}

/** The notes button beside the menus: the details panel's notes tab, or the notes beside the page. */
export function NotesButton({ label, pressed, onToggle }: { label: ReactNode; pressed: boolean; onToggle(): void }) {
  return (
    <button type="button" className="notes-btn" aria-pressed={pressed} onClick={onToggle}>
      {label}
    </button>
  );
}
