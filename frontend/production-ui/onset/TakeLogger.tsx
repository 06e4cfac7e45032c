// The take log of one shoot day: one key logs the next take of the slate, the day's takes below by slate.
import { memo, useMemo, useState } from "react";
import { onMacKeys } from "../../app/menus";
import { localClockText } from "../../production/clock";
import { takeStatusLabels, type TakeStatus } from "../../production/enumerations";
import { productionLimits } from "../../production/production";
import { addTake, loggerStart, nextTakeNumber, removeTake, takeGroups, takeSlate, updateTake } from "../../production/onSet";
import type { Production, Take } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { sceneShots } from "../../production/shots";
import type { ScheduledDay } from "../../production/stripboard";
import type { ToastSpec } from "../../ui/Toast";
import { LabelSelect } from "../shared/LabelSelect";
import { LongRows } from "../shared/LongRows";
import { editShot, sceneNumber, type ProductionUpdate } from "../shared/productionRecord";
import { useSteady } from "../shared/useSteady";

const cameraLimit = 32;
const noteLimit = 2000;
const slateLimit = 16;
export const takeLimitReached = `The take log holds at most ${productionLimits.maxRecords.toLocaleString("en-US")} takes; this take was not logged.`;

/** "<number>. <location, else heading>", the scene as the set names it. */
export const setSceneLabel = (scene: SceneSummary, index: number) => `${sceneNumber(scene, index)}. ${scene.location?.trim() || scene.heading}`;

export interface TakeLoggerProps {
  day: ScheduledDay;
  dayTakes: readonly Take[];
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  onToast: (toast: ToastSpec) => void;
  now: () => Date;
}

export function TakeLogger({ day, dayTakes, scenes, production, onProduction, onToast, now }: TakeLoggerProps) {
  const { offered, options } = useMemo(() => {
    const onDay = new Set(day.sceneIds);
    const indexed = scenes.map((s, i) => ({ s, i }));
    const offered = [...indexed.filter(({ s }) => onDay.has(s.id)), ...indexed.filter(({ s }) => !onDay.has(s.id) && !s.omitted)];
    const options = offered.map(({ s, i }) => (
      <option key={s.id} value={s.id}>
        {setSceneLabel(s, i)}
        {onDay.has(s.id) ? "" : " (not today)"}
      </option>
    ));
    return { offered, options };
  }, [day.sceneIds, scenes]);
  const [start] = useState(() => loggerStart(dayTakes, offered[0]?.s.id));
  const [sceneId, setSceneId] = useState(start.sceneId);
  const [shotId, setShotId] = useState(start.shotId);
  const [camera, setCamera] = useState(start.camera);
  const [status, setStatus] = useState<TakeStatus>("good");
  const [note, setNote] = useState("");
  const [typedSlate, setTypedSlate] = useState<string | null>(null);

  const picked = offered.find(({ s }) => s.id === sceneId) ?? offered[0];
  const shots = picked ? sceneShots(production.shots, picked.s.id) : [];
  const shot = shots.find((x) => x.id === shotId);
  const proposed = picked ? takeSlate(picked.s, picked.i, shot, production.shots) : "";
  const slate = (typedSlate ?? proposed).trim().toUpperCase();
  const takes = production.takes ?? [];
  const next = useMemo(() => (slate === "" ? 1 : nextTakeNumber(takes, slate)), [takes, slate]);
  const mac = onMacKeys();

  const log = (circled: boolean) => {
    if (!picked || slate === "") return;
    if (takes.length >= productionLimits.maxRecords) {
      // nothing is stored, so the note and the choices stay for the writer to keep elsewhere
      onToast({ message: takeLimitReached });
      return;
    }
    const fields: Omit<Take, "id" | "take"> = { dayId: day.day.id, sceneId: picked.s.id, slate, time: localClockText(now()) };
    if (shot) fields.shotId = shot.id;
    if (camera.trim() !== "") fields.camera = camera.trim().slice(0, cameraLimit);
    if (circled) fields.circled = true;
    if (status !== "good") fields.status = status;
    if (note.trim() !== "") fields.note = note.trim().slice(0, noteLimit);
    // The number is taken when storing, so a take logged elsewhere meanwhile is counted.
    onProduction((p) => addTake(p, { ...fields, take: nextTakeNumber(p.takes ?? [], slate) }));
    setNote("");
    setStatus("good");
  };

  // The rows keep the same handlers, so a keystroke draws its own row only.
  const edit = useSteady((id: string, changes: Partial<Omit<Take, "id">>) => onProduction((p) => updateTake(p, id, changes)));
  const remove = useSteady((t: Take) => {
    onProduction((p) => removeTake(p, t.id));
    onToast({
      message: `Take ${t.slate}-${t.take} removed.`,
      undo: () => onProduction((p) => ((p.takes ?? []).some((x) => x.id === t.id) ? p : { ...p, takes: [...(p.takes ?? []), t] })),
    });
  });
  const groups = takeGroups(dayTakes);

  return (
    <div className="take-logger">
      <div className="take-fields">
        <label>
          Scene
          <select
            value={picked?.s.id ?? ""}
            onChange={(e) => {
              setSceneId(e.target.value);
              setShotId(undefined);
              setTypedSlate(null);
            }}
          >
            {options}
          </select>
        </label>
        <label>
          Shot
          <select
            value={shot?.id ?? ""}
            onChange={(e) => {
              setShotId(e.target.value || undefined);
              setTypedSlate(null);
            }}
          >
            <option value="">{shots.length === 0 ? "No shot list for this scene" : "Pick a shot"}</option>
            {shots.map((x) => (
              <option key={x.id} value={x.id}>
                {x.number} · {x.size} {x.description.slice(0, 40)}
              </option>
            ))}
          </select>
        </label>
        <label>
          Slate
          <input className="slate" maxLength={slateLimit} value={typedSlate ?? proposed} onChange={(e) => setTypedSlate(e.target.value.slice(0, slateLimit))} />
        </label>
        <div className="take-number">
          <span id="take-number-label">Take</span>
          <output aria-labelledby="take-number-label" aria-live="polite">
            {next}
          </output>
        </div>
        <label>
          Camera
          <input className="camera" maxLength={cameraLimit} value={camera} onChange={(e) => setCamera(e.target.value.slice(0, cameraLimit))} />
        </label>
        <label>
          How it went
          <LabelSelect labels={takeStatusLabels} value={status} onChange={setStatus} />
        </label>
        <label className="take-note">
          Note
          <input
            maxLength={noteLimit}
            placeholder="Performance, continuity, sound…"
            value={note}
            onChange={(e) => setNote(e.target.value.slice(0, noteLimit))}
            onKeyDown={(e) => {
              if (e.key !== "Enter" || e.nativeEvent.isComposing) return;
              e.preventDefault();
              log(e.metaKey || e.ctrlKey);
            }}
          />
        </label>
        <div className="take-buttons">
          <button type="button" className="primary" title="Enter" disabled={!picked || slate === ""} onClick={() => log(false)}>
            Log take {next}
          </button>
          <button type="button" title={mac ? "⌘Enter" : "Ctrl+Enter"} disabled={!picked || slate === ""} onClick={() => log(true)}>
            Circle and log
          </button>
        </div>
      </div>
      {groups.length === 0 ? (
        <p className="hint">No takes logged today yet. Each one gets the time it was logged; circle the ones the director likes.</p>
      ) : (
        groups.map((g) => {
          const first = g.takes[g.takes.length - 1];
          const named = first.shotId !== undefined ? production.shots.find((x) => x.id === first.shotId) : undefined;
          // A group out of view is not laid out and some engines then give a screen reader none of its
          // text: the heading and the take's texts are named by attributes too.
          return (
            <section key={g.slate.trim().toUpperCase()} className="take-group" aria-label={`Slate ${g.slate}`}>
              <h3 aria-label={named ? `${g.slate} · ${named.size} ${named.description}` : g.slate}>
                {g.slate}
                {named && ` · ${named.size} ${named.description}`}
                {named && (
                  <label className="shot-done">
                    <input
                      type="checkbox"
                      aria-label="Shot done"
                      checked={named.done === true}
                      onChange={(e) => onProduction((p) => editShot(p, named.id, { done: e.target.checked ? true : undefined }))}
                    />
                    Shot done
                  </label>
                )}
              </h3>
              <table className="shots takes long-table" aria-rowcount={g.takes.length}>
                <LongRows items={g.takes} rowKey={takeKey} words={takeWords} headRows={0} keepEnds row={(t, _, r) => <TakeRow key={t.id} take={t} rowIndex={r} onEdit={edit} onRemove={remove} />} />
              </table>
            </section>
          );
        })
      )}
    </div>
  );
}

