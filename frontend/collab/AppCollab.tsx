// Live sharing inside the application component: the engine and co-writer session for the open
// document, the two sharing panels and the status bar's line. The component hands over its records
// as it records them; the remote ones come back through its own setters.
import { useCallback, useMemo, useRef, useState, type MutableRefObject } from "react";
import { storeCoWriterName, storedCoWriterName } from "../app/coWriterName";
import type { ProjectParts } from "../app/projectFile";
import { validateDocument, type ScriptDocument } from "../model";
import type { Budget } from "../production/budget";
import { snapshotCallSheetScenes } from "../production/callSheets";
import type { CallSheet, Production } from "../production/production";
import { validatePrevis, type PrevisData } from "../production/previs";
import type { SyncedProduction } from "../sync/productionDoc";
import { printableDocument } from "../production/pdf/printable";
import { sanitizeBudget } from "../production/sanitizeBudget";
import { projectScenes, type SceneSummary } from "../production/scenes";
import type { CloudClient } from "./cloudClient";
import type { Printable } from "./links";
import { PeopleAndDevices } from "./PeopleAndDevices";
import { nativeSyncEnv } from "./projectSync";
import { ShareDialog } from "./ShareDialog";
import { onSetLine } from "./sharingTexts";
import { useProjectSync } from "./useProjectSync";

// Each call sheet with its scenes, for the scene list it was made from.
const snapshots = new WeakMap<CallSheet, { scenes: readonly SceneSummary[]; sheet: CallSheet }>();

function withScenes(sheet: CallSheet, scenes: readonly SceneSummary[]): CallSheet {
  const known = snapshots.get(sheet);
  if (known?.scenes === scenes) return known.sheet;
  const out = snapshotCallSheetScenes(sheet, scenes);
  snapshots.set(sheet, { scenes, sheet: out });
  return out;
}

/** The production and the previs lists as the shared document holds them, each call sheet carrying
 * its day's scenes so that a device without the script can show them. */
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

/** The budget after a remote one: every field the budget shares as the remote has it, one it lacks
 * removed, while the deals and expenses, which stay in the project file, remain this Mac's. */
export function remoteBudget(local: Budget, remote: Budget): Budget {
  const { deals: _deals, expenses: _expenses, paperwork, ...shared } = sanitizeBudget(remote);
  const next: Budget = shared;
  if (local.deals) next.deals = local.deals;
  if (local.expenses) next.expenses = local.expenses;
  if (paperwork) next.paperwork = paperwork;
  return next;
}

export type CollabPanelId = "share" | "devices";

/** What a share link carries: the printed script only, never its notes, synopses, sections or outline. */
export const sharePrintable: Printable = printableDocument;

export interface AppCollabOptions {
  parts: MutableRefObject<ProjectParts>;
  /** Records a remote script as one undo step. */
  commitRemote(doc: ScriptDocument): void;
  setProduction(production: Production, previs: ProjectParts["previs"]): void;
  setBudget(budget: Budget): void;
  setNotice(text: string): void;
  /** The one open panel of the window. */
  panel: OpenPanel;
}
import type { OpenPanel } from "../app/openPanel";
import type { MenuHandlers } from "../app/appMenus";

const oneShot = (address: string): CloudClient => nativeSyncEnv.oneShotClient(address);

