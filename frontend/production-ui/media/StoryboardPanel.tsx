// One storyboard panel: its picture, shot size, move, seconds, caption and camera notes.
import { memo, useRef, type DragEvent } from "react";
import { cameraMoves, panelShotSizes, type StoryboardFrame } from "../../production/previs";
import { useMediaUrl, useThumbnail } from "./useMediaUrl";
import { useVisible } from "./useVisible";

export interface StoryboardPanelProps {
  frame: StoryboardFrame;
  /** Position from 0 in its scene. */
  index: number;
  last: boolean;
  onChange: (id: string, changes: Partial<StoryboardFrame>) => void;
  onMove: (id: string, index: number) => void;
  onDelete: (id: string) => void;
  onPicture: (id: string, file: File) => void;
}

function PanelPicture({ frame, number, onPick }: { frame: StoryboardFrame; number: number; onPick: () => void }) {
  const box = useRef<HTMLButtonElement>(null);
  const visible = useVisible(box);
  const file = useMediaUrl(frame.assetId, visible);
  const thumb = useThumbnail(file ? frame.assetId : undefined, visible);
  const alt = frame.caption.trim() || `Panel ${number}`;
  return (
    <button type="button" ref={box} className="panel-picture" onClick={onPick} aria-label={`Picture of panel ${number}: click to choose an image`}>
      {thumb ? (
        <img src={thumb} alt={alt} draggable={false} />
      ) : frame.assetId && file === null ? (
        <span className="panel-empty">Image not on this device</span>
      ) : frame.assetId && (file === undefined || thumb === undefined) ? (
        <span className="panel-empty" aria-hidden="true" />
      ) : frame.assetId && file ? (
        <span className="panel-empty">No preview for this picture</span>
      ) : (
        <span className="panel-empty">Drop or click to add an image</span>
      )}
      <span className="panel-number" aria-hidden="true">
        {number}
      </span>
    </button>
  );
}

// A panel out of view is not laid out, and a screen reader in some engines then hears no text of
// it: every control is named by an attribute as well as by its visible label.
function StoryboardPanelView({ frame, index, last, onChange, onMove, onDelete, onPicture }: StoryboardPanelProps) {
  const picker = useRef<HTMLInputElement>(null);
  const number = index + 1;
  const drop = (e: DragEvent) => {
    e.preventDefault();
    e.stopPropagation();
    const file = e.dataTransfer.files[0];
    if (file) onPicture(frame.id, file);
  };
  const seconds = (text: string) => {
    const n = Number(text);
    onChange(frame.id, { seconds: text.trim() === "" || !Number.isFinite(n) || n < 0 ? undefined : n });
  };
  return (
    <li className="storyboard-panel" aria-label={`Panel ${number}`}>
      <div className="panel-drop" onDragOver={(e) => e.preventDefault()} onDrop={drop}>
        <PanelPicture frame={frame} number={number} onPick={() => picker.current?.click()} />
      </div>
      <input
        ref={picker}
        type="file"
        accept="image/*"
        hidden
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) onPicture(frame.id, file);
        }}
      />
      <div className="panel-fields">
        <label>
          Size
          <select aria-label="Size" value={frame.shotSize ?? ""} onChange={(e) => onChange(frame.id, { shotSize: e.target.value || undefined })}>
            <option value="" />
            {panelShotSizes.map((s) => (
              <option key={s}>{s}</option>
            ))}
          </select>
        </label>
        <label>
          Move
          <select aria-label="Move" value={frame.movement ?? ""} onChange={(e) => onChange(frame.id, { movement: e.target.value || undefined })}>
            <option value="" />
            {cameraMoves.map((m) => (
              <option key={m}>{m}</option>
            ))}
          </select>
        </label>
        <label>
          <span className="visually-hidden">Seconds</span>
          <input
            type="number"
            className="panel-seconds"
            aria-label="Seconds"
            min={0}
            step={0.5}
            placeholder="2s"
            value={frame.seconds ?? ""}
            onChange={(e) => seconds(e.target.value)}
          />
        </label>
      </div>
      <label className="panel-text">
        <span className="visually-hidden">Caption</span>
        <textarea rows={2} aria-label="Caption" placeholder="Action / caption" value={frame.caption} onChange={(e) => onChange(frame.id, { caption: e.target.value })} />
      </label>
      <label className="panel-text">
        <span className="visually-hidden">Camera notes</span>
        <input
          type="text"
          aria-label="Camera notes"
          placeholder="Camera, lens, blocking"
          value={frame.cameraNotes ?? ""}
          onChange={(e) => onChange(frame.id, { cameraNotes: e.target.value || undefined })}
        />
      </label>
      <div className="panel-actions">
        <button type="button" title="Move earlier" aria-label="Move earlier" disabled={index === 0} onClick={() => onMove(frame.id, index - 1)}>
          ←
        </button>
        <button type="button" title="Move later" aria-label="Move later" disabled={last} onClick={() => onMove(frame.id, index + 1)}>
          →
        </button>
        <button type="button" className="danger" aria-label="Delete" onClick={() => onDelete(frame.id)}>
          Delete
        </button>
      </div>
    </li>
  );
}

/** A panel re-renders only when its own frame or place changes. */
export const StoryboardPanel = memo(StoryboardPanelView);
