// The post lists edited item by item: editorial notes, VFX shots, music cues and deliverables.
// An edit sets its fields on the stored item, so a field changed elsewhere meanwhile stays; text is
// cut to its limit and a cleared text stays empty.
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
import type { Deliverable, EditNote, MusicCue, Production, VfxShot } from "../../production/production";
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
  /** Sets the fields on the stored item of that id; a field given as undefined is taken off. */
  edit: <K extends PostCollection>(collection: K, id: string, change: Partial<PostItems[K]>) => void;
  drop: (collection: PostCollection, id: string) => void;
  onProduction: (update: (p: Production) => Production) => void;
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

export function EditorialNotes({ production, scenes, projectTitle, put, edit, drop }: PostListProps) {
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
          <LongRows items={shown} rowKey={itemKey} words={noteWords} headRows={0} row={(n, _, r) => <NoteRow key={n.id} note={n} rowIndex={r} scenes={scenes} edit={edit} drop={drop} />} />
        </table>
      )}
    </section>
  );
}

const itemKey = (item: { id: string }) => item.id;
const noteWords = (n: EditNote) => [n.timecode, n.text, n.cut, n.by].filter(Boolean).join(", ");

type RowEdits = Pick<PostListProps, "edit" | "drop">;

/** One editorial note's row; it re-renders only when that note changes. */
const NoteRow = memo(function NoteRow({ note: n, rowIndex, scenes, edit, drop }: { note: EditNote; rowIndex: number; scenes: readonly SceneSummary[] } & RowEdits) {
  const set = (change: Partial<EditNote>) => edit("editNotes", n.id, change);
  return (
    <tr className={n.done ? "done" : undefined} aria-rowindex={rowIndex}>
      <td>
        <input type="checkbox" aria-label="Done" checked={n.done === true} onChange={(e) => set({ done: e.target.checked ? true : undefined })} />
      </td>
      <td>
        <TimecodeCell label="Timecode" value={n.timecode} limit={16} onText={(timecode) => set({ timecode })} />
      </td>
      <td className="wide-cell">
        <TextCell label="Note" value={n.text} limit={2000} placeholder="Trim the pause before her line" onText={(text) => set({ text })} />
      </td>
      <td>
        <TextCell label="Cut" value={n.cut} limit={200} placeholder="v3" onText={(cut) => set({ cut })} />
      </td>
      <td>
        <TextCell label="From" value={n.by} limit={200} placeholder="Director" onText={(by) => set({ by })} />
      </td>
      <td>
        <SceneCell scenes={scenes} value={n.sceneId} onScene={(sceneId) => set({ sceneId })} />
      </td>
      <td>
        <RemoveCell onRemove={() => drop("editNotes", n.id)} />
      </td>
    </tr>
  );
});

export function VfxShots({ production, scenes, put, edit, drop }: PostListProps) {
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
        <table className="shots post-table long-table vfx-table" aria-rowcount={shots.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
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
          <LongRows items={shots} rowKey={itemKey} words={vfxWords} row={(s, _, r) => <VfxRow key={s.id} shot={s} rowIndex={r} scenes={scenes} edit={edit} drop={drop} />} />
        </table>
      )}
    </section>
  );
}

const vfxWords = (s: VfxShot) => [s.code, s.description, s.vendor, vfxStatusLabels[s.status]].filter(Boolean).join(", ");

/** One VFX shot's row; it re-renders only when that shot changes. */
const VfxRow = memo(function VfxRow({ shot: s, rowIndex, scenes, edit, drop }: { shot: VfxShot; rowIndex: number; scenes: readonly SceneSummary[] } & RowEdits) {
  const set = (change: Partial<VfxShot>) => edit("vfxShots", s.id, change);
  return (
    <tr className={s.status === "final" ? "done" : undefined} aria-rowindex={rowIndex}>
      <td>
        <TextCell className="code" label="Shot" value={s.code} limit={32} onText={(code) => set({ code })} />
      </td>
      <td className="wide-cell">
        <TextCell label="What" value={s.description} limit={2000} placeholder="Sky replacement, wire removal" onText={(description) => set({ description })} />
      </td>
      <td>
        <SceneCell scenes={scenes} value={s.sceneId} onScene={(sceneId) => set({ sceneId })} />
      </td>
      <td>
        <TextCell label="Vendor" value={s.vendor} limit={200} onText={(vendor) => set({ vendor })} />
      </td>
      <td>
        <input type="date" aria-label="Due" value={s.due ?? ""} onChange={(e) => set({ due: e.target.value })} />
      </td>
      <td>
        <input
          className="frames"
          aria-label="Frames"
          inputMode="numeric"
          value={s.frames === undefined ? "" : String(s.frames)}
          onChange={(e) => set({ frames: framesFromText(e.target.value) })}
        />
      </td>
      <td>
        <LabelSelect label="Status" labels={vfxStatusLabels} value={s.status} onChange={(status) => set({ status })} />
      </td>
      <td>
        <RemoveCell onRemove={() => drop("vfxShots", s.id)} />
      </td>
    </tr>
  );
});

