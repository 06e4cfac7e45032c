// The outline (markers, scenes and synopses, reordered by dragging) and the beat board.
import { useEffect, useRef, useState, type DragEvent, type MouseEvent, type PointerEvent } from "react";
import { formatEighths, replaceBlockText, updateBlock, type Beat, type ScriptDocument } from "../model";
import type { SceneSummary } from "../production/sceneSummary";
import { useDrawnCount } from "../ui/useDrawnCount";
import {
  addBeat,
  addSection,
  beatColors,
  beatLimits,
  beatToScene,
  moveOutlineItem,
  outlineRows,
  removeBeat,
  setSynopsis,
  updateBeat,
  type OutlineEntry,
} from "./outline";
import { CharactersReport, LocationsReport } from "./ReportTables";
import "../styles/writer-tools.css";

export interface OutlineViewProps {
  doc: ScriptDocument;
  scenes: readonly SceneSummary[];
  onChange: (doc: ScriptDocument) => void;
  onOpenScene: (headingId: string) => void;
  /** Offers a report's file as a download. */
  onDownload: (blob: Blob, name: string) => void;
}

type Tab = "outline" | "board" | "characters" | "locations";

const tabTitles: [Tab, string][] = [
  ["outline", "Outline"],
  ["board", "Beat board"],
  ["characters", "Characters"],
  ["locations", "Locations"],
];

export function OutlineView(props: OutlineViewProps) {
  const [tab, setTab] = useState<Tab>("outline");
  return (
    <section className="outline-view" aria-label="Outline and beats">
      <div className="outline-tabs" role="tablist" aria-label="Outline">
        {tabTitles.map(([id, title]) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)}>
            {title}
          </button>
        ))}
      </div>
      {tab === "outline" && <OutlineTab {...props} />}
      {tab === "board" && <BeatBoard {...props} />}
      {tab === "characters" && <CharactersReport {...props} />}
      {tab === "locations" && <LocationsReport {...props} />}
    </section>
  );
}

const endRow = "\u0000end";

function OutlineTab({ doc, scenes, onChange, onOpenScene }: OutlineViewProps) {
  const rows = outlineRows(doc, scenes);
  // a long script's rows come in goes after the first screenful
  const drawn = useDrawnCount(rows.length, 60, 150);
  const [dragging, setDragging] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const drop = (target: string) => {
    if (dragging) onChange(moveOutlineItem(doc, dragging, target === endRow ? null : target));
    setDragging(null);
    setOver(null);
  };
  const dragProps = (id: string) => ({
    onDragOver: (e: DragEvent) => {
      if (!dragging) return;
      e.preventDefault();
      if (over !== id) setOver(id);
    },
    onDrop: (e: DragEvent) => {
      e.preventDefault();
      drop(id);
    },
  });
  const setMarker = (row: Extract<OutlineEntry, { kind: "section" }>, text: string) => {
    // The depth is written out, so a marker read from its "#" marks keeps its level.
    const blocks = doc.blocks.map((b) => (b.id === row.id ? updateBlock(replaceBlockText(b, text), { depth: row.depth }) : b));
    onChange({ ...doc, blocks });
  };
  const removeMarker = (id: string) => onChange({ ...doc, blocks: doc.blocks.filter((b) => b.id !== id) });
  return (
    <div className="outline-tab">
      <div className="outline-actions">
        <button type="button" onClick={() => onChange(addSection(doc, "", 1, rows[0]?.id ?? null).doc)}>
          Add an act at the top
        </button>
        <button type="button" onClick={() => onChange(addSection(doc, "", 2, null).doc)}>
          Add a sequence at the end
        </button>
        <span className="hint">Drag scenes and markers to reorder. Acts and sequences don't print.</span>
      </div>
      {rows.length === 0 ? (
        <p className="outline-empty">
          The outline fills in as you write scene headings. Add an act marker to start shaping it, or put loose ideas on the beat board.
        </p>
      ) : (
        <ol className="outline-rows">
          {(drawn < rows.length ? rows.slice(0, drawn) : rows).map((row) => (
            <li
              key={row.id}
              className={`outline-row ${row.kind}${row.kind === "section" ? ` depth-${row.depth}` : ""}${over === row.id ? " drop-here" : ""}`}
              data-row={row.id}
              {...dragProps(row.id)}
            >
              <span
                className="grip"
                aria-hidden="true"
                draggable
                onDragStart={(e) => {
                  e.dataTransfer.effectAllowed = "move";
                  e.dataTransfer.setData("text/plain", row.id);
                  const li = e.currentTarget.closest("li");
                  if (li) e.dataTransfer.setDragImage(li, 12, 12);
                  setDragging(row.id);
                }}
                onDragEnd={() => {
                  setDragging(null);
                  setOver(null);
                }}
              >
                ⋮⋮
              </span>
              {row.kind === "section" ? (
                <>
                  <input
                    className="marker-text"
                    aria-label={row.depth === 1 ? "Act" : "Sequence"}
                    maxLength={200}
                    value={row.text}
                    onChange={(e) => setMarker(row, e.target.value)}
                  />
                  <button type="button" aria-label="Remove this marker" onClick={() => removeMarker(row.id)}>
                    Remove
                  </button>
                </>
              ) : (
                <SceneRow row={row} doc={doc} onChange={onChange} onOpenScene={onOpenScene} />
              )}
            </li>
          ))}
          {dragging && (
            <li className={`outline-row end-row${over === endRow ? " drop-here" : ""}`} {...dragProps(endRow)}>
              Drop here to move to the end
            </li>
          )}
        </ol>
      )}
    </div>
  );
}

