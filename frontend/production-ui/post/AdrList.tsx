// The ADR list: lines to re-record by character, added by hand or from the script's speeches.
import { memo, useMemo, useState } from "react";
import type { ScriptDocument } from "../../model";
import { adrReasonLabels, adrStatusLabels } from "../../production/enumerations";
import { addAdrCue, adrCsv, sortAdrCues } from "../../production/post";
import { editAdrCue } from "../../production/postLists";
import type { AdrCue, Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { listSpeeches, type Speech } from "../../script-logic/dialogueTools";
import { offerDownload } from "../shared/files";
import { LabelSelect } from "../shared/LabelSelect";
import { LongRows } from "../shared/LongRows";
import { sceneNumber } from "../shared/productionRecord";
import { useSteady } from "../shared/useSteady";

/** A cue's name without its parentheses, trimmed, in upper case. */
const cueCharacter = (text: string) => text.replace(/\([^)]*\)/g, "").trim().toUpperCase();

/** The script's characters in order of first appearance. */
export function scriptCharacters(doc: ScriptDocument): string[] {
  const names = new Set<string>();
  for (const b of doc.blocks) {
    if (b.type !== "character") continue;
    const name = cueCharacter(b.text);
    if (name !== "") names.add(name);
  }
  return [...names];
}

/** The speech's dialogue lines joined by spaces, as one line. */
const spokenLine = (dialogue: readonly { text: string }[]) => dialogue.map((b) => b.text).join(" ").replace(/\s+/g, " ").trim();

export interface AdrListProps {
  production: Production;
  scenes: readonly SceneSummary[];
  doc: ScriptDocument;
  projectTitle: string;
  onProduction: (update: (p: Production) => Production) => void;
}

