// The What's new panel: the latest three versions' notes.
import { Popover } from "../ui/Popover";
import { releaseNotes } from "../app/releaseNotes";
import { appVersion } from "../app/version";

export function WhatsNew({ onClose, onChecklist }: { onClose: () => void; onChecklist: () => void }) {
  const sections = releaseNotes().slice(0, 3);
  return (
    <Popover title="What's new" onClose={onClose} className="app-panel">
      {sections.map((section, k) => (
        <section key={section.version} className="release">
          <p>
            <strong>{k === 0 ? `Framewick Studio ${section.version}` : section.version}</strong>
            {section.version === appVersion && <span className="soft"> · this version</span>}
          </p>
          <ul>
            {section.items.map((item, i) => (
              <li key={i}>{item}</li>
            ))}
          </ul>
        </section>
      ))}
      <div className="panel-buttons">
        <button type="button" onClick={onChecklist}>
          Tester checklist
        </button>
        <button type="button" data-autofocus="" onClick={onClose}>
          Back to writing
        </button>
      </div>
    </Popover>
  );
}
