// Edits of a commercial's spot sheet: its header fields, its rows' seconds, rows added and removed.
import { applyEdits, replaceBlockText, type Block, type ScriptDocument, type SpotInfo } from "../model";
import { formatSeconds, makeAvRow, spotLengths } from "../script-logic/spotTiming";

export const defaultSpot: SpotInfo = { length: 30 };

/** The spot record of a document: its own, else a 30-second spot. */
export const spotOf = (doc: ScriptDocument): SpotInfo => doc.spot ?? defaultSpot;

/** The standard lengths, with the document's own length in order among them when it is none of them. */
export function lengthChoices(length: number): number[] {
  if (spotLengths.includes(length)) return [...spotLengths];
  return [...spotLengths, length].sort((a, b) => a - b);
}

/** The document with one field of its spot set (an empty text removes the field). */
export function setSpotField<K extends keyof SpotInfo>(doc: ScriptDocument, key: K, value: SpotInfo[K]): ScriptDocument {
  const spot = spotOf(doc);
  if (spot[key] === value && doc.spot !== undefined) return doc;
  const next: SpotInfo = { ...spot };
  if (value === undefined || value === "") delete next[key];
  else next[key] = value;
  return { ...doc, spot: next };
}

/** The runtime's status: over, to spare when more than 5 seconds short, else on time. */
export function runtimeStatus(total: number, length: number): string {
  if (total > length) return `${formatSeconds(total - length)} over`;
  if (length - total > 5) return `${formatSeconds(length - total)} to spare`;
  return "on time";
}

/**
 * A row's seconds from the field's text: blank removes them (the estimate takes over), a number
 * is kept at least 0, anything else changes nothing.
 */
export function setRowSeconds(doc: ScriptDocument, rowId: string, text: string): ScriptDocument {
  const trimmed = text.trim();
  if (trimmed === "") return applyEdits(doc, [{ kind: "update", blockId: rowId, changes: { seconds: undefined } }]);
  const value = Number(trimmed);
  if (!Number.isFinite(value)) return doc;
  return applyEdits(doc, [{ kind: "update", blockId: rowId, changes: { seconds: Math.max(0, value) } }]);
}

/** A row's video or audio text replaced. */
export function setRowText(doc: ScriptDocument, rowId: string, column: "video" | "audio", text: string): ScriptDocument {
  const i = doc.blocks.findIndex((b) => b.id === rowId);
  if (i < 0) return doc;
  const row = doc.blocks[i];
  let next: Block;
  if (column === "video") next = replaceBlockText(row, text);
  else next = (row.audio ?? "") === text ? row : { ...row, audio: text };
  if (next === row) return doc;
  const blocks = doc.blocks.slice();
  blocks[i] = next;
  return { ...doc, blocks };
}

/** A new empty row after `afterId` (after the last row when null; at the start when there is none). */
export function insertRow(doc: ScriptDocument, afterId: string | null): { doc: ScriptDocument; id: string } {
  const row = makeAvRow("");
  let after = afterId;
  if (after === null) {
    const rows = doc.blocks.filter((b) => b.type === "av_row");
    after = rows.length > 0 ? rows[rows.length - 1].id : null;
  }
  return { doc: applyEdits(doc, [{ kind: "insert", afterId: after, block: row }]), id: row.id };
}

/**
 * The empty row removed when it is not the only one, with the row whose audio field takes the
 * caret: the one before, or the new first row.
 */
export function removeEmptyRow(doc: ScriptDocument, rowId: string): { doc: ScriptDocument; focus: string } | null {
  const rows = doc.blocks.filter((b) => b.type === "av_row");
  const at = rows.findIndex((b) => b.id === rowId);
  if (at < 0 || rows.length < 2) return null;
  const row = rows[at];
  if (row.text !== "" || (row.audio ?? "") !== "") return null;
  const focus = at > 0 ? rows[at - 1].id : rows[1].id;
  return { doc: applyEdits(doc, [{ kind: "delete", blockId: rowId }]), focus };
}
