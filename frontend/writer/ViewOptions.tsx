// The view options: the theme, the writing aids and the accessibility settings.
import { Popover } from "../ui/Popover";
import { platformWords } from "../model/platformWords";
import { clampZoom, themes, type Prefs } from "../app/prefs";

const here = platformWords();

export type SwitchField = "focus" | "typewriter" | "quietChecks" | "showNavigator" | "shield" | "checkIns";

export const viewSwitches: readonly { field: SwitchField; title: string; hint: string }[] = [
  { field: "focus", title: "Focus mode", hint: "Hide the panels and soften everything but the line you're on. Cmd+Shift+F" },
  { field: "typewriter", title: "Typewriter scrolling", hint: "Keep the line you're writing in the middle of the screen" },
  { field: "quietChecks", title: "Quiet checks while writing", hint: "No format markers in the page; open Checks when you're ready" },
  { field: "showNavigator", title: "Scene list", hint: "Show the scenes on the left" },
  {
    field: "shield",
    title: "Distraction shield",
    hint: `Focus mode fills the screen, hiding ${here.screenBars}, and holds app notices until you come back. For ${here.desktop} notifications, ${here.quietNotifications} too.`,
  },
  { field: "checkIns", title: "Gentle check-ins", hint: "After an hour of writing, a quiet reminder to stretch, drink some water or rest your eyes" },
];

interface Props {
  prefs: Prefs;
  setPrefs: (changes: Partial<Prefs>) => void;
  onClose: () => void;
  /** The switches whose features are in this build; all when absent. */
  switches?: readonly SwitchField[];
  /** Rewrites a fixed hint's key names for this platform. */
  hintText?: (hint: string) => string;
}

function Switch({ title, hint, on, onChange }: { title: string; hint: string; on: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="switch-row">
      <span className="switch-text">
        <strong>{title}</strong>
        <span className="soft">{hint}</span>
      </span>
      <input type="checkbox" role="switch" checked={on} onChange={(e) => onChange(e.target.checked)} />
    </label>
  );
}

export function ViewOptions({ prefs, setPrefs, onClose, switches, hintText = (h) => h }: Props) {
  const shown = viewSwitches.filter((s) => !switches || switches.includes(s.field));
  return (
    <Popover title="View" className="from-status-bar" onClose={onClose}>
      <section className="popover-section">
        <h3>Theme</h3>
        <div className="theme-picker" role="radiogroup" aria-label="Theme">
          {themes.map((t) => (
            <button
              key={t.id}
              type="button"
              role="radio"
              aria-checked={prefs.theme === t.id}
              title={t.hint}
              className="theme-choice"
              onClick={() => setPrefs({ theme: t.id })}
            >
              <span className={`swatch swatch-${t.id}`} aria-hidden="true" />
              <span>{t.name}</span>
            </button>
          ))}
        </div>
      </section>
      {shown.length > 0 && (
        <section className="popover-section">
          {shown.map((s) => (
            <Switch key={s.field} title={s.title} hint={hintText(s.hint)} on={prefs[s.field] === true} onChange={(on) => setPrefs({ [s.field]: on })} />
          ))}
        </section>
      )}
      <section className="popover-section">
        <h3>Accessibility</h3>
        <Switch
          title="More contrast"
          hint={`Darker text and clearer borders. Also follows Increase contrast in your ${here.desktop}'s settings.`}
          on={prefs.contrast === "more"}
          onChange={(on) => setPrefs({ contrast: on ? "more" : "system" })}
        />
        <Switch
          title="Reduce motion"
          hint={`No fades or slides. Also follows Reduce motion in your ${here.desktop}'s settings.`}
          on={prefs.motion === "reduce"}
          onChange={(on) => setPrefs({ motion: on ? "reduce" : "system" })}
        />
        <label className="slider-row">
          <strong>Script size</strong>
          <input
            type="range"
            min={0.6}
            max={2}
            step={0.1}
            value={prefs.zoom}
            onChange={(e) => setPrefs({ zoom: clampZoom(Number(e.target.value)) })}
          />
          <output>{`${Math.round(prefs.zoom * 100)}%`}</output>
        </label>
      </section>
    </Popover>
  );
}