const takeKey = (t: Take) => t.id;
const takeWords = (t: Take) => [String(t.take), t.time, t.camera, t.note].filter(Boolean).join(", ");

/** One logged take; drawn again only when the take changes. */
const TakeRow = memo(function TakeRow({
  take: t,
  rowIndex,
  onEdit: edit,
  onRemove: remove,
}: {
  take: Take;
  rowIndex: number;
  onEdit: (id: string, changes: Partial<Omit<Take, "id">>) => void;
  onRemove: (take: Take) => void;
}) {
  return (
    <tr aria-rowindex={rowIndex}>
      <td className="take-n" aria-label={String(t.take)}>
        {t.take}
      </td>
      <td>
        <button
          type="button"
          className="circle"
          title={t.circled ? "Circled" : "Circle this take"}
          aria-label={t.circled ? "Circled" : "Circle this take"}
          aria-pressed={t.circled === true}
          onClick={() => edit(t.id, { circled: t.circled ? undefined : true })}
        >
          {t.circled ? "◉" : "○"}
        </button>
      </td>
      <td className="take-time" aria-label={t.time || undefined}>
        {t.time}
      </td>
      <td aria-label={t.camera || undefined}>{t.camera}</td>
      <td>
        <LabelSelect
          label="How it went"
          labels={takeStatusLabels}
          value={t.status ?? "good"}
          onChange={(status) => edit(t.id, { status: status === "good" ? undefined : status })}
        />
      </td>
      <td className="take-note">
        <input
          aria-label="Note"
          maxLength={noteLimit}
          value={t.note ?? ""}
          onChange={(e) => {
            const text = e.target.value.slice(0, noteLimit);
            edit(t.id, { note: text === "" ? undefined : text });
          }}
        />
      </td>
      <td>
        <button type="button" aria-label={`Remove take ${t.take}`} onClick={() => remove(t)}>
          Remove
        </button>
      </td>
    </tr>
  );
});
