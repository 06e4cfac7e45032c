// One file of the media library: its preview, name, category, scene and notes.
import { useRef } from "react";
import { mediaCategoryLabels, mediaKind, type MediaAsset } from "../../production/previs";
import type { SceneSummary } from "../../production/sceneSummary";
import { LabelSelect } from "../shared/LabelSelect";
import { sceneLabel } from "../shared/productionRecord";
import type { StoredMedia } from "./mediaStore";
import { useMediaUrl, useThumbnail } from "./useMediaUrl";
import { useVisible } from "./useVisible";

export interface MediaCardProps {
  asset: MediaAsset;
  scenes: readonly SceneSummary[];
  onChange: (id: string, changes: Partial<Omit<MediaAsset, "id">>) => void;
  onRemove: (id: string) => void;
}

const wholeProjectValue = "";

/** The preview follows the stored file's own type; only pictures, video, sound and PDF are shown in place. */
function Preview({ asset, file, visible }: { asset: MediaAsset; file: StoredMedia; visible: boolean }) {
  const kind = mediaKind(file.type, "");
  const thumb = useThumbnail(kind === "image" ? asset.id : undefined, visible);
  // A picture no small copy can be made of (a kind the page cannot read, or too many pixels) is offered as a file.
  if (kind === "image" && thumb !== null) return thumb ? <img src={thumb} alt={asset.name} /> : <span className="media-missing" aria-hidden="true" />;
  if (kind === "video") return <video controls preload="metadata" src={file.url} aria-label={asset.name} />;
  if (kind === "audio") return <audio controls src={file.url} aria-label={asset.name} />;
  if (kind === "pdf")
    return (
      <object data={file.url} type="application/pdf" aria-label={asset.name}>
        <a href={file.url} target="_blank" rel="noopener noreferrer" className="button">
          Open PDF
        </a>
      </object>
    );
  return (
    <a href={file.url} download={asset.name} className="button">
      {asset.kind === "model" ? "3D file · download" : "File · download"}
    </a>
  );
}

export function MediaCard({ asset, scenes, onChange, onRemove }: MediaCardProps) {
  const box = useRef<HTMLDivElement>(null);
  const visible = useVisible(box);
  const file = useMediaUrl(asset.id, visible);
  return (
    <li className="media-card" aria-label={asset.name}>
      <div className="media-preview" ref={box}>
        {file === null ? <span className="media-missing">Not on this device</span> : file && <Preview asset={asset} file={file} visible={visible} />}
      </div>
      <div className="media-name" title={asset.name}>
        {asset.name}
      </div>
      <label>
        <span className="visually-hidden">Category</span>
        <LabelSelect labels={mediaCategoryLabels} value={asset.category} onChange={(category) => onChange(asset.id, { category })} />
      </label>
      <label>
        <span className="visually-hidden">Scene</span>
        <select value={asset.sceneId !== undefined && scenes.some((s) => s.id === asset.sceneId) ? asset.sceneId : wholeProjectValue} onChange={(e) => onChange(asset.id, { sceneId: e.target.value || undefined })}>
          <option value={wholeProjectValue}>Whole project</option>
          {scenes.map((s, i) => (
            <option key={s.id} value={s.id}>
              {sceneLabel(s, i)}
            </option>
          ))}
        </select>
      </label>
      <label>
        <span className="visually-hidden">Notes</span>
        <input type="text" placeholder="Notes" value={asset.notes ?? ""} onChange={(e) => onChange(asset.id, { notes: e.target.value || undefined })} />
      </label>
      <button type="button" className="danger" onClick={() => onRemove(asset.id)}>
        Remove
      </button>
    </li>
  );
}
