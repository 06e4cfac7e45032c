// The outline (markers, scenes and synopses, reordered by dragging) and the beat board.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type MouseEvent, type PointerEvent } from "react";
import { formatEighths, replaceBlockText, updateBlock, type Beat, type ScriptDocument } from "../model";
import type { SceneSummary } from "../production/sceneSummary";
import { useDrawnCount } from "../ui/useDrawnCount";
import { useDrawnSpan, useHeldItems } from "../ui/windowFollow";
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

type SectionEntry = Extract<OutlineEntry, { kind: "section" }>;
type SceneEntry = Extract<OutlineEntry, { kind: "scene" }>;

/** Rows drawn before their places are known: about a screenful. */
const firstDrawn = 24;
/** Stand-ins put in a go once the first rows are shown. */
const standInsPerGo = 300;

const sceneTitle = (row: SceneEntry) => (row.heading.trim() === "" ? "Untitled scene" : row.heading.trim());

/** A scene row's length and first speakers, as the row shows them. */
function sceneLength(row: SceneEntry): string {
  const speaking = row.scene?.speaking ?? [];
  const names = speaking.length > 0 ? ` · ${speaking.slice(0, 3).join(", ")}${speaking.length > 3 ? "…" : ""}` : "";
  return `${row.scene ? `${formatEighths(row.scene.eighths)} pg` : ""}${names}`;
}

/** The words a row shows, for its stand-in while it is not drawn. */
function rowWords(row: OutlineEntry): string {
  if (row.kind === "section") return row.text || (row.depth === 1 ? "Act" : "Sequence");
  return [row.scene?.number ?? row.index + 1, sceneTitle(row), row.synopsis, sceneLength(row)].filter((w) => w !== "").join(" ");
}

/** What a row does to the script, the same functions from render to render. */
interface RowActions {
  synopsis(id: string, text: string): void;
  marker(row: SectionEntry, text: string): void;
  removeMarker(id: string): void;
  addSequence(beforeId: string): void;
  open(id: string): void;
  dragStart(id: string): void;
  dragEnd(): void;
  dragOver(e: DragEvent, id: string): void;
  drop(e: DragEvent, id: string): void;
}

function OutlineTab({ doc, scenes, onChange, onOpenScene }: OutlineViewProps) {
  const rows = outlineRows(doc, scenes);
  const words = useMemo(() => rows.map(rowWords), [rows]);
  const [dragging, setDragging] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  // The newest inputs, for actions that stay the same across renders.
  const latest = useRef({ doc, onChange, onOpenScene, dragging });
  latest.current = { doc, onChange, onOpenScene, dragging };
  const actions = useMemo((): RowActions => {
    const edit = (change: (doc: ScriptDocument) => ScriptDocument) => latest.current.onChange(change(latest.current.doc));
    const dragEnd = () => {
      setDragging(null);
      setOver(null);
    };
    return {
      synopsis: (id, text) => edit((d) => setSynopsis(d, id, text)),
      // The depth is written out, so a marker read from its "#" marks keeps its level.
      marker: (row, text) =>
        edit((d) => ({ ...d, blocks: d.blocks.map((b) => (b.id === row.id ? updateBlock(replaceBlockText(b, text), { depth: row.depth }) : b)) })),
      removeMarker: (id) => edit((d) => ({ ...d, blocks: d.blocks.filter((b) => b.id !== id) })),
      addSequence: (beforeId) => edit((d) => addSection(d, "", 2, beforeId).doc),
      open: (id) => latest.current.onOpenScene(id),
      dragStart: (id) => setDragging(id),
      dragEnd,
      dragOver: (e, id) => {
        if (!latest.current.dragging) return;
        e.preventDefault();
        setOver((o) => (o === id ? o : id));
      },
      drop: (e, id) => {
        e.preventDefault();
        const moving = latest.current.dragging;
        if (moving) edit((d) => moveOutlineItem(d, moving, id === endRow ? null : id));
        dragEnd();
      },
    };
  }, []);

  // Only the rows near the window are drawn, and the ones holding focus, about to take it or dragged.
  const list = useRef<HTMLOListElement>(null);
  const keyOf = useCallback((i: number) => rows[i]?.id ?? "", [rows]);
  // The first screenful comes at once; the others' stand-ins in goes after it.
  const reach = useDrawnCount(rows.length, firstDrawn, standInsPerGo);
  const shown = reach < rows.length ? rows.slice(0, reach) : rows;
  const span = useDrawnSpan(list, shown.length, firstDrawn, keyOf);
  const { held, handlers } = useHeldItems("row");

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
        <ol className="outline-rows" ref={list} aria-label="Outline rows" {...handlers}>
          {shown.map((row, i) => (
            <OutlineRow
              key={row.id}
              row={row}
              words={words[i]}
              drawn={(i >= span.from && i < span.to) || held(row.id) || row.id === dragging}
              height={span.heights.get(row.id)}
              dropHere={over === row.id}
              actions={actions}
            />
          ))}
          {dragging && (
            <li
              className={`outline-row end-row${over === endRow ? " drop-here" : ""}`}
              onDragOver={(e) => actions.dragOver(e, endRow)}
              onDrop={(e) => actions.drop(e, endRow)}
            >
              Drop here to move to the end
            </li>
          )}
        </ol>
      )}
    </div>
  );
}

