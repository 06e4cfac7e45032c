// Captions made from the script's dialogue, previewed and downloaded as SubRip.
import { useMemo, useState } from "react";
import type { ScriptDocument } from "../../model";
import { buildCaptions, writeSrt } from "../../production/post";
import { captionStart } from "../../production/postLists";
import { offerDownload } from "../shared/files";

const previewLimit = 200;
const lineLengths = [
  { value: 32, label: "32 characters (social, phones)" },
  { value: 37, label: "37 characters" },
  { value: 42, label: "42 characters (broadcast)" },
];

/** Seconds as "M:SS". */
export const minutesSeconds = (seconds: number) => {
  const s = Math.max(0, Math.round(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
};

export function CaptionsTab({ doc, projectTitle }: { doc: ScriptDocument; projectTitle: string }) {
  const [startText, setStartText] = useState("00:00:00");
  const [lineLength, setLineLength] = useState(42);
  const [speakers, setSpeakers] = useState(true);
  const start = captionStart(startText);
  const captions = useMemo(() => buildCaptions(doc, { start: start.seconds, lineLength, speakers }), [doc, start.seconds, lineLength, speakers]);
  const last = captions[captions.length - 1];
  return (
    <section className="post-list" aria-label="Captions">
      <div className="caption-options">
        <label>
          First caption at
          <input className="timecode" placeholder="00:00:00" maxLength={16} aria-invalid={!start.valid || undefined} value={startText} onChange={(e) => setStartText(e.target.value.slice(0, 16))} />
        </label>
        <label>
          Line length
          <select value={lineLength} onChange={(e) => setLineLength(Number(e.target.value))}>
            {lineLengths.map((l) => (
              <option key={l.value} value={l.value}>
                {l.label}
              </option>
            ))}
          </select>
        </label>
        <label className="check">
          <input type="checkbox" checked={speakers} onChange={(e) => setSpeakers(e.target.checked)} /> Name the speaker when it changes
        </label>
      </div>
      <div className="board-bar">
        <h2>Captions</h2>
        <span className="board-count">
          {captions.length} captions
          {last && ` · about ${minutesSeconds(last.end - start.seconds)}`}
        </span>
        <span className="board-bar-gap" />
        <button
          type="button"
          disabled={captions.length === 0}
          onClick={() => offerDownload("captions", writeSrt(captions), projectTitle)}
        >
          Download .srt
        </button>
      </div>
      <p className="hint">
        Every line of dialogue as subtitles, at most two lines each. The words come from the script and the timings from reading speed, so they're ready
        to sync to picture in the edit (commercials use each shot's seconds).
      </p>
      <ol className="caption-preview">
        {captions.slice(0, previewLimit).map((c) => (
          <li key={c.index}>
            <span className="caption-time">{minutesSeconds(c.start)}</span>
            <span className="caption-lines">
              {c.lines.map((line, i) => (
                <span key={i}>{line}</span>
              ))}
            </span>
          </li>
        ))}
      </ol>
      {captions.length > previewLimit && <p className="hint">And {captions.length - previewLimit} more in the file.</p>}
    </section>
  );
}