function SceneRow({
  row,
  doc,
  onChange,
  onOpenScene,
}: {
  row: Extract<OutlineEntry, { kind: "scene" }>;
  doc: ScriptDocument;
  onChange: (doc: ScriptDocument) => void;
  onOpenScene: (id: string) => void;
}) {
  const speaking = row.scene?.speaking ?? [];
  const names = speaking.length > 0 ? ` · ${speaking.slice(0, 3).join(", ")}${speaking.length > 3 ? "…" : ""}` : "";
  const heading = row.heading.trim();
  return (
    <>
      <span className="scene-number">{row.scene?.number ?? row.index + 1}</span>
      <div className="scene-main">
        <button type="button" className="scene-heading-link" onClick={() => onOpenScene(row.id)}>
          {heading === "" ? "Untitled scene" : heading}
        </button>
        <input
          className="synopsis"
          placeholder="What happens, in a line"
          maxLength={1_000}
          aria-label={`Synopsis of ${heading === "" ? "Untitled scene" : heading}`}
          value={row.synopsis}
          onChange={(e) => onChange(setSynopsis(doc, row.id, e.target.value))}
        />
      </div>
      <span className="scene-length">
        {row.scene ? `${formatEighths(row.scene.eighths)} pg` : ""}
        {names}
      </span>
      <button type="button" title="Start a sequence before this scene" onClick={() => onChange(addSection(doc, "", 2, row.id).doc)}>
        + Sequence
      </button>
    </>
  );
}

const cardWidth = 200;

