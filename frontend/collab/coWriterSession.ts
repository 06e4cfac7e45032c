// Writing on another Mac's script: a script-only replica that joins that Mac's hub over the LAN,
// with a connection loop that retries with a growing delay.
import { base64ToBytes, bytesToBase64 } from "../app/base64";
import * as native from "../app/native";
import type { ScriptDocument } from "../model/document";
import { platformWords } from "../model/platformWords";
import { parsePairingCode, type PairingCode } from "../sync/devices";
import type { PresenceState } from "../sync/messages";
import { Replica } from "../sync/replica";
import { readScriptDoc, scriptDocName, writeScriptDoc } from "../sync/scriptDoc";
import { readSecret, secretNames, writeSecret } from "../sync/secrets";
import { MemoryUpdateLog } from "../sync/updateLog";
import { DeviceHandshake, type LanSession } from "./lanSession";
import { presenceColor, scriptCursors, type CoWriterCursor } from "./presence";

export const coWriteOrigin: unique symbol = Symbol("this writer's edits");
export const coWritePairingName = secretNames.cowritePairing;
export const needWriterRole = "Ask your co-writer for a code with the Writer role.";
export const needHost = `That code doesn't say where your co-writer's ${platformWords().computer} is. Ask them to turn on on-set sync first, then make a new code.`;
export const earlyFrameLimit = 8;
export const firstRetryMs = 1_000;
export const longestRetryMs = 30_000;

export type CoWriterStatus = "connecting" | "connected" | "offline";

export interface CoWriterHooks {
  /** The application's newest script, written before a remote update is applied over it. */
  script?(): ScriptDocument;
  onRemoteScript(doc: ScriptDocument, by: string): void;
  onPresence(cursors: CoWriterCursor[]): void;
  onChange(): void;
}

/** The host's join commands and events. */
export interface JoinEnv {
  lanJoin(host: string): Promise<number>;
  lanSend(conn: number, data: string): Promise<unknown>;
  lanClose(conn: number): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  /** The session end of a connection; the real handshake unless a test looks inside. */
  handshake?: typeof DeviceHandshake;
}

export const nativeJoinEnv: JoinEnv = { lanJoin: native.lanJoin, lanSend: native.lanSend, lanClose: native.lanClose, listen: native.listen };

/** Starts the connection loop; answers its stop function. */
export function LanJoin(code: PairingCode, replica: Replica, onStatus: (status: CoWriterStatus) => void, env: JoinEnv = nativeJoinEnv): () => void {
  let stopped = false;
  let delay = firstRetryMs;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let current: number | null = null;
  let handshake: LanSession | null = null;
  const early = new Map<number, Uint8Array[]>();
  // A close can beat lan_join's answer; an answer naming a closed id retries at once.
  const closedIds = new Set<number>();

  const retry = () => {
    if (stopped) return;
    onStatus("offline");
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      void connect();
    }, delay);
    delay = Math.min(delay * 2, longestRetryMs);
  };

  const dropCurrent = () => {
    handshake?.closed();
    handshake = null;
    current = null;
  };

  const offFrame = env.listen("join-frame", (payload) => {
    const event = native.lanEvent(payload);
    if (!event) return;
    let bytes: Uint8Array;
    try {
      bytes = base64ToBytes(event.data);
    } catch {
      return;
    }
    if (event.conn === current && handshake) {
      onStatus("connected");
      delay = firstRetryMs;
      handshake.receive(bytes);
      return;
    }
    const list = early.get(event.conn) ?? [];
    if (list.length < earlyFrameLimit) list.push(bytes);
    early.set(event.conn, list);
  });

  const offClose = env.listen("join-close", (payload) => {
    const event = native.lanEvent(payload);
    if (!event) return;
    early.delete(event.conn);
    if (event.conn === current) {
      dropCurrent();
      retry();
    } else {
      closedIds.add(event.conn);
      if (closedIds.size > 64) closedIds.delete(closedIds.values().next().value!);
    }
  });

  const connect = async () => {
    if (stopped) return;
    onStatus("connecting");
    let conn: number;
    try {
      conn = await env.lanJoin(code.host!);
    } catch {
      retry();
      return;
    }
    if (stopped) {
      void env.lanClose(conn).catch(() => {});
      return;
    }
    if (closedIds.delete(conn)) {
      early.delete(conn);
      retry();
      return;
    }
    current = conn;
    try {
      handshake = (env.handshake ?? DeviceHandshake)({
        socket: {
          send: (bytes) => void env.lanSend(conn, bytesToBase64(bytes)).catch(() => {}),
          close: () => void env.lanClose(conn).catch(() => {}),
        },
        replica,
        pairing: code,
      });
    } catch {
      dropCurrent();
      retry();
      return;
    }
    const frames = early.get(conn) ?? [];
    early.delete(conn);
    for (const frame of frames) handshake.receive(frame);
  };

  void connect();

  return () => {
    stopped = true;
    if (timer) clearTimeout(timer);
    offFrame();
    offClose();
    if (current !== null) void env.lanClose(current).catch(() => {});
    dropCurrent();
  };
}