export function AdrList({ production, scenes, doc, projectTitle, onProduction }: AdrListProps) {
  const characters = useMemo(() => scriptCharacters(doc), [doc]);
  const sorted = useMemo(() => [...characters].sort(), [characters]);
  const speeches = useMemo(() => listSpeeches(doc), [doc]);
  const [picked, setPicked] = useState("");
  const cues = production.adr ?? [];
  const toRecord = cues.filter((c) => c.status === "to_record").length;
  const numbers = new Map(scenes.map((s, i) => [s.id, sceneNumber(s, i)] as const));
  const named = new Set(cues.flatMap((c) => (c.blockId ? [c.blockId] : [])));
  const ofPicked = picked === "" ? [] : speeches.filter((s) => cueCharacter(s.cue.text) === picked);
  const shown = useMemo(() => sortAdrCues(cues), [cues]);
  // The rows keep the same handlers, so a keystroke draws its own row only.
  const edit = useSteady((id: string, change: Partial<AdrCue>) => onProduction((p) => editAdrCue(p, id, change)));
  const remove = useSteady((id: string) => onProduction((p) => ({ ...p, adr: (p.adr ?? []).filter((x) => x.id !== id) })));

  const addFrom = (speech: Speech) => {
    const dialogue = speech.lines.filter((b) => b.type === "dialogue");
    if (dialogue.length === 0) return;
    const line = spokenLine(dialogue);
    const blockId = dialogue[0].id;
    onProduction((p) =>
      (p.adr ?? []).some((c) => c.blockId === blockId)
        ? p
        : addAdrCue(p, { character: picked, line, reason: "noise", blockId, ...(speech.sceneId ? { sceneId: speech.sceneId } : {}) }),
    );
  };

  return (
    <section className="post-list" aria-label="ADR">
      <div className="board-bar">
        <h2>ADR</h2>
        <span className="board-count">{toRecord} to record</span>
        <span className="board-bar-gap" />
        {cues.length > 0 && (
          <button type="button" onClick={() => offerDownload("adrList", adrCsv(cues), projectTitle)}>
            ADR list (CSV)
          </button>
        )}
        <button
          type="button"
          onClick={() => onProduction((p) => addAdrCue(p, { character: picked || characters[0] || "VOICE", line: "", reason: "performance" }))}
        >
          Add cue
        </button>
      </div>
      <p className="hint">Lines to re-record, by character: what was said on set, what to record, why, and where it sits in the cut.</p>
      {characters.length > 0 && (
        <div className="adr-from-script">
          <label>
            Add lines from the script for{" "}
            <select value={picked} onChange={(e) => setPicked(e.target.value)}>
              <option value="">Pick a character</option>
              {sorted.map((c) => (
                <option key={c} value={c}>
                  {c}
                </option>
              ))}
            </select>
          </label>
          {ofPicked.length > 0 && (
            <ul className="adr-speeches">
              {ofPicked.map((s) => {
                const dialogue = s.lines.filter((b) => b.type === "dialogue");
                const added = dialogue.length > 0 && named.has(dialogue[0].id);
                const number = s.sceneId ? numbers.get(s.sceneId) : undefined;
                return (
                  <li key={s.cue.id}>
                    {number !== undefined && <span className="adr-scene">Sc. {number}</span>}
                    <span className="adr-line">{spokenLine(dialogue)}</span>
                    <button type="button" disabled={dialogue.length === 0 || added} onClick={() => addFrom(s)}>
                      {added ? "Added" : "Add"}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      )}
      {cues.length > 0 && (
        <table className="shots post-table long-table adr-table" aria-rowcount={cues.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>Cue</th>
              <th>Character</th>
              <th>Sc.</th>
              <th>In</th>
              <th>Out</th>
              <th>Line as shot</th>
              <th>Line to record</th>
              <th>Why</th>
              <th>Status</th>
              <th />
            </tr>
          </thead>
          <LongRows
            items={shown}
            rowKey={adrKey}
            words={adrWords}
            row={(c, _, r) => <AdrRow key={c.id} cue={c} rowIndex={r} scene={c.sceneId ? numbers.get(c.sceneId) : undefined} edit={edit} remove={remove} />}
          />
        </table>
      )}
    </section>
  );
}

const adrKey = (c: AdrCue) => c.id;
const adrWords = (c: AdrCue) => [c.number, c.character, c.timeIn, c.timeOut, c.line, c.newLine].filter(Boolean).join(", ");

interface AdrRowProps {
  cue: AdrCue;
  rowIndex: number;
  /** The number of the cue's scene. */
  scene: string | undefined;
  edit: (id: string, change: Partial<AdrCue>) => void;
  remove: (id: string) => void;
}

/** One ADR cue's row; it re-renders only when that cue or its scene's number changes. */
const AdrRow = memo(function AdrRow({ cue: c, rowIndex, scene, edit, remove }: AdrRowProps) {
  return (
    <tr aria-rowindex={rowIndex}>
      <td>
        <input className="code" aria-label="Cue" maxLength={16} value={c.number} onChange={(e) => edit(c.id, { number: e.target.value.slice(0, 16) })} />
      </td>
      <td>
        <input className="code" aria-label="Character" maxLength={80} value={c.character} onChange={(e) => edit(c.id, { character: e.target.value.slice(0, 80).toUpperCase() })} />
      </td>
      <td>{scene ?? ""}</td>
      <td>
        <input className="timecode" aria-label="In" maxLength={11} placeholder="01:00:00:00" value={c.timeIn ?? ""} onChange={(e) => edit(c.id, { timeIn: e.target.value.slice(0, 11) })} />
      </td>
      <td>
        <input className="timecode" aria-label="Out" maxLength={11} placeholder="01:00:00:00" value={c.timeOut ?? ""} onChange={(e) => edit(c.id, { timeOut: e.target.value.slice(0, 11) })} />
      </td>
      <td className="wide-cell">
        <input aria-label="Line as shot" maxLength={2000} value={c.line} onChange={(e) => edit(c.id, { line: e.target.value.slice(0, 2000) })} />
      </td>
      <td className="wide-cell">
        <input aria-label="Line to record" maxLength={2000} placeholder="Same" value={c.newLine ?? ""} onChange={(e) => edit(c.id, { newLine: e.target.value.slice(0, 2000) })} />
      </td>
      <td>
        <LabelSelect label="Why" labels={adrReasonLabels} value={c.reason} onChange={(reason) => edit(c.id, { reason })} />
      </td>
      <td>
        <LabelSelect label="Status" labels={adrStatusLabels} value={c.status} onChange={(status) => edit(c.id, { status })} />
      </td>
      <td>
        <button type="button" onClick={() => remove(c.id)}>
          Remove
        </button>
      </td>
    </tr>
  );
});