function BeatBoard({ doc, scenes, onChange, onOpenScene }: OutlineViewProps) {
  const beats = doc.beats ?? [];
  const [place, setPlace] = useState<string>("");
  const [focusBeat, setFocusBeat] = useState<string | null>(null);
  const [moving, setMoving] = useState<{ id: string; x: number; y: number } | null>(null);
  const drag = useRef<{ id: string; dx: number; dy: number } | null>(null);
  const board = useRef<HTMLDivElement>(null);
  const open = scenes.filter((s) => !s.omitted);
  const sceneLabel = (s: SceneSummary) => `${s.number ?? scenes.indexOf(s) + 1}. ${s.location ?? s.heading}`;
  const n = beats.length;
  const add = (x: number, y: number) => {
    const made = addBeat(doc, x, y, "", beatColors[n % beatColors.length]);
    if (made.id === "") return;
    setFocusBeat(made.id);
    onChange(made.doc);
  };
  const boardPoint = (e: { clientX: number; clientY: number }) => {
    const el = board.current!;
    const rect = el.getBoundingClientRect();
    return { x: e.clientX - rect.left + el.scrollLeft, y: e.clientY - rect.top + el.scrollTop };
  };
  const onDoubleClick = (e: MouseEvent) => {
    if ((e.target as Element).closest(".beat-card")) return;
    const p = boardPoint(e);
    add(p.x - cardWidth / 2, p.y - 20);
  };
  const onPointerDown = (beat: Beat) => (e: PointerEvent<HTMLElement>) => {
    if ((e.target as Element).closest("textarea, button, input, select, [role=radiogroup]")) return;
    const p = boardPoint(e);
    drag.current = { id: beat.id, dx: p.x - beat.x, dy: p.y - beat.y };
    e.currentTarget.setPointerCapture(e.pointerId);
    setMoving({ id: beat.id, x: beat.x, y: beat.y });
  };
  const onPointerMove = (e: PointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (!d) return;
    const p = boardPoint(e);
    setMoving({ id: d.id, x: Math.max(0, p.x - d.dx), y: Math.max(0, p.y - d.dy) });
  };
  const onPointerUp = (beat: Beat) => () => {
    const m = moving;
    drag.current = null;
    setMoving(null);
    if (m && m.id === beat.id && (Math.round(m.x) !== beat.x || Math.round(m.y) !== beat.y)) onChange(updateBeat(doc, beat.id, { x: m.x, y: m.y }));
  };
  const extent = beats.reduce((e, b) => ({ w: Math.max(e.w, b.x + cardWidth + 200), h: Math.max(e.h, b.y + 360) }), { w: 1200, h: 700 });
  return (
    <div className="beat-board-tab">
      <div className="outline-actions">
        <button type="button" disabled={n >= beatLimits.maxBeats} onClick={() => add(40 + (n % 5) * 220, 60 + Math.floor(n / 5) * 160)}>
          Add a card
        </button>
        <label>
          New scenes go{" "}
          <select value={place} onChange={(e) => setPlace(e.target.value)}>
            <option value="">at the end</option>
            {open.map((s) => (
              <option key={s.id} value={s.id}>
                after {sceneLabel(s)}
              </option>
            ))}
          </select>
        </label>
        <span className="hint">Double-click the board to add a card; drag cards to arrange them.</span>
      </div>
      <div ref={board} className="beat-board" aria-label="Beat board" onDoubleClick={onDoubleClick}>
        <div className="beat-canvas" style={{ width: extent.w, height: extent.h }}>
          {n === 0 && <p className="board-empty">Loose ideas, moments, turns. Double-click anywhere to add one.</p>}
          {beats.map((beat) => {
            const at = moving?.id === beat.id ? moving : beat;
            const scene = beat.sceneId ? scenes.find((s) => s.id === beat.sceneId && !s.omitted) : undefined;
            const color = beat.color ?? "sand";
            return (
              <div
                key={beat.id}
                className={`beat-card beat-${color}`}
                data-beat={beat.id}
                style={{ left: at.x, top: at.y, width: cardWidth }}
                onPointerDown={onPointerDown(beat)}
                onPointerMove={onPointerMove}
                onPointerUp={onPointerUp(beat)}
                onPointerCancel={() => {
                  drag.current = null;
                  setMoving(null);
                }}
              >
                <BeatText beat={beat} focus={focusBeat === beat.id} onText={(text) => onChange(updateBeat(doc, beat.id, { text }))} />
                <div className="beat-foot">
                  <div role="radiogroup" aria-label="Color" className="beat-colors">
                    {beatColors.map((c) => (
                      <button
                        key={c}
                        type="button"
                        role="radio"
                        aria-checked={c === color}
                        aria-label={c}
                        className={`dot beat-${c}`}
                        onClick={() => onChange(updateBeat(doc, beat.id, { color: c }))}
                      />
                    ))}
                  </div>
                  <button type="button" aria-label="Remove card" onClick={() => onChange(removeBeat(doc, beat.id))}>
                    ×
                  </button>
                </div>
                {scene ? (
                  <button type="button" className="beat-scene" onClick={() => onOpenScene(scene.id)}>
                    Scene {sceneLabel(scene)}
                  </button>
                ) : (
                  <button
                    type="button"
                    className="beat-scene"
                    disabled={beat.text.trim() === ""}
                    onClick={() => {
                      const made = beatToScene(doc, beat.id, place === "" ? null : place);
                      if (made.sceneId === "") return;
                      onChange(made.doc);
                      onOpenScene(made.sceneId);
                    }}
                  >
                    Make it a scene
                  </button>
                )}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}

function BeatText({ beat, focus, onText }: { beat: Beat; focus: boolean; onText: (text: string) => void }) {
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    if (focus) field.current?.focus();
  }, [focus]);
  return (
    <textarea
      ref={field}
      rows={3}
      maxLength={beatLimits.maxText}
      placeholder="A beat"
      aria-label="Beat"
      value={beat.text}
      onChange={(e) => onText(e.target.value)}
    />
  );
}