/** What the sync engine hears from and tells the application component, through the newest options. */
export function appSyncHooks(latest: { readonly current: AppCollabOptions }, setIncoming: (incoming: { doc: ScriptDocument; by: string }) => void) {
  // The scenes of the newest document, worked out once per document.
  let seen: { doc: ScriptDocument; scenes: SceneSummary[] } | null = null;
  const scenes = (): SceneSummary[] => {
    const doc = latest.current.parts.current.document;
    if (seen?.doc !== doc) seen = { doc, scenes: projectScenes(doc) };
    return seen.scenes;
  };
  const synced = (production: Production, previs: PrevisData) => syncedProduction(production, previs, scenes);
  return {
    synced,
    script: () => latest.current.parts.current.document,
    production: () => synced(latest.current.parts.current.production, latest.current.parts.current.previs),
    budget: () => latest.current.parts.current.budget,
    onRemoteScript: (value: ScriptDocument, by: string) => {
      let doc: ScriptDocument;
      try {
        doc = validateDocument(value);
      } catch {
        return;
      }
      setIncoming({ doc, by });
      latest.current.commitRemote(doc);
    },
    onRemoteProduction: (record: SyncedProduction) => {
      const { media, frames, ...production } = record;
      let previs: ProjectParts["previs"];
      try {
        previs = validatePrevis({ media: media ?? [], frames: frames ?? [] });
      } catch {
        previs = latest.current.parts.current.previs;
      }
      latest.current.setProduction(production as Production, previs);
    },
    onRemoteBudget: (remote: Budget) => latest.current.setBudget(remoteBudget(latest.current.parts.current.budget, remote)),
    onNotice: (text: string) => latest.current.setNotice(text),
  };
}

export function useAppCollab(o: AppCollabOptions) {
  const { parts } = o;
  const latest = useRef(o);
  latest.current = o;
  const [incoming, setIncoming] = useState<{ doc: ScriptDocument; by: string } | null>(null);
  const panel = o.panel.name;
  const [coWriterName, setCoWriterName] = useState(storedCoWriterName);
  const lastCaret = useRef<{ blockId: string; offset?: number; end?: number } | null>(null);
  const documentId = parts.current.document.id;
  const displayName = coWriterName.trim() || parts.current.document.titlePage.authors?.[0]?.trim() || "Co-writer";

  const hooks = useMemo(() => appSyncHooks(latest, setIncoming), []);

  const live = useProjectSync(documentId, hooks, displayName);

  const onCaret = useCallback(
    (caret: { blockId: string; offset: number; end?: number } | null) => {
      lastCaret.current = caret;
      live.setCaret(displayName, caret);
    },
    [live, displayName],
  );

  const statusLine = onSetLine({
    session: live.session ? { projectName: live.session.projectName, status: live.session.status } : null,
    running: live.sync.running,
    connected: live.sync.devices.filter((d) => d.connected).length,
    cloudStatus: live.sync.cloudStatus,
    cloudPeople: live.sync.cloudPresence.length,
  });

  const close = o.panel.close;
  const panels =
    panel === "share" ? (
      <ShareDialog doc={parts.current.document} onClose={close} client={oneShot} printable={sharePrintable} />
    ) : panel === "devices" ? (
      <PeopleAndDevices
        sync={live.sync}
        documentId={documentId}
        projectName={parts.current.document.titlePage.title?.trim() || "Untitled"}
        onClose={close}
        session={live.session}
        onJoin={live.join}
        onLeave={live.leave}
        displayName={coWriterName}
        namePlaceholder={parts.current.document.titlePage.authors?.[0]?.trim() || "Co-writer"}
        onName={(name) => {
          setCoWriterName(name);
          storeCoWriterName(name);
          live.setCaret(name.trim() || "Co-writer", lastCaret.current);
        }}
        client={oneShot}
      />
    ) : null;

  return {
    incoming,
    cursors: live.cursors,
    onCaret,
    statusLine,
    panels,
    openPanel: (name: CollabPanelId) => o.panel.open(name),
    /** Sharing's rows of the menus. */
    commands: { dialogs: { share: () => o.panel.open("share"), devices: () => o.panel.open("devices") } } as MenuHandlers,
    pushScript: live.pushScript,
    pushProduction: (production: Production, previs: ProjectParts["previs"]) => live.sync.pushProduction(() => hooks.synced(production, previs)),
    pushBudget: (budget: Budget) => live.sync.pushBudget(budget),
  };
}