interface OutlineRowProps {
  row: OutlineEntry;
  /** What the row shows, in words. */
  words: string;
  /**
   * Off the window the row is a stand-in of its height holding its words out of sight, still a drop
   * target; Tab from the row before draws it first.
   */
  drawn: boolean;
  /** The stand-in's height once the drawn row was measured. */
  height: number | undefined;
  dropHere: boolean;
  actions: RowActions;
}

// A row drawn again only when what it shows changes: a key typed in one synopsis draws that row alone.
const OutlineRow = memo(
  function OutlineRow({ row, words, drawn, height, dropHere, actions }: OutlineRowProps) {
    const className = `outline-row ${row.kind}${row.kind === "section" ? ` depth-${row.depth}` : ""}${dropHere ? " drop-here" : ""}`;
    const drag = {
      onDragOver: (e: DragEvent) => actions.dragOver(e, row.id),
      onDrop: (e: DragEvent) => actions.drop(e, row.id),
    };
    if (!drawn)
      return (
        <li className={`${className} outline-stub`} data-row={row.id} data-stub="1" style={height ? { height } : undefined} {...drag}>
          {words}
        </li>
      );
    return (
      <li className={className} data-row={row.id} {...drag}>
        <span
          className="grip"
          aria-hidden="true"
          draggable
          onDragStart={(e) => {
            e.dataTransfer.effectAllowed = "move";
            e.dataTransfer.setData("text/plain", row.id);
            const li = e.currentTarget.closest("li");
            if (li) e.dataTransfer.setDragImage(li, 12, 12);
            actions.dragStart(row.id);
          }}
          onDragEnd={actions.dragEnd}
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
              onChange={(e) => actions.marker(row, e.target.value)}
            />
            <button type="button" aria-label="Remove this marker" onClick={() => actions.removeMarker(row.id)}>
              Remove
            </button>
          </>
        ) : (
          <SceneRow row={row} actions={actions} />
        )}
      </li>
    );
  },
  (a, b) => a.words === b.words && a.drawn === b.drawn && a.height === b.height && a.dropHere === b.dropHere && a.actions === b.actions && sameRow(a.row, b.row),
);

/** Whether two rows read from the script show the same; a scene's number and length are in its words. */
function sameRow(a: OutlineEntry, b: OutlineEntry): boolean {
  if (a.kind === "section") return b.kind === "section" && a.id === b.id && a.depth === b.depth && a.text === b.text;
  return b.kind === "scene" && a.id === b.id && a.index === b.index && a.heading === b.heading && a.synopsis === b.synopsis;
}

function SceneRow({ row, actions }: { row: SceneEntry; actions: RowActions }) {
  const heading = sceneTitle(row);
  return (
    <>
      <span className="scene-number">{row.scene?.number ?? row.index + 1}</span>
      <div className="scene-main">
        <button type="button" className="scene-heading-link" onClick={() => actions.open(row.id)}>
          {heading}
        </button>
        <input
          className="synopsis"
          placeholder="What happens, in a line"
          maxLength={1_000}
          aria-label={`Synopsis of ${heading}`}
          value={row.synopsis}
          onChange={(e) => actions.synopsis(row.id, e.target.value)}
        />
      </div>
      <span className="scene-length">{sceneLength(row)}</span>
      <button type="button" title="Start a sequence before this scene" onClick={() => actions.addSequence(row.id)}>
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
  // The scenes a card can go after or link to, with their labels, once per scene list.
  const open = useMemo(() => {
    const labels = new Map<string, string>();
    scenes.forEach((s, i) => !s.omitted && !labels.has(s.id) && labels.set(s.id, `${s.number ?? i + 1}. ${s.location ?? s.heading}`));
    return labels;
  }, [scenes]);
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
            {[...open].map(([id, label]) => (
              <option key={id} value={id}>
                after {label}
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
            const scene = beat.sceneId ? open.get(beat.sceneId) : undefined;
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
                {beat.sceneId && scene ? (
                  <button type="button" className="beat-scene" onClick={() => onOpenScene(beat.sceneId!)}>
                    Scene {scene}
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
