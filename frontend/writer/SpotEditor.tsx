// The two-column spot editor of a commercial: header fields, runtime against the length, and the
// sheet of AV rows with their times.
import { useEffect, useLayoutEffect, useRef, type KeyboardEvent } from "react";
import { revisionColor, type ScriptDocument, type SpotInfo } from "../model";
import { formatSeconds, spokenWords, minRowSeconds, spotTimeline, wordsPerSecond } from "../script-logic/spotTiming";
import { insertRow, lengthChoices, removeEmptyRow, runtimeStatus, setRowSeconds, setRowText, setSpotField, spotOf } from "./spotEdits";
import "../styles/writer-tools.css";

/** What the sheet needs of a script check's finding. */
export interface RowIssue {
  severity: "error" | "warning" | "suggestion";
  message: string;
}

export interface SpotEditorProps {
  doc: ScriptDocument;
  onChange: (doc: ScriptDocument) => void;
  /** The script checks' findings by block id, as the checks give them. */
  issuesByBlock?: Readonly<Record<string, readonly RowIssue[]>>;
  /** A row to show and put the caret in (a finding chosen beside the sheet); `onFocused` once done. */
  focusId?: string | null;
  onFocused?: () => void;
  /** The row the table read is speaking, marked on the sheet. */
  readingBlock?: string | null;
}

type Field = "video" | "audio";

const estimate = (audio: string) => Math.max(minRowSeconds, Math.ceil(spokenWords(audio) / wordsPerSecond));

function grow(el: HTMLTextAreaElement | null) {
  if (!el) return;
  el.style.height = "auto";
  el.style.height = `${el.scrollHeight}px`;
}

