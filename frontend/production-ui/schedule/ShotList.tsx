// The shot list: each scene's shots, numbered after the scene, ticked off as they are shot.
import { memo, useMemo, useState } from "react";
import { shotMovements, shotSizes, type ShotMovement, type ShotSize } from "../../production/enumerations";
import type { Production, Shot } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { nextShotNumber } from "../../production/shots";
import { useDrawnCount } from "../../ui/useDrawnCount";
import { LongRows } from "../shared/LongRows";
import { editShot, hexId, pages, sceneLabel, type ProductionUpdate } from "../shared/productionRecord";
import { useSteady } from "../shared/useSteady";

export function ShotList({
  scenes,
  production,
  onProduction,
}: {
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
}) {
  const live = scenes.map((s, i) => ({ s, i })).filter(({ s }) => !s.omitted);
  const [pickedId, setPickedId] = useState<string | null>(null);
  // Each scene's shots done and in all, counted once per change of the shots.
  const counts = useMemo(() => {
    const by = new Map<string, { done: number; all: number }>();
    for (const x of production.shots) {
      const c = by.get(x.sceneId) ?? { done: 0, all: 0 };
      c.all += 1;
      if (x.done) c.done += 1;
      by.set(x.sceneId, c);
    }
    return by;
  }, [production.shots]);
  // The first screenful of scenes comes at once, and every scene up to the picked one; the others in goes after it.
  const goes = useDrawnCount(live.length, firstListed, scenesPerGo);
  // The rows keep one edit handler, so a keystroke draws its own row only.
  const edit = useSteady((id: string, change: Partial<Shot> | null) => onProduction((p) => editShot(p, id, change)));
  if (live.length === 0)
    return (
      <section className="shot-list empty-board" aria-label="Shot list">
        <h2>Shot list</h2>
        <p className="hint">Shots are listed per scene. Add a scene heading to the script to begin.</p>
      </section>
    );
  const pickedAt = Math.max(0, live.findIndex(({ s }) => s.id === pickedId));
  const picked = live[pickedAt];
  const reach = Math.max(goes, pickedAt + 1);
  const listed = reach < live.length ? live.slice(0, reach) : live;
  const shots = production.shots.filter((x) => x.sceneId === picked.s.id);
  const add = () =>
    onProduction((p) => ({
      ...p,
      shots: [
        ...p.shots,
        { id: hexId("shot"), sceneId: picked.s.id, number: nextShotNumber(p.shots, scenes, picked.s.id), size: "WS", description: "" },
      ],
    }));
  return (
    <section className="shot-list" aria-label="Shot list">
      <div className="board-columns sheets-columns">
        <nav className="day-list" aria-label="Scenes">
          <h3>Scenes</h3>
          <ul>
            {listed.map(({ s, i }) => {
              const of = counts.get(s.id);
              return (
                <li key={s.id}>
                  <button type="button" aria-current={s === picked.s ? "true" : undefined} onClick={() => setPickedId(s.id)}>
                    <span className="scene-label">{sceneLabel(s, i)}</span>
                    {of && <span className="day-list-date">{of.done}/{of.all}</span>}
                  </button>
                </li>
              );
            })}
          </ul>
        </nav>
        <div className="sheet-main">
          <div className="board-bar">
            <h2>{sceneLabel(picked.s, picked.i)}</h2>
            <span className="board-count">{pages(picked.s.eighths)} pgs</span>
          </div>
          <p className="hint">
            An AD or producer can check shots off on their phone as you go, and the crew see it live. Numbers follow the
            scene: 12A, 12B…
          </p>
          {shots.length > 0 && (
            <div className="shots-scroll">
              <table className="shots long-table shot-table" aria-rowcount={shots.length + 1}>
                <thead>
                  <tr aria-rowindex={1}>
                    <th scope="col"><span className="visually-hidden">Done</span></th>
                    <th scope="col">Shot</th>
                    <th scope="col">Size</th>
                    <th scope="col">Move</th>
                    <th scope="col">Lens</th>
                    <th scope="col">What we see</th>
                    <th scope="col"><span className="visually-hidden">Remove</span></th>
                  </tr>
                </thead>
                <LongRows items={shots} rowKey={shotKey} words={shotWords} row={(shot, _, r) => <ShotRow key={shot.id} shot={shot} rowIndex={r} edit={edit} />} />
              </table>
            </div>
          )}
          <button type="button" className="primary" onClick={add}>
            Add a shot
          </button>
        </div>
      </div>
    </section>
  );
}

/** Scenes listed before the first frame: about a screenful. */
const firstListed = 40;
/** Scenes listed in a go once the first are shown. */
const scenesPerGo = 300;

const shotKey = (s: Shot) => s.id;
const shotWords = (s: Shot) => [s.number, s.size, s.movement, s.lens, s.description].filter(Boolean).join(", ");

/** One shot's row; it re-renders only when that shot changes. */
const ShotRow = memo(function ShotRow({ shot, rowIndex, edit }: { shot: Shot; rowIndex: number; edit: (id: string, change: Partial<Shot> | null) => void }) {
  return (
    <tr className={shot.done ? "done" : undefined} aria-rowindex={rowIndex}>
      <td>
        <input
          type="checkbox"
          aria-label={`Shot ${shot.number} done`}
          checked={shot.done === true}
          onChange={(e) => edit(shot.id, { done: e.target.checked ? true : undefined })}
        />
      </td>
      <td>
        <input aria-label="Shot number" maxLength={16} value={shot.number} onChange={(e) => edit(shot.id, { number: e.target.value })} />
      </td>
      <td>
        <select aria-label="Shot size" value={shot.size} onChange={(e) => edit(shot.id, { size: e.target.value as ShotSize })}>
          {shotSizes.map((z) => (
            <option key={z}>{z}</option>
          ))}
        </select>
      </td>
      <td>
        <select
          aria-label="Camera move"
          value={shot.movement ?? ""}
          onChange={(e) => edit(shot.id, { movement: (e.target.value || undefined) as ShotMovement | undefined })}
        >
          <option value="">—</option>
          {shotMovements.map((m) => (
            <option key={m}>{m}</option>
          ))}
        </select>
      </td>
      <td>
        <input aria-label="Lens" placeholder="Lens" maxLength={32} value={shot.lens ?? ""} onChange={(e) => edit(shot.id, { lens: e.target.value })} />
      </td>
      <td className="shot-description">
        <input
          aria-label="What we see"
          placeholder="Describe the frame"
          maxLength={2000}
          value={shot.description}
          onChange={(e) => edit(shot.id, { description: e.target.value })}
        />
      </td>
      <td>
        <button type="button" aria-label={`Remove shot ${shot.number}`} onClick={() => edit(shot.id, null)}>
          Remove
        </button>
      </td>
    </tr>
  );
});