export class CoWriterSession {
  readonly replica: Replica;
  off: () => void = () => {};
  synced = false;
  lastActive = "Co-writer";
  status: CoWriterStatus = "connecting";
  private opened = false;
  /** The script the shared document last took from the application, or read back into it. */
  private written: ScriptDocument | null = null;
  private unsubscribe: (() => void)[] = [];

  constructor(
    readonly code: PairingCode,
    readonly hooks: CoWriterHooks,
    readonly env: JoinEnv = nativeJoinEnv,
  ) {
    this.replica = new Replica({ deviceId: code.deviceId, projectId: code.projectId, role: code.role, store: new MemoryUpdateLog(), docNames: [scriptDocName] });
    // A keystroke the application holds back reaches the shared script before a remote update does.
    this.replica.beforeRemote = () => {
      const newest = this.hooks.script?.();
      if (newest) this.push(newest);
    };
  }

  static async saved(): Promise<PairingCode | null> {
    try {
      const text = await readSecret(coWritePairingName);
      return text ? parsePairingCode(text) : null;
    } catch {
      return null;
    }
  }

  static async join(code: string | PairingCode, hooks: CoWriterHooks, env: JoinEnv = nativeJoinEnv): Promise<CoWriterSession> {
    const parsed = typeof code === "string" ? parsePairingCode(code.trim()) : code;
    if (parsed.role !== "writer") throw new Error(needWriterRole);
    if (!parsed.host) throw new Error(needHost);
    await writeSecret(coWritePairingName, JSON.stringify(parsed));
    const session = new CoWriterSession(parsed, hooks, env);
    await session.start();
    return session;
  }

  get projectName(): string {
    return this.code.projectName;
  }

  async start(): Promise<void> {
    const doc = await this.replica.open(scriptDocName);
    this.opened = true;
    const onUpdate = (_update: Uint8Array, origin: unknown) => {
      if (origin === coWriteOrigin) return;
      const script = readScriptDoc(doc);
      if (!script.id || !script.blocks.length) return;
      this.hooks.onRemoteScript(script, this.synced ? this.lastActive : this.code.projectName);
      this.synced = true;
      this.written = this.hooks.script?.() ?? null;
    };
    doc.on("update", onUpdate);
    this.unsubscribe.push(() => doc.off("update", onUpdate));
    this.unsubscribe.push(
      this.replica.onPresence((presence) => {
        const cursors = scriptCursors(presence);
        this.hooks.onPresence(cursors);
        if (cursors.length) this.lastActive = cursors[cursors.length - 1].name;
      }),
    );
    this.off = LanJoin(
      this.code,
      this.replica,
      (status) => {
        if (status === this.status) return;
        this.status = status;
        this.hooks.onChange();
      },
      this.env,
    );
  }

  push(doc: ScriptDocument): void {
    const shared = this.opened ? this.replica.docs.get(scriptDocName) : undefined;
    if (!shared || !this.synced || doc === this.written || readScriptDoc(shared).id !== doc.id) return;
    writeScriptDoc(shared, doc, coWriteOrigin);
    this.written = doc;
  }

  setCaret(name: string, caret: { blockId: string; offset?: number; end?: number } | null): void {
    if (!caret) {
      this.replica.setPresence(null);
      return;
    }
    const state: PresenceState = { user: name, color: presenceColor(this.code.deviceId), doc: scriptDocName, blockId: caret.blockId };
    if (caret.offset !== undefined) state.offset = caret.offset;
    if (caret.end !== undefined) state.end = caret.end;
    this.replica.setPresence(state);
  }

  async leave(forget = true): Promise<void> {
    this.replica.setPresence(null);
    this.off();
    this.off = () => {};
    for (const stop of this.unsubscribe) stop();
    this.unsubscribe = [];
    if (forget) await writeSecret(coWritePairingName, "").catch(() => {});
    this.hooks.onPresence([]);
    this.hooks.onChange();
  }
}
