// Live sharing inside the application component: the engine and co-writer session for the open
// document, the two sharing panels and the status bar's line. The component hands over its records
// as it records them; the remote ones come back through its own setters.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import { storeCoWriterName, storedCoWriterName } from "../app/coWriterName";
import type { ProjectParts } from "../app/projectFile";
import type { ProjectStore } from "../app/projectStore";
import { validateDocument, type ScriptDocument } from "../model";
import type { Budget } from "../production/budget";
import type { Production } from "../production/production";
import { validatePrevis } from "../production/previs";
import type { SyncedProduction } from "../sync/productionDoc";
import { printableDocument } from "../production/pdf/printable";
import { sanitizeBudget } from "../production/sanitizeBudget";
import { callSheetScenes } from "./callSheetScenes";
import type { CloudClient } from "./cloudClient";
import type { Printable } from "./links";
import { PeopleAndDevices } from "./PeopleAndDevices";
import { nativeSyncEnv } from "./projectSync";
import { ShareDialog } from "./ShareDialog";
import { onSetLine } from "./sharingTexts";
import { useProjectSync } from "./useProjectSync";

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
export function appSyncHooks(
  latest: { readonly current: AppCollabOptions },
  setIncoming: (incoming: { doc: ScriptDocument; by: string }) => void,
  rest?: (tell: () => void) => void,
) {
  const newest = {
    get current() {
      return latest.current.parts.current;
    },
  };
  const sheets = callSheetScenes(newest, rest);
  const synced = sheets.synced;
  return {
    synced,
    /** After a script change: the production again, once the script rests, when a call sheet's scenes changed. */
    scriptChanged: sheets.scriptChanged,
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
  const nameShown = (name: string) => name.trim() || parts.current.document.titlePage.authors?.[0]?.trim() || "Co-writer";
  const displayName = nameShown(coWriterName);

  const hooks = useMemo(() => appSyncHooks(latest, setIncoming), []);

  const live = useProjectSync(documentId, hooks, displayName);
  const liveRef = useRef(live);
  liveRef.current = live;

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
          live.setCaret(nameShown(name), lastCaret.current);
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
    pushScript: (doc: ScriptDocument) => {
      live.pushScript(doc);
      hooks.scriptChanged((record) => {
        // the engine of the document the record is from, never one being left
        const { sync } = liveRef.current;
        if (sync.projectId === parts.current.document.id) sync.pushProduction(record);
      });
    },
    pushProduction: (production: Production, previs: ProjectParts["previs"]) => live.sync.pushProduction(() => hooks.synced(production, previs)),
    pushBudget: (budget: Budget) => live.sync.pushBudget(budget),
  };
}

/** Live sharing hears of each record as it is recorded, never from a render effect. */
export function usePushRecords(store: ProjectStore, collab: Pick<ReturnType<typeof useAppCollab>, "pushScript" | "pushProduction" | "pushBudget">): void {
  const collabRef = useRef(collab);
  collabRef.current = collab;
  // from the commit that first shows the project, so an edit before the page's effects run is heard
  useLayoutEffect(
    () =>
      store.listen((changed) => {
        const now = store.get();
        if (changed.includes("document")) collabRef.current.pushScript(now.document);
        if (changed.includes("production") || changed.includes("previs")) collabRef.current.pushProduction(now.production, now.previs);
        if (changed.includes("budget")) collabRef.current.pushBudget(now.budget);
      }),
    [store],
  );
}
