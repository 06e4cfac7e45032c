// The storyboards place: a scene's numbered panels, added blank, uploaded or dropped anywhere on the board.
import { startTransition, useCallback, useEffect, useMemo, useRef, useState, type DragEvent } from "react";
import { formatSeconds } from "../../script-logic/spotTiming";
import {
  addFrame,
  animaticSeconds,
  deleteFrame,
  moveFrame,
  sceneFrames,
  updateFrame,
  type PrevisData,
  type StoryboardFrame,
} from "../../production/previs";
import type { SceneSummary } from "../../production/sceneSummary";
import { sceneLabel } from "../shared/productionRecord";
import { ScenePicker } from "./ScenePicker";
import { StoryboardPanel } from "./StoryboardPanel";
import { replacePanelPicture, uploadPanels, type PrevisUpdate } from "./uploadMedia";
import "../../styles/previs.css";

export interface StoryboardBoardProps {
  scenes: readonly SceneSummary[];
  previs: PrevisData;
  onPrevis: (update: PrevisUpdate) => void;
}

/** Panels drawn at once when a board opens; the rest follow after the first paint. */
const firstPanels = 24;

export function StoryboardBoard({ scenes, previs, onPrevis }: StoryboardBoardProps) {
  const [chosen, setChosen] = useState<string | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const picked = scenes.find((s) => s.id === chosen) ?? scenes[0];
  const sceneId = picked?.id ?? "";
  // The same counts stay the same map, so a caption typed leaves the scene list alone.
  const lastCounts = useRef<ReadonlyMap<string, number>>(new Map());
  const counts = useMemo(() => {
    const by = new Map<string, number>();
    for (const f of previs.frames) by.set(f.sceneId, (by.get(f.sceneId) ?? 0) + 1);
    const was = lastCounts.current;
    if (was.size === by.size && [...by].every(([id, n]) => was.get(id) === n)) return was;
    return (lastCounts.current = by);
  }, [previs.frames]);
  const countOf = useCallback((id: string) => counts.get(id) ?? 0, [counts]);
  const frames = useMemo(() => sceneFrames(previs, sceneId), [previs, sceneId]);
  const onChange = useCallback((id: string, changes: Partial<StoryboardFrame>) => onPrevis((p) => updateFrame(p, id, changes)), [onPrevis]);
  const onMove = useCallback((id: string, index: number) => onPrevis((p) => moveFrame(p, id, index)), [onPrevis]);
  const onDelete = useCallback((id: string) => onPrevis((p) => deleteFrame(p, id)), [onPrevis]);
  const onPicture = useCallback((id: string, file: File) => void replacePanelPicture(file, onPrevis, sceneId, id), [onPrevis, sceneId]);
  // A long board paints its first panels, then draws the rest.
  const [whole, setWhole] = useState<string | null>(null);
  useEffect(() => {
    if (whole === sceneId) return;
    const frame = requestAnimationFrame(() => startTransition(() => setWhole(sceneId)));
    return () => cancelAnimationFrame(frame);
  }, [sceneId, whole]);
  const drawn = whole === sceneId || frames.length <= firstPanels ? frames : frames.slice(0, firstPanels);

  if (!picked)
    return (
      <section className="storyboards empty-board" aria-label="Storyboards">
        <h2>Storyboards</h2>
        <p className="hint">Add a scene heading to start a storyboard.</p>
      </section>
    );
  const upload = (files: FileList | null | undefined) => {
    if (files && files.length > 0) void uploadPanels([...files], onPrevis, sceneId);
  };
  const drop = (e: DragEvent) => {
    e.preventDefault();
    e.stopPropagation();
    upload(e.dataTransfer.files);
  };
  const index = scenes.indexOf(picked);
  return (
    <section className="storyboards" aria-label="Storyboards" onDragOver={(e) => e.preventDefault()} onDrop={drop}>
      <div className="board-columns sheets-columns">
        <ScenePicker scenes={scenes} picked={sceneId} onPick={setChosen} unit="panels" countOf={countOf} />
        <div className="sheet-main">
          <div className="board-bar">
            <h2>{sceneLabel(picked, index)}</h2>
            <span className="board-count">
              {frames.length} panels · animatic {formatSeconds(animaticSeconds(previs, sceneId))}
            </span>
            <span className="board-bar-gap" />
            <button type="button" onClick={() => onPrevis((p) => addFrame(p, sceneId, { shotSize: "WS" }).previs)}>
              + Blank panel
            </button>
            <button type="button" className="primary" onClick={() => picker.current?.click()}>
              Upload panels
            </button>
            <input
              ref={picker}
              type="file"
              accept="image/*"
              multiple
              hidden
              onChange={(e) => {
                upload(e.target.files);
                e.target.value = "";
              }}
            />
          </div>
          <p className="hint">Drop drawings or frame grabs anywhere on the board. Each image becomes a panel.</p>
          <ol className="storyboard-panels">
            {drawn.map((f, i) => (
              <StoryboardPanel
                key={f.id}
                frame={f}
                index={i}
                last={i === frames.length - 1}
                onChange={onChange}
                onMove={onMove}
                onDelete={onDelete}
                onPicture={onPicture}
              />
            ))}
          </ol>
        </div>
      </div>
    </section>
  );
}
