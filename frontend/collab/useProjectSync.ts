// One sync engine per open document id, its hooks always the newest, and the co-writer session
// saved from an earlier start joined again inside the app.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { isNativeApp } from "../app/native";
import type { ScriptDocument } from "../model/document";
import { cloudSyncOn } from "./cloudSettings";
import { CoWriterSession } from "./coWriterSession";
import type { CoWriterCursor } from "./presence";
import { ProjectSync, nativeSyncEnv, type SyncEnv, type SyncHooks } from "./projectSync";

export interface ProjectSyncState {
  sync: ProjectSync;
  session: CoWriterSession | null;
  cursors: readonly CoWriterCursor[];
  /** Rises whenever anything shown about sync may have changed. */
  version: number;
  join(text: string): Promise<void>;
  leave(): Promise<void>;
  /** Hands a recorded script to the engine and to the co-writer session, at once. */
  pushScript(doc: ScriptDocument): void;
  setCaret(name: string, caret: { blockId: string; offset?: number; end?: number } | null): void;
}

export function useProjectSync(documentId: string, hooks: Omit<SyncHooks, "onPresence" | "onChange">, ownerName: string, env: SyncEnv = nativeSyncEnv): ProjectSyncState {
  const latest = useRef(hooks);
  latest.current = hooks;
  const [version, setVersion] = useState(0);
  const [hubCursors, setHubCursors] = useState<readonly CoWriterCursor[]>([]);
  const [sessionCursors, setSessionCursors] = useState<readonly CoWriterCursor[]>([]);
  const [session, setSession] = useState<CoWriterSession | null>(null);
  const sessionRef = useRef<CoWriterSession | null>(null);
  const bump = useCallback(() => setVersion((n) => n + 1), []);

  const sync = useMemo(
    () =>
      new ProjectSync(
        documentId,
        {
          script: () => latest.current.script(),
          production: () => latest.current.production(),
          budget: () => latest.current.budget(),
          onRemoteScript: (doc, by) => latest.current.onRemoteScript(doc, by),
          onRemoteProduction: (record) => latest.current.onRemoteProduction(record),
          onRemoteBudget: (budget) => latest.current.onRemoteBudget(budget),
          onNotice: (text) => latest.current.onNotice?.(text),
          onPresence: setHubCursors,
          onChange: bump,
        },
        env,
      ),
    [documentId, env, bump],
  );

  // The cloud side starts once per engine when the document's switch is on; strict mode's second
  // mount finds it started.
  const startedCloud = useRef(new WeakSet<ProjectSync>());
  const owner = useRef(ownerName);
  owner.current = ownerName;
  useEffect(() => {
    if (!startedCloud.current.has(sync)) {
      startedCloud.current.add(sync);
      const settings = env.settings();
      if (settings && cloudSyncOn(documentId)) void sync.startCloud(settings.convexUrl, owner.current).catch(() => {});
    }
    return () => {
      // Leaving this document: the hub and the cloud side stop with it.
      queueMicrotask(() => {
        if (latestSync.current === sync) return;
        void sync.stop().catch(() => {});
        void sync.stopCloud().catch(() => {});
      });
    };
  }, [sync, documentId, env]);
  const latestSync = useRef(sync);
  latestSync.current = sync;

  const sessionHooks = useMemo(
    () => ({
      script: () => latest.current.script(),
      onRemoteScript: (doc: ScriptDocument, by: string) => latest.current.onRemoteScript(doc, by),
      onPresence: setSessionCursors,
      onChange: bump,
    }),
    [bump],
  );

  // A saved co-writer code is joined again at start, inside the app only.
  const rejoined = useRef(false);
  useEffect(() => {
    if (rejoined.current || !isNativeApp()) return;
    rejoined.current = true;
    void CoWriterSession.saved().then(async (code) => {
      if (!code || sessionRef.current) return;
      const joined = await CoWriterSession.join(code, sessionHooks).catch(() => null);
      sessionRef.current = joined;
      setSession(joined);
    });
  }, [sessionHooks]);

  const join = useCallback(
    async (text: string) => {
      const joined = await CoWriterSession.join(text, sessionHooks);
      const previous = sessionRef.current;
      sessionRef.current = joined;
      setSession(joined);
      await previous?.leave(false);
    },
    [sessionHooks],
  );

  const leave = useCallback(async () => {
    const current = sessionRef.current;
    sessionRef.current = null;
    setSession(null);
    await current?.leave(true);
  }, []);

  const pushScript = useCallback(
    (doc: ScriptDocument) => {
      sync.push(doc);
      sessionRef.current?.push(doc);
    },
    [sync],
  );

  const setCaret = useCallback(
    (name: string, caret: { blockId: string; offset?: number; end?: number } | null) => {
      sync.setCaret(name, caret);
      sessionRef.current?.setCaret(name, caret);
    },
    [sync],
  );

  const cursors = useMemo(() => [...hubCursors, ...sessionCursors], [hubCursors, sessionCursors]);
  return { sync, session, cursors, version, join, leave, pushScript, setCaret };
}