const clearanceLabels: Record<MusicLicense, string> = { pending: "Pending", cleared: "Cleared", not_needed: "Not needed" };

export function MusicCues({ production, projectTitle, put, edit, drop }: PostListProps) {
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
        <table className="shots post-table long-table cues-table" aria-rowcount={cues.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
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
          <LongRows items={cues} rowKey={itemKey} words={cueWords} row={(c, _, r) => <CueRow key={c.id} cue={c} rowIndex={r} edit={edit} drop={drop} />} />
        </table>
      )}
    </section>
  );
}

const cueWords = (c: MusicCue) => [c.number, c.title, c.composer, c.publisher, c.pro, c.timeIn, c.timeOut].filter(Boolean).join(", ");

/** One music cue's row; it re-renders only when that cue changes. */
const CueRow = memo(function CueRow({ cue: c, rowIndex, edit, drop }: { cue: MusicCue; rowIndex: number } & RowEdits) {
  const set = (change: Partial<MusicCue>) => edit("musicCues", c.id, change);
  return (
    <tr aria-rowindex={rowIndex}>
      <td>
        <TextCell className="code" label="Cue" value={c.number} limit={16} onText={(number) => set({ number })} />
      </td>
      <td className="wide-cell">
        <TextCell label="Title" value={c.title} limit={200} onText={(title) => set({ title })} />
      </td>
      <td>
        <TextCell label="Composer" value={c.composer} limit={200} onText={(composer) => set({ composer })} />
      </td>
      <td>
        <TextCell label="Publisher" value={c.publisher} limit={200} onText={(publisher) => set({ publisher })} />
      </td>
      <td>
        <TextCell label="PRO" value={c.pro} limit={200} placeholder="BMI" onText={(pro) => set({ pro })} />
      </td>
      <td>
        <select className="use" aria-label="Use" value={c.use} title={musicUseLabels[c.use]} onChange={(e) => set({ use: e.target.value as MusicCue["use"] })}>
          {Object.entries(musicUseLabels).map(([k, v]) => (
            <option key={k} value={k} title={v}>
              {k}
            </option>
          ))}
        </select>
      </td>
      <td>
        <TimecodeCell label="In" value={c.timeIn} limit={16} onText={(timeIn) => set({ timeIn })} />
      </td>
      <td>
        <TimecodeCell label="Out" value={c.timeOut} limit={16} onText={(timeOut) => set({ timeOut })} />
      </td>
      <td className="length">{cueDuration(c)}</td>
      <td>
        <LabelSelect label="Clearance" labels={clearanceLabels} none="Not started" value={c.licensed} onChange={(licensed) => set({ licensed })} />
      </td>
      <td>
        <RemoveCell onRemove={() => drop("musicCues", c.id)} />
      </td>
    </tr>
  );
});

export function Deliverables({ production, put, edit, drop, onProduction }: PostListProps) {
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
        <table className="shots post-table long-table deliverables-table" aria-rowcount={items.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>Item</th>
              <th>Spec</th>
              <th>Due</th>
              <th>Status</th>
              <th />
            </tr>
          </thead>
          <LongRows items={items} rowKey={itemKey} words={deliverableWords} row={(d, _, r) => <DeliverableRow key={d.id} item={d} rowIndex={r} edit={edit} drop={drop} />} />
        </table>
      )}
    </section>
  );
}

const deliverableWords = (d: Deliverable) => [d.name, d.spec, deliverableStatusLabels[d.status]].filter(Boolean).join(", ");

/** One deliverable's row; it re-renders only when that item changes. */
const DeliverableRow = memo(function DeliverableRow({ item: d, rowIndex, edit, drop }: { item: Deliverable; rowIndex: number } & RowEdits) {
  const set = (change: Partial<Deliverable>) => edit("deliverables", d.id, change);
  return (
    <tr className={d.status === "accepted" ? "done" : undefined} aria-rowindex={rowIndex}>
      <td>
        <TextCell label="Item" value={d.name} limit={200} onText={(name) => set({ name })} />
      </td>
      <td className="wide-cell">
        <TextCell label="Spec" value={d.spec} limit={2000} onText={(spec) => set({ spec })} />
      </td>
      <td>
        <input type="date" aria-label="Due" value={d.due ?? ""} onChange={(e) => set({ due: e.target.value })} />
      </td>
      <td>
        <LabelSelect label="Status" labels={deliverableStatusLabels} value={d.status} onChange={(status) => set({ status })} />
      </td>
      <td>
        <RemoveCell onRemove={() => drop("deliverables", d.id)} />
      </td>
    </tr>
  );
});
