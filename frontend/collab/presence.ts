// Co-writers' carets: a colour that every device derives from the same id, and the cursor list the
// editor draws.
import type { PresenceState } from "../sync/messages";
import { scriptDocName } from "../sync/scriptDoc";
import type { CoWriterCursor } from "../model/cowriterCursor";

export const presenceColors = ["#3f7fbf", "#8a5cc2", "#2f9e8f", "#c27c2c", "#b8578f", "#5c7f2f"] as const;

export type { CoWriterCursor };

export function presenceColor(id: string): string {
  let hash = 0;
  for (const char of id) hash = (Math.imul(hash, 31) + char.charCodeAt(0)) | 0;
  return presenceColors[Math.abs(hash) % presenceColors.length];
}

export function scriptCursors(presence: ReadonlyMap<string, PresenceState>): CoWriterCursor[] {
  const out: CoWriterCursor[] = [];
  for (const [id, state] of presence) {
    if (state.doc !== scriptDocName || !state.blockId) continue;
    const cursor: CoWriterCursor = { id, name: state.user, color: presenceColor(id), blockId: state.blockId };
    if (state.offset !== undefined) cursor.offset = state.offset;
    if (state.end !== undefined) cursor.end = state.end;
    out.push(cursor);
  }
  return out;
}
