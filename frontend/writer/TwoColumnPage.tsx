// A two-column script (picture and sound side by side) shown on its page, read only, until its
// own editor takes its place.
import { useRef, type CSSProperties } from "react";
import { getFormat, type ScriptDocument } from "../model";
import { pageProperties } from "../editor/formatStyleSheet";
import { screenPitch, usePagePitch } from "../editor/pagePitch";

export function TwoColumnPage({ doc }: { doc: ScriptDocument }) {
  const format = getFormat(doc.format) ?? getFormat("commercial")!;
  const sheetRef = useRef<HTMLDivElement>(null);
  usePagePitch(sheetRef, screenPitch(format));
  const video = format.avColumns?.video ?? { left: 1, width: 3.1, spaceBefore: 1 };
  const audio = format.avColumns?.audio ?? { left: 4.4, width: 3.1, spaceBefore: 1 };
  const sheet = { ...pageProperties(format), "--video-end": String(video.left + video.width) } as CSSProperties;
  const column = (style: { left: number; width: number }) => ({ "--left": String(style.left), "--width": String(style.width) }) as CSSProperties;
  return (
    <div className="script-sheet two-column" style={sheet} ref={sheetRef}>
      <div className="paper" role="document" aria-label="Script">
        {doc.blocks.map((b) =>
          b.type === "av_row" ? (
            <div key={b.id} className="av-row" data-block={b.id} style={{ "--row-space": String(video.spaceBefore) } as CSSProperties}>
              <p className="av-cell av-video" style={column(video)}>
                {b.text}
              </p>
              <p className="av-cell av-audio" style={column(audio)}>
                {b.audio ?? ""}
              </p>
            </div>
          ) : null,
        )}
      </div>
    </div>
  );
}
