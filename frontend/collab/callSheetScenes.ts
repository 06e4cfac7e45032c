// Each call sheet goes to the other devices with a snapshot of its day's scenes, so that a device
// without the script can show them. The snapshot follows the script as well as the production: once
// the script rests after a change, the production goes to the engine again, but only when a call
// sheet's scenes now read differently from what the engine was last handed.
import type { ProjectParts } from "../app/projectFile";
import { afterPause } from "../app/projectStore";
import { snapshotCallSheetScenes } from "../production/callSheets";
import type { CallSheet, Production } from "../production/production";
import type { PrevisData } from "../production/previs";
import { projectScenes, type SceneSummary } from "../production/scenes";
import type { SyncedProduction } from "../sync/productionDoc";

/** How long the script rests before the call sheets' scenes are worked out again: paginating a long
 * script is too slow for every keystroke. */
export const sceneRestMs = 1_000;

// Each call sheet with its scenes, for the scene list it was made from.
const snapshots = new WeakMap<CallSheet, { scenes: readonly SceneSummary[]; sheet: CallSheet }>();

function withScenes(sheet: CallSheet, scenes: readonly SceneSummary[]): CallSheet {
  const known = snapshots.get(sheet);
  if (known?.scenes === scenes) return known.sheet;
  // Taken from the last snapshot, so that scenes that read the same give back the very same sheet.
  const out = snapshotCallSheetScenes(known?.sheet ?? sheet, scenes);
  snapshots.set(sheet, { scenes, sheet: out });
  return out;
}

/** The production and the previs lists as the shared document holds them, each call sheet carrying
 * its day's scenes. */
export function syncedProduction(production: Production, previs: PrevisData, scenes: () => readonly SceneSummary[]): SyncedProduction {
  let callSheets = production.callSheets;
  if (callSheets.length) {
    const list = scenes();
    const sheets = callSheets.map((sheet) => withScenes(sheet, list));
    if (sheets.some((sheet, i) => sheet !== callSheets[i])) callSheets = sheets;
  }
  return {
    ...production,
    callSheets,
    media: previs.media as unknown as SyncedProduction["media"],
    frames: previs.frames as unknown as SyncedProduction["frames"],
  };
}

const sameSheets = (a: readonly CallSheet[], b: readonly CallSheet[]): boolean => a.length === b.length && a.every((sheet, i) => sheet === b[i]);

/**
 * The production as the engine is handed it (`synced`), and the check after a script change
 * (`scriptChanged`): nothing but a timer per keystroke, and after `rest` the scenes worked out once;
 * `push` gets the production only when a call sheet's snapshot changed.
 */
export function callSheetScenes(parts: { readonly current: ProjectParts }, rest: (tell: () => void) => void = afterPause(sceneRestMs)) {
  // The scenes of the newest document, worked out once per document.
  let seen: { doc: ProjectParts["document"]; scenes: SceneSummary[] } | null = null;
  const scenes = (): SceneSummary[] => {
    const doc = parts.current.document;
    if (seen?.doc !== doc) seen = { doc, scenes: projectScenes(doc) };
    return seen.scenes;
  };
  // The call sheets the engine was last handed; none until it reads the production.
  let handed: readonly CallSheet[] | null = null;
  const synced = (production: Production, previs: PrevisData): SyncedProduction => {
    const record = syncedProduction(production, previs, scenes);
    handed = record.callSheets;
    return record;
  };
  const hasScenes = () => parts.current.production.callSheets.some((sheet) => sheet.sceneIds.length > 0);
  return {
    synced,
    scriptChanged(push: (record: SyncedProduction) => void): void {
      if (handed === null || !hasScenes()) return;
      rest(() => {
        const before = handed;
        if (before === null || !hasScenes()) return;
        const record = synced(parts.current.production, parts.current.previs);
        if (!sameSheets(before, record.callSheets)) push(record);
      });
    },
  };
}
