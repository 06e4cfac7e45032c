// Casting: each part from the people seen for it to the one cast, who joins cast and crew.
import { useMemo, useState } from "react";
import "../../styles/office.css";
import { candidateStatusLabels } from "../../production/enumerations";
import { addCandidate, auditionsCsv, castCandidate, castingRoles, removeCandidate, undoCast, updateCandidate } from "../../production/office";
import type { Candidate, Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import type { ToastSpec } from "../../ui/Toast";
import { offerDownload } from "../shared/files";
import { LabelSelect } from "../shared/LabelSelect";
import { downscalePicture, PictureTooDetailed, tooDetailedNotice } from "../shared/pictures";
import { tidyRecord, type ProductionUpdate } from "../shared/productionRecord";

export interface CastingScreenProps {
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  onToast: (toast: ToastSpec) => void;
  projectTitle: string;
}

const sceneCount = (n: number) => `${n} ${n === 1 ? "scene" : "scenes"}`;
type CandidateText = "name" | "agent" | "phone" | "email" | "reel" | "notes" | "audition";

/** The production with one candidate changed; emptied optional fields are removed, the name stays. */
function editCandidate(production: Production, id: string, changes: Partial<Omit<Candidate, "id">>): Production {
  const next = updateCandidate(production, id, changes);
  if (next === production) return production;
  return { ...next, candidates: (next.candidates ?? []).map((c) => (c.id === id ? tidyRecord(c, ["name"]) : c)) };
}

export function CastingScreen({ scenes, production, onProduction, onToast, projectTitle }: CastingScreenProps) {
  const roles = useMemo(() => castingRoles(scenes, production), [scenes, production]);
  const [picked, setPicked] = useState<string | null>(null);
  const [another, setAnother] = useState("");
  const part = roles.find((r) => r.name === picked) ?? roles[0];
  const timed = (production.candidates ?? []).some((c) => c.audition !== undefined);

  const add = (role: string) => {
    onProduction((p) => addCandidate(p, role).production);
  };
  const cast = (candidate: Candidate) => {
    let before: Production | undefined;
    let after: Production | undefined;
    onProduction((p) => {
      before = p;
      after = castCandidate(p, candidate.id);
      return after;
    });
    if (!before || !after || after === before) return;
    const [was, now] = [before, after];
    onToast({
      message: `${candidate.name.trim() || "They"} cast as ${candidate.role}, and added to cast and crew.`,
      undo: () => onProduction((p) => undoCast(p, was, now, candidate.id)),
    });
  };
  const remove = (candidate: Candidate) => {
    onProduction((p) => removeCandidate(p, candidate.id));
    onToast({
      message: `${candidate.name.trim() || "Someone"} removed from ${candidate.role}.`,
      undo: () =>
        onProduction((p) => {
          const list = p.candidates ?? [];
          return list.some((c) => c.id === candidate.id) ? p : { ...p, candidates: [...list, candidate] };
        }),
    });
  };

  return (
    <section className="casting office-columns">
      <nav className="day-list casting-parts" aria-label="Parts">
        <h3>Parts</h3>
        <ul>
          {roles.map((r) => (
            <li key={r.name}>
              <button type="button" aria-current={r === part ? "true" : undefined} onClick={() => setPicked(r.name)}>
                <span className="scene-label">{r.name}</span>
                <span className="day-list-date">
                  {r.cast ? r.cast.name.trim() || "Cast" : r.candidates.length ? `${r.candidates.length} up for it` : sceneCount(r.scenes)}
                </span>
              </button>
            </li>
          ))}
        </ul>
        <form
          className="another-part"
          onSubmit={(e) => {
            e.preventDefault();
            const name = another.trim().toUpperCase();
            if (!name) return;
            add(name);
            setPicked(name);
            setAnother("");
          }}
        >
          <input aria-label="Another part (non-speaking)" placeholder="Another part (non-speaking)" maxLength={80} value={another} onChange={(e) => setAnother(e.target.value)} />
          <button type="submit">Add a part</button>
        </form>
      </nav>
      <div className="casting-part">
        <div className="board-bar">
          <h2>{part?.name ?? "Casting"}</h2>
          {part && <span className="board-count">{part.scenes ? sceneCount(part.scenes) : "Not speaking in the script"}</span>}
          <span className="board-bar-gap" />
          <button
            type="button"
            disabled={!timed}
            onClick={() => offerDownload("auditions", auditionsCsv(production.candidates ?? []), projectTitle)}
          >
            Audition schedule
          </button>
          {part && (
            <button type="button" onClick={() => add(part.name)}>
              Add someone
            </button>
          )}
        </div>
        {!part ? (
          <p className="hint">Parts appear here as characters speak in the script.</p>
        ) : !part.candidates.length ? (
          <p className="hint">No one up for {part.name} yet. Add the people you're seeing, their audition times and what you thought.</p>
        ) : (
          <div className="candidate-cards">
            {part.candidates.map((c) => (
              <CandidateCard
                key={c.id}
                candidate={c}
                part={part.name}
                onChange={(changes) => onProduction((p) => editCandidate(p, c.id, changes))}
                onCast={() => cast(c)}
                onRemove={() => remove(c)}
              />
            ))}
          </div>
        )}
      </div>
    </section>
  );
}

export interface CandidateCardProps {
  candidate: Candidate;
  part: string;
  onChange: (changes: Partial<Omit<Candidate, "id">>) => void;
  onCast: () => void;
  onRemove: () => void;
}

const textFields: { key: Exclude<CandidateText, "name" | "notes" | "audition">; label: string; type: string }[] = [
  { key: "agent", label: "Agent", type: "text" },
  { key: "phone", label: "Phone", type: "tel" },
  { key: "email", label: "Email", type: "email" },
  { key: "reel", label: "Reel or self-tape link", type: "url" },
];

export function CandidateCard({ candidate: c, part, onChange, onCast, onRemove }: CandidateCardProps) {
  const label = c.name.trim() || "this candidate";
  const [notice, setNotice] = useState<string | null>(null);
  const setText = (key: CandidateText, value: string) => onChange({ [key]: value === "" && key !== "name" ? undefined : value });
  return (
    <article className={"candidate-card" + (c.status === "cast" ? " is-cast" : "")} aria-label={c.name.trim() || "Candidate"}>
      <div className="candidate-photo">
        {c.photo ? <img src={c.photo} alt={`Headshot of ${label}`} /> : <span aria-hidden="true">No headshot</span>}
        <label className="file-button">
          {c.photo ? "Change headshot" : "Add a headshot"}
          <input
            type="file"
            accept="image/png,image/jpeg,image/webp"
            className="visually-hidden"
            onChange={async (e) => {
              const file = e.target.files?.[0];
              e.target.value = "";
              if (!file) return;
              try {
                onChange({ photo: await downscalePicture(file) });
                setNotice(null);
              } catch (err) {
                // A picture that cannot be read is left out; one too detailed to keep is named.
                setNotice(err instanceof PictureTooDetailed ? tooDetailedNotice([file.name]) : null);
              }
            }}
          />
        </label>
        {notice && <p role="alert">{notice}</p>}
      </div>
      <div className="candidate-fields">
        <label className="sheet-field">
          Name
          <input maxLength={200} value={c.name} onChange={(e) => setText("name", e.target.value.slice(0, 200))} />
        </label>
        <div className="rating" role="group" aria-label="Rating">
          {[1, 2, 3, 4, 5].map((n) => (
            <button
              key={n}
              type="button"
              className={"star" + ((c.rating ?? 0) >= n ? " on" : "")}
              aria-label={`${n} of 5`}
              aria-pressed={c.rating === n}
              onClick={() => onChange({ rating: c.rating === n ? undefined : n })}
            >
              ★
            </button>
          ))}
        </div>
        <label className="sheet-field">
          Status
          <LabelSelect labels={candidateStatusLabels} value={c.status} onChange={(status) => (status === "cast" ? onCast() : onChange({ status }))} />
        </label>
        <label className="sheet-field">
          Audition
          <input type="datetime-local" value={c.audition ?? ""} onChange={(e) => setText("audition", e.target.value.slice(0, 16))} />
        </label>
        {textFields.map((f) => (
          <label key={f.key} className="sheet-field">
            {f.label}
            <input type={f.type} maxLength={200} value={c[f.key] ?? ""} onChange={(e) => setText(f.key, e.target.value.slice(0, 200))} />
          </label>
        ))}
        <label className="sheet-field wide">
          Notes
          <textarea maxLength={2000} value={c.notes ?? ""} onChange={(e) => setText("notes", e.target.value.slice(0, 2000))} />
        </label>
        <div className="card-actions">
          {c.status !== "cast" && (
            <button type="button" className="primary" onClick={onCast}>
              Cast as {part}
            </button>
          )}
          <button type="button" onClick={onRemove}>
            Remove
          </button>
        </div>
      </div>
    </article>
  );
}