export function SpotEditor({ doc, onChange, issuesByBlock, focusId, onFocused, readingBlock }: SpotEditorProps) {
  const spot = spotOf(doc);
  const timeline = spotTimeline(doc);
  const sheet = useRef<HTMLDivElement>(null);
  // The field to focus once the next document is shown.
  const pending = useRef<{ id: string; field: Field } | null>(null);
  // The newest document, for key handlers of an older render.
  const latest = useRef(doc);
  latest.current = doc;

  useLayoutEffect(() => {
    sheet.current?.querySelectorAll("textarea").forEach((t) => grow(t));
    const want = pending.current;
    if (!want) return;
    const el = sheet.current?.querySelector<HTMLTextAreaElement>(`[data-row="${CSS.escape(want.id)}"][data-field="${want.field}"]`);
    if (el) {
      pending.current = null;
      el.focus();
    }
  });

  const rowOf = (id: string) => sheet.current?.querySelector<HTMLElement>(`.spot-row[data-block="${CSS.escape(id)}"]`) ?? null;
  const done = useRef(onFocused);
  done.current = onFocused;
  useEffect(() => {
    if (!focusId) return;
    const el = sheet.current?.querySelector<HTMLTextAreaElement>(`[data-row="${CSS.escape(focusId)}"][data-field="video"]`);
    if (el) {
      el.focus({ preventScroll: true });
      rowOf(focusId)?.scrollIntoView({ block: "center" });
    }
    done.current?.();
  }, [focusId]);
  useEffect(() => {
    if (readingBlock) rowOf(readingBlock)?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [readingBlock]);

  const focusField = (id: string, field: Field) => {
    pending.current = { id, field };
    const el = sheet.current?.querySelector<HTMLTextAreaElement>(`[data-row="${CSS.escape(id)}"][data-field="${field}"]`);
    if (el) {
      pending.current = null;
      el.focus();
    }
  };

  const field = <K extends keyof SpotInfo>(key: K, value: SpotInfo[K]) => onChange(setSpotField(latest.current, key, value));

  const onKey = (e: KeyboardEvent<HTMLTextAreaElement>, id: string, which: Field) => {
    if (e.key === "Enter" && !e.shiftKey && !e.metaKey && !e.ctrlKey && !e.altKey) {
      e.preventDefault();
      if (which === "video") focusField(id, "audio");
      else {
        const made = insertRow(latest.current, id);
        pending.current = { id: made.id, field: "video" };
        onChange(made.doc);
      }
    } else if (e.key === "Backspace" && (e.metaKey || e.ctrlKey)) {
      const removed = removeEmptyRow(latest.current, id);
      if (!removed) return;
      e.preventDefault();
      pending.current = { id: removed.focus, field: "audio" };
      onChange(removed.doc);
    }
  };

  const addShot = () => {
    const made = insertRow(latest.current, null);
    pending.current = { id: made.id, field: "video" };
    onChange(made.doc);
  };

  return (
    <section className="spot-editor" aria-label="Spot">
      <div className="spot-header">
        <label>
          Client
          <input placeholder="Client" value={spot.client ?? ""} onChange={(e) => field("client", e.target.value)} />
        </label>
        <label>
          Product
          <input placeholder="Product" value={spot.product ?? ""} onChange={(e) => field("product", e.target.value)} />
        </label>
        <label>
          Length
          <select value={spot.length} onChange={(e) => field("length", Number(e.target.value))}>
            {lengthChoices(spot.length).map((n) => (
              <option key={n} value={n}>
                {formatSeconds(n)}
              </option>
            ))}
          </select>
        </label>
        <label>
          ISCI / Ad-ID
          <input placeholder="ABCD1234000H" value={spot.adCode ?? ""} onChange={(e) => field("adCode", e.target.value)} />
        </label>
        <label>
          Version
          <input placeholder="v1" value={spot.version ?? ""} onChange={(e) => field("version", e.target.value)} />
        </label>
        <div className="spot-runtime">
          <span className="spot-total">
            {formatSeconds(timeline.total)} / {formatSeconds(spot.length)}
          </span>{" "}
          <span className="spot-status" title="Estimated at 2.5 spoken words per second">
            {runtimeStatus(timeline.total, spot.length)}
          </span>
        </div>
      </div>
      <div className="spot-sheet" role="table" aria-label="Shots" ref={sheet}>
        <div className="spot-row spot-head" role="row">
          <span role="columnheader">Time</span>
          <span role="columnheader">Video</span>
          <span role="columnheader">Audio</span>
        </div>
        {timeline.rows.map(({ block, start }) => {
          const issues = issuesByBlock?.[block.id] ?? [];
          const color = block.revision && block.revision !== "white" ? revisionColor(block.revision).hex : undefined;
          return (
            <div key={block.id} className={block.id === readingBlock ? "spot-row block-reading" : "spot-row"} role="row" data-block={block.id}>
              <span className="spot-time" role="cell">
                {color && <span className="spot-revision" style={{ background: color }} aria-label={`${revisionColor(block.revision).name} revision`} />}
                <span className="spot-start">{formatSeconds(start)}</span>
                <input
                  type="number"
                  min={0}
                  step={0.5}
                  aria-label="Seconds"
                  title="Shot length in seconds (blank = estimate from the audio)"
                  placeholder={String(estimate(block.audio ?? ""))}
                  value={block.seconds ?? ""}
                  onChange={(e) => onChange(setRowSeconds(latest.current, block.id, e.target.value))}
                />
                {issues.length > 0 && (
                  <span className={`spot-issue ${issues[0].severity}`} title={issues.map((i) => i.message).join("\n")} aria-label={issues.map((i) => i.message).join("\n")}>
                    ●
                  </span>
                )}
              </span>
              <textarea
                role="cell"
                rows={1}
                spellCheck
                aria-label="Video"
                placeholder="WIDE: what we see"
                data-row={block.id}
                data-field="video"
                value={block.text}
                onChange={(e) => onChange(setRowText(latest.current, block.id, "video", e.target.value))}
                onKeyDown={(e) => onKey(e, block.id, "video")}
              />
              <textarea
                role="cell"
                rows={1}
                spellCheck
                aria-label="Audio"
                placeholder="ANNCR (V.O.): what we hear"
                data-row={block.id}
                data-field="audio"
                value={block.audio ?? ""}
                onChange={(e) => onChange(setRowText(latest.current, block.id, "audio", e.target.value))}
                onKeyDown={(e) => onKey(e, block.id, "audio")}
              />
            </div>
          );
        })}
      </div>
      <button type="button" className="spot-add" onClick={addShot}>
        + Add shot
      </button>
    </section>
  );
}
