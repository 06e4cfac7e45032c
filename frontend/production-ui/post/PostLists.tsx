// The post lists edited item by item: editorial notes, VFX shots, music cues and deliverables.
// Every edit puts the whole item back; text is cut to its limit and a cleared text stays empty.
import { memo, useState } from "react";
import { sendNotice } from "../../app/notices";
import { deliverableStatusLabels, musicUseLabels, vfxStatusLabels, type MusicLicense } from "../../production/enumerations";
import { cueDuration, cueSheetCsv, locatorList, markersEdl, sortByTimecode } from "../../production/post";
import {
  addUsualDeliverables,
  framesFromText,
  newDeliverable,
  newEditNote,
  newMusicCue,
  newVfxShot,
  type PostCollection,
  type PostItems,
} from "../../production/postLists";
import type { EditNote, Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { parseTimecode } from "../../production/timecode";
import { makePdf, offerDownload } from "../shared/files";
import { LabelSelect } from "../shared/LabelSelect";
import { LongRows } from "../shared/LongRows";
import { hexId, sceneLabel } from "../shared/productionRecord";

export interface PostListProps {
  production: Production;
  scenes: readonly SceneSummary[];
  projectTitle: string;
  put: <K extends PostCollection>(collection: K, item: PostItems[K]) => void;
  drop: (collection: PostCollection, id: string) => void;
  onProduction: (update: (p: Production) => Production) => void;
}

/** The item with the field set, or without it when `value` is undefined. */
function withField<T extends object, K extends keyof T>(item: T, key: K, value: T[K] | undefined): T {
  const next = { ...item };
  if (value === undefined) delete next[key];
  else next[key] = value;
  return next;
}

function TextCell({
  label,
  value,
  limit,
  placeholder,
  className,
  onText,
}: {
  label: string;
  value: string | undefined;
  limit: number;
  placeholder?: string;
  className?: string;
  onText: (text: string) => void;
}) {
  return <input className={className} aria-label={label} maxLength={limit} placeholder={placeholder} value={value ?? ""} onChange={(e) => onText(e.target.value.slice(0, limit))} />;
}

/** A timecode field: text that is not a timecode is kept, and marked invalid. */
export function TimecodeCell({ label, value, limit, placeholder = "HH:MM:SS:FF", onText }: { label: string; value: string; limit: number; placeholder?: string; onText: (text: string) => void }) {
  const invalid = value.trim() !== "" && parseTimecode(value) === null;
  return (
    <input
      className="timecode"
      aria-label={label}
      aria-invalid={invalid || undefined}
      title={invalid ? "Not a timecode (HH:MM:SS:FF)" : undefined}
      maxLength={limit}
      placeholder={placeholder}
      value={value}
      onChange={(e) => onText(e.target.value.slice(0, limit))}
    />
  );
}

/**
 * A scene choice. Until it is focused or pressed it holds only the chosen scene, so a long list of
 * rows does not build every scene's option in every row.
 */
function SceneCell({ scenes, value, onScene }: { scenes: readonly SceneSummary[]; value: string | undefined; onScene: (id: string | undefined) => void }) {
  const [open, setOpen] = useState(false);
  const at = value === undefined ? -1 : scenes.findIndex((s) => s.id === value);
  const shown = open ? scenes.map((s, i) => ({ s, i })) : at >= 0 ? [{ s: scenes[at], i: at }] : [];
  return (
    <select aria-label="Scene" value={at >= 0 ? value : ""} onFocus={() => setOpen(true)} onPointerDown={() => setOpen(true)} onChange={(e) => onScene(e.target.value || undefined)}>
      <option value="">No scene</option>
      {shown.map(({ s, i }) => (
        <option key={s.id} value={s.id}>
          {sceneLabel(s, i)}
        </option>
      ))}
    </select>
  );
}

const RemoveCell = ({ onRemove }: { onRemove: () => void }) => (
  <button type="button" aria-label="Remove" title="Remove" onClick={onRemove}>
    ×
  </button>
);

export function EditorialNotes({ production, scenes, projectTitle, put, drop }: PostListProps) {
  const [hideDone, setHideDone] = useState(false);
  const notes = production.editNotes;
  const shown = sortByTimecode(notes).filter((n) => !(hideDone && n.done));
  const open = notes.filter((n) => !n.done).length;
  return (
    <section className="post-list" aria-label="Editorial notes">
      <div className="board-bar">
        <h2>Editorial notes</h2>
        <span className="board-count">{open} open</span>
        <label className="check">
          <input type="checkbox" checked={hideDone} onChange={(e) => setHideDone(e.target.checked)} /> Hide done
        </label>
        <span className="board-bar-gap" />
        {notes.length > 0 && (
          <>
            <button
              type="button"
              title="Timeline markers for DaVinci Resolve (Import › Timeline Markers from EDL)"
              onClick={() => offerDownload("markers", markersEdl(notes, projectTitle), projectTitle)}
            >
              Markers (Resolve)
            </button>
            <button
              type="button"
              title="Locators for Avid Media Composer (Markers › Import)"
              onClick={() => offerDownload("locators", locatorList(notes), projectTitle)}
            >
              Locators (Avid)
            </button>
          </>
        )}
        <button type="button" onClick={() => put("editNotes", newEditNote(production.editNotes, hexId("en")))}>
          Add note
        </button>
      </div>
      <p className="hint">Notes on the cut at a timecode, in picture order. Tick them off as the editor works through them.</p>
      {notes.length === 0 ? (
        <p className="hint">No notes yet.</p>
      ) : (
        <table className="shots post-table long-table notes-table" aria-rowcount={shown.length}>
          <LongRows items={shown} rowKey={noteKey} words={noteWords} headRows={0} row={(n, _, r) => <NoteRow key={n.id} note={n} rowIndex={r} scenes={scenes} put={put} drop={drop} />} />
        </table>
      )}
    </section>
  );
}

const noteKey = (n: EditNote) => n.id;
const noteWords = (n: EditNote) => [n.timecode, n.text, n.cut, n.by].filter(Boolean).join(", ");

/** One editorial note's row; it re-renders only when that note changes. */
const NoteRow = memo(function NoteRow({ note: n, rowIndex, scenes, put, drop }: { note: EditNote; rowIndex: number } & Pick<PostListProps, "scenes" | "put" | "drop">) {
  return (
    <tr className={n.done ? "done" : undefined} aria-rowindex={rowIndex}>
      <td>
        <input type="checkbox" aria-label="Done" checked={n.done === true} onChange={(e) => put("editNotes", withField(n, "done", e.target.checked ? true : undefined))} />
      </td>
      <td>
        <TimecodeCell label="Timecode" value={n.timecode} limit={16} onText={(timecode) => put("editNotes", { ...n, timecode })} />
      </td>
      <td className="wide-cell">
        <TextCell label="Note" value={n.text} limit={2000} placeholder="Trim the pause before her line" onText={(text) => put("editNotes", { ...n, text })} />
      </td>
      <td>
        <TextCell label="Cut" value={n.cut} limit={200} placeholder="v3" onText={(cut) => put("editNotes", { ...n, cut })} />
      </td>
      <td>
        <TextCell label="From" value={n.by} limit={200} placeholder="Director" onText={(by) => put("editNotes", { ...n, by })} />
      </td>
      <td>
        <SceneCell scenes={scenes} value={n.sceneId} onScene={(id) => put("editNotes", withField(n, "sceneId", id))} />
      </td>
      <td>
        <RemoveCell onRemove={() => drop("editNotes", n.id)} />
      </td>
    </tr>
  );
});

export function VfxShots({ production, scenes, put, drop }: PostListProps) {
  const shots = production.vfxShots;
  const final = shots.filter((s) => s.status === "final").length;
  const counted = shots.some((s) => s.frames !== undefined);
  const frames = shots.reduce((n, s) => n + (s.frames ?? 0), 0);
  return (
    <section className="post-list" aria-label="VFX shots">
      <div className="board-bar">
        <h2>VFX shots</h2>
        <span className="board-count">
          {final} of {shots.length} final
          {counted && ` · ${frames.toLocaleString()} frames`}
        </span>
        <span className="board-bar-gap" />
        <button type="button" onClick={() => put("vfxShots", newVfxShot(production.vfxShots, hexId("vfx")))}>
          Add shot
        </button>
      </div>
      <p className="hint">Tagged visual effects in the breakdown show you where to start. Bids and costs go in the budget.</p>
      {shots.length === 0 ? (
        <p className="hint">No VFX shots yet.</p>
      ) : (
        <table className="shots post-table">
          <thead>
            <tr>
              <th>Shot</th>
              <th>What</th>
              <th>Scene</th>
              <th>Vendor</th>
              <th>Due</th>
              <th>Frames</th>
              <th>Status</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shots.map((s) => (
              <tr key={s.id} className={s.status === "final" ? "done" : undefined}>
                <td>
                  <TextCell className="code" label="Shot" value={s.code} limit={32} onText={(code) => put("vfxShots", { ...s, code })} />
                </td>
                <td className="wide-cell">
                  <TextCell label="What" value={s.description} limit={2000} placeholder="Sky replacement, wire removal" onText={(description) => put("vfxShots", { ...s, description })} />
                </td>
                <td>
                  <SceneCell scenes={scenes} value={s.sceneId} onScene={(id) => put("vfxShots", withField(s, "sceneId", id))} />
                </td>
                <td>
                  <TextCell label="Vendor" value={s.vendor} limit={200} onText={(vendor) => put("vfxShots", { ...s, vendor })} />
                </td>
                <td>
                  <input type="date" aria-label="Due" value={s.due ?? ""} onChange={(e) => put("vfxShots", { ...s, due: e.target.value })} />
                </td>
                <td>
                  <input
                    className="frames"
                    aria-label="Frames"
                    inputMode="numeric"
                    value={s.frames === undefined ? "" : String(s.frames)}
                    onChange={(e) => put("vfxShots", withField(s, "frames", framesFromText(e.target.value)))}
                  />
                </td>
                <td>
                  <LabelSelect label="Status" labels={vfxStatusLabels} value={s.status} onChange={(status) => put("vfxShots", { ...s, status })} />
                </td>
                <td>
                  <RemoveCell onRemove={() => drop("vfxShots", s.id)} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

const clearanceLabels: Record<MusicLicense, string> = { pending: "Pending", cleared: "Cleared", not_needed: "Not needed" };

export function MusicCues({ production, projectTitle, put, drop }: PostListProps) {
  const cues = production.musicCues;
  const cleared = cues.filter((c) => c.licensed === "cleared" || c.licensed === "not_needed").length;
  const pdf = async () => {
    try {
      const { cueSheetPdf } = await import("../../production/pdf/cueSheet");
      const bytes = await makePdf(() => cueSheetPdf({ cues, projectTitle }));
      offerDownload("cueSheetPdf", bytes, projectTitle);
    } catch {
      sendNotice("Could not make the cue sheet PDF.");
    }
  };
  return (
    <section className="post-list" aria-label="Music cues">
      <div className="board-bar">
        <h2>Music cues</h2>
        <span className="board-count">
          {cleared} of {cues.length} cleared
        </span>
        <span className="board-bar-gap" />
        {cues.length > 0 && (
          <>
            <button type="button" onClick={() => offerDownload("cueSheetCsv", cueSheetCsv(cues), projectTitle)}>
              Cue sheet (CSV)
            </button>
            <button type="button" onClick={() => void pdf()}>
              Cue sheet (PDF)
            </button>
          </>
        )}
        <button type="button" onClick={() => put("musicCues", newMusicCue(production.musicCues, hexId("mc")))}>
          Add cue
        </button>
      </div>
      <p className="hint">The cue sheet distributors and performing rights organizations ask for: every cue, its use, its timing and who wrote and publishes it.</p>
      {cues.length === 0 ? (
        <p className="hint">No cues yet.</p>
      ) : (
        <table className="shots post-table">
          <thead>
            <tr>
              <th>Cue</th>
              <th>Title</th>
              <th>Composer</th>
              <th>Publisher</th>
              <th>PRO</th>
              <th>Use</th>
              <th>In</th>
              <th>Out</th>
              <th>Length</th>
              <th>Clearance</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {cues.map((c) => (
              <tr key={c.id}>
                <td>
                  <TextCell className="code" label="Cue" value={c.number} limit={16} onText={(number) => put("musicCues", { ...c, number })} />
                </td>
                <td className="wide-cell">
                  <TextCell label="Title" value={c.title} limit={200} onText={(title) => put("musicCues", { ...c, title })} />
                </td>
                <td>
                  <TextCell label="Composer" value={c.composer} limit={200} onText={(composer) => put("musicCues", { ...c, composer })} />
                </td>
                <td>
                  <TextCell label="Publisher" value={c.publisher} limit={200} onText={(publisher) => put("musicCues", { ...c, publisher })} />
                </td>
                <td>
                  <TextCell label="PRO" value={c.pro} limit={200} placeholder="BMI" onText={(pro) => put("musicCues", { ...c, pro })} />
                </td>
                <td>
                  <select className="use" aria-label="Use" value={c.use} title={musicUseLabels[c.use]} onChange={(e) => put("musicCues", { ...c, use: e.target.value as typeof c.use })}>
                    {Object.entries(musicUseLabels).map(([k, v]) => (
                      <option key={k} value={k} title={v}>
                        {k}
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  <TimecodeCell label="In" value={c.timeIn} limit={16} onText={(timeIn) => put("musicCues", { ...c, timeIn })} />
                </td>
                <td>
                  <TimecodeCell label="Out" value={c.timeOut} limit={16} onText={(timeOut) => put("musicCues", { ...c, timeOut })} />
                </td>
                <td className="length">{cueDuration(c)}</td>
                <td>
                  <LabelSelect
                    label="Clearance"
                    labels={clearanceLabels}
                    none="Not started"
                    value={c.licensed}
                    onChange={(licensed) => put("musicCues", withField(c, "licensed", licensed))}
                  />
                </td>
                <td>
                  <RemoveCell onRemove={() => drop("musicCues", c.id)} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

export function Deliverables({ production, put, drop, onProduction }: PostListProps) {
  const items = production.deliverables;
  const delivered = items.filter((d) => d.status === "delivered" || d.status === "accepted").length;
  return (
    <section className="post-list" aria-label="Deliverables">
      <div className="board-bar">
        <h2>Deliverables</h2>
        <span className="board-count">
          {delivered} of {items.length} delivered
        </span>
        <span className="board-bar-gap" />
        <button
          type="button"
          title="Picture master, DCP, mixes, M&E, captions, cue sheet, chain of title…"
          onClick={() => onProduction((p) => addUsualDeliverables(p, () => hexId("dl")))}
        >
          Add the usual list
        </button>
        <button type="button" onClick={() => put("deliverables", newDeliverable(hexId("dl")))}>
          Add item
        </button>
      </div>
      <p className="hint">What the distributor or sales agent needs, with the spec and when it's due.</p>
      {items.length === 0 ? (
        <p className="hint">No deliverables yet. "Add the usual list" starts you with what most distributors ask for.</p>
      ) : (
        <table className="shots post-table">
          <thead>
            <tr>
              <th>Item</th>
              <th>Spec</th>
              <th>Due</th>
              <th>Status</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {items.map((d) => (
              <tr key={d.id} className={d.status === "accepted" ? "done" : undefined}>
                <td>
                  <TextCell label="Item" value={d.name} limit={200} onText={(name) => put("deliverables", { ...d, name })} />
                </td>
                <td className="wide-cell">
                  <TextCell label="Spec" value={d.spec} limit={2000} onText={(spec) => put("deliverables", { ...d, spec })} />
                </td>
                <td>
                  <input type="date" aria-label="Due" value={d.due ?? ""} onChange={(e) => put("deliverables", { ...d, due: e.target.value })} />
                </td>
                <td>
                  <LabelSelect label="Status" labels={deliverableStatusLabels} value={d.status} onChange={(status) => put("deliverables", { ...d, status })} />
                </td>
                <td>
                  <RemoveCell onRemove={() => drop("deliverables", d.id)} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
