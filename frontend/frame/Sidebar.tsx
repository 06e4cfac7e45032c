// The sidebar: the project's mark and title, the palette's button, the places grouped by stage and
// the day/night switch.
import type { ThemeId } from "../app/prefs";
import { lightSwitch } from "../app/layout";
import { placeTitles, stages, type PlaceId } from "../app/places";

interface Props {
  title: string;
  onTitle(title: string): void;
  offered: readonly PlaceId[];
  place: PlaceId;
  onPlace(place: PlaceId): void;
  onJump(): void;
  /** The palette's key in this platform's words. */
  jumpKeys: string;
  theme: ThemeId;
  onTheme(theme: ThemeId): void;
}

/** The project's mark: the title's first character in upper case, "S" for an empty title. */
export function projectMark(title: string): string {
  const first = [...title.trim()][0];
  return first === undefined ? "S" : first.toUpperCase();
}

export function Sidebar({ title, onTitle, offered, place, onPlace, onJump, jumpKeys, theme, onTheme }: Props) {
  return (
    <nav className="sidebar" aria-label="Project">
      <div className="side-drag" data-window-drag="" />
      <div className="side-project">
        <span className="project-mark" aria-hidden="true">
          {projectMark(title)}
        </span>
        <input className="title-field" aria-label="Title" placeholder="Untitled" value={title} onChange={(e) => onTitle(e.target.value)} />
      </div>
      <button type="button" className="jump-btn" onClick={onJump}>
        <span>Jump to anything</span>
        <kbd>{jumpKeys}</kbd>
      </button>
      {stages.map((stage) => {
        const places = stage.places.filter((p) => offered.includes(p));
        if (places.length === 0) return null;
        const heading = `stage-${stage.name}`;
        return (
          <section key={stage.name} className="side-group" data-stage={stage.name} aria-labelledby={heading}>
            <h2 id={heading}>{stage.name}</h2>
            {places.map((p) => (
              <button key={p} type="button" className="side-link" aria-current={p === place ? "page" : undefined} onClick={() => onPlace(p)}>
                {placeTitles[p]}
              </button>
            ))}
          </section>
        );
      })}
      <div className="light-switch" role="group" aria-label="Light">
        {lightSwitch.map((l) => (
          <button key={l.theme} type="button" aria-pressed={theme === l.theme} onClick={() => onTheme(l.theme)}>
            {l.label}
          </button>
        ))}
      </div>
    </nav>
  );
}
