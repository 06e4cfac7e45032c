// The previs place: any files, filed under the whole project or a scene, kept on this device.
import { useMemo, useRef, useState, type DragEvent } from "react";
import { sendNotice } from "../../app/notices";
import {
  mediaCategoryLabels,
  removeMediaAsset,
  updateMediaAsset,
  wholeProject,
  type MediaAsset,
  type MediaCategory,
  type PrevisData,
} from "../../production/previs";
import type { SceneSummary } from "../../production/sceneSummary";
import { LabelSelect } from "../shared/LabelSelect";
import { MediaCard } from "./MediaCard";
import { deleteMediaBlob } from "./mediaStore";
import { ScenePicker } from "./ScenePicker";
import { uploadFailure, uploadMedia, type PrevisUpdate } from "./uploadMedia";
import "../../styles/previs.css";

export interface MediaLibraryProps {
  scenes: readonly SceneSummary[];
  previs: PrevisData;
  onPrevis: (update: PrevisUpdate) => void;
}

export function MediaLibrary({ scenes, previs, onPrevis }: MediaLibraryProps) {
  const [chosen, setPicked] = useState<string>(wholeProject);
  // A removed scene's entry falls back to the whole project.
  const picked = scenes.some((s) => s.id === chosen) ? chosen : wholeProject;
  const [category, setCategory] = useState<MediaCategory>("previs");
  const [over, setOver] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const sceneId = picked === wholeProject ? undefined : picked;
  // A file filed under a scene no longer in the script is listed with the whole project, where it
  // can be refiled or removed; it goes back to its scene if the scene comes back.
  const known = useMemo(() => new Set(scenes.map((s) => s.id)), [scenes]);
  const filedUnder = (a: MediaAsset) => (a.sceneId !== undefined && known.has(a.sceneId) ? a.sceneId : undefined);
  const shown = previs.media.filter((a) => filedUnder(a) === sceneId);

  const upload = async (files: readonly File[]) => {
    for (const file of files) {
      try {
        await uploadMedia(file, onPrevis, { sceneId, category });
      } catch (e) {
        sendNotice(uploadFailure(e));
      }
    }
  };
  const take = (files: FileList | null | undefined) => {
    if (files && files.length > 0) void upload([...files]);
  };
  const drop = (e: DragEvent) => {
    e.preventDefault();
    e.stopPropagation();
    setOver(false);
    take(e.dataTransfer.files);
  };
  const remove = (id: string) => {
    onPrevis((p) => removeMediaAsset(p, id));
    void deleteMediaBlob(id);
  };
  return (
    <section className="media-library" aria-label="Previs and references" onDragOver={(e) => e.preventDefault()} onDrop={drop}>
      <div className="board-columns sheets-columns">
        <ScenePicker
          scenes={scenes}
          picked={picked}
          onPick={setPicked}
          unit="files"
          countOf={(id) => previs.media.filter((a) => a.sceneId === id).length}
          wholeCount={previs.media.filter((a) => filedUnder(a) === undefined).length}
        />
        <div className="sheet-main">
          <div className="board-bar">
            <h2>Previs and references</h2>
            <span className="board-bar-gap" />
            <label>
              Upload as{" "}
              <LabelSelect labels={mediaCategoryLabels} value={category} onChange={setCategory} />
            </label>
          </div>
          <button
            type="button"
            className={"media-drop" + (over ? " over" : "")}
            onClick={() => picker.current?.click()}
            onDragEnter={() => setOver(true)}
            onDragLeave={() => setOver(false)}
          >
            <strong>Drop any file here, or click to upload</strong>
            <span>Animatics, previs renders, 3D blocking, lookbooks, location photos, PDFs, temp audio</span>
          </button>
          <input
            ref={picker}
            type="file"
            multiple
            hidden
            data-testid="media-upload"
            onChange={(e) => {
              take(e.target.files);
              e.target.value = "";
            }}
          />
          {shown.length === 0 ? (
            <p className="hint">Nothing uploaded here yet.</p>
          ) : (
            <ul className="media-cards">
              {shown.map((a) => (
                <MediaCard key={a.id} asset={a} scenes={scenes} onChange={(id, changes) => onPrevis((p) => updateMediaAsset(p, id, changes))} onRemove={remove} />
              ))}
            </ul>
          )}
        </div>
      </div>
    </section>
  );
}
