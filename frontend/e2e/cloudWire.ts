// Test-only wire face of the cloud stand-in on 127.0.0.1: the HTTP query and mutation calls and the
// WebSocket sync protocol as the pinned client library (1.48.0) speaks them, as far as its calls
// need: Connect, ModifyQuerySet (Add, Remove), Mutation, Authenticate and Event in; Transition and
// MutationResponse out. Every live query is answered again after each change to the model.
import { createHash } from "node:crypto";
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";
import { convexToJson, jsonToConvex, type JSONValue, type Value } from "convex/values";
import type { CloudArgs } from "../collab/cloudClient";
import type { CloudStandIn } from "./cloudStandIn";

export const wireClientVersion = "1.48.0";
export const syncPath = `/api/${wireClientVersion}/sync`;

export interface WireLogEntry {
  kind: "http" | "ws";
  type: string;
  body: unknown;
}

export interface StandInWire {
  origin: string;
  /** Every request and socket message received, as parsed JSON. */
  readonly received: WireLogEntry[];
  /** Drops every open socket, as a lost network would; the client reconnects by itself. */
  dropSockets(): void;
  close(): Promise<void>;
}

/** A u64 timestamp as the protocol carries it: eight little-endian bytes in base64. */
export function u64(n: number): string {
  const bytes = Buffer.alloc(8);
  bytes.writeBigUInt64LE(BigInt(n));
  return bytes.toString("base64");
}

const argsOf = (list: unknown): CloudArgs => {
  const first = Array.isArray(list) ? list[0] : undefined;
  return (first === undefined ? {} : jsonToConvex(first as JSONValue)) as CloudArgs;
};
const message = (error: unknown) => (error instanceof Error ? error.message : String(error));
const json = (value: unknown) => convexToJson((value ?? null) as Value);

// ---- a minimal WebSocket server: text frames, close and ping; client frames arrive masked ----

function frame(opcode: number, payload: Buffer): Buffer {
  const n = payload.length;
  const head = n < 126 ? Buffer.from([0x80 | opcode, n]) : n < 65_536 ? Buffer.alloc(4) : Buffer.alloc(10);
  if (n >= 126) {
    head[0] = 0x80 | opcode;
    if (n < 65_536) {
      head[1] = 126;
      head.writeUInt16BE(n, 2);
    } else {
      head[1] = 127;
      head.writeBigUInt64BE(BigInt(n), 2);
    }
  }
  return Buffer.concat([head, payload]);
}

class WireSocket {
  private buffer = Buffer.alloc(0);
  private parts: Buffer[] = [];
  onText: (text: string) => void = () => {};
  onClose: () => void = () => {};
  constructor(readonly socket: Socket) {
    socket.on("data", (chunk) => this.take(chunk));
    socket.on("close", () => this.onClose());
    socket.on("error", () => socket.destroy());
  }
  send(text: string): void {
    if (!this.socket.destroyed) this.socket.write(frame(1, Buffer.from(text)));
  }
  private take(chunk: Buffer): void {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      if (this.buffer.length < 2) return;
      const fin = (this.buffer[0] & 0x80) !== 0;
      const opcode = this.buffer[0] & 0x0f;
      let length = this.buffer[1] & 0x7f;
      let at = 2;
      if (length === 126) {
        if (this.buffer.length < 4) return;
        length = this.buffer.readUInt16BE(2);
        at = 4;
      } else if (length === 127) {
        if (this.buffer.length < 10) return;
        length = Number(this.buffer.readBigUInt64BE(2));
        at = 10;
      }
      if (this.buffer.length < at + 4 + length) return;
      const mask = this.buffer.subarray(at, at + 4);
      const payload = Buffer.from(this.buffer.subarray(at + 4, at + 4 + length));
      for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i % 4];
      this.buffer = this.buffer.subarray(at + 4 + length);
      if (opcode === 8) {
        if (!this.socket.destroyed) this.socket.end(frame(8, payload.subarray(0, 2)));
        return;
      }
      if (opcode === 9) {
        this.socket.write(frame(10, payload));
        continue;
      }
      if (opcode === 1 || opcode === 0) {
        this.parts.push(payload);
        if (fin) {
          const text = Buffer.concat(this.parts).toString("utf8");
          this.parts = [];
          this.onText(text);
        }
      }
    }
  }
}

// ---- one client's sync session ----

class SyncSession {
  private queries = new Map<number, { udfPath: string; args: CloudArgs }>();
  private querySet = 0;
  private sent = { querySet: 0, identity: 0, ts: 0 };
  private chain: Promise<void> = Promise.resolve();

  constructor(
    private readonly model: CloudStandIn,
    private readonly socket: WireSocket,
    private readonly clock: { ts: number },
    private readonly log: WireLogEntry[],
  ) {
    socket.onText = (text) => this.serially(() => this.receive(text));
  }

  private serially(step: () => Promise<void>): void {
    this.chain = this.chain.then(step).catch(() => {
      this.socket.socket.destroy();
    });
  }

  /** After any change: every live query answered again, in one transition. */
  refresh(): void {
    this.serially(() => this.transition());
  }

  private async receive(text: string): Promise<void> {
    const msg = JSON.parse(text) as { type: string; [key: string]: unknown };
    this.log.push({ kind: "ws", type: msg.type, body: msg });
    switch (msg.type) {
      case "Connect":
      case "Authenticate":
      case "Event":
        return;
      case "ModifyQuerySet": {
        for (const change of msg.modifications as { type: string; queryId: number; udfPath?: string; args?: unknown }[]) {
          if (change.type === "Add") this.queries.set(change.queryId, { udfPath: change.udfPath!, args: argsOf(change.args) });
          if (change.type === "Remove") this.queries.delete(change.queryId);
        }
        this.querySet = msg.newVersion as number;
        return this.transition();
      }
      case "Mutation": {
        const requestId = msg.requestId as number;
        try {
          const result = await this.model.call(msg.udfPath as string, argsOf(msg.args));
          const ts = ++this.clock.ts;
          this.socket.send(JSON.stringify({ type: "MutationResponse", requestId, success: true, result: json(result), ts: u64(ts), logLines: [] }));
        } catch (error) {
          this.socket.send(JSON.stringify({ type: "MutationResponse", requestId, success: false, result: message(error), logLines: [] }));
        }
        return this.transition();
      }
      default:
        throw new Error(`Unexpected client message ${msg.type}`);
    }
  }

  private async transition(): Promise<void> {
    const modifications: unknown[] = [];
    for (const [queryId, { udfPath, args }] of this.queries) {
      try {
        modifications.push({ type: "QueryUpdated", queryId, value: json(await this.model.run(udfPath, args)), logLines: [] });
      } catch (error) {
        modifications.push({ type: "QueryFailed", queryId, errorMessage: message(error), logLines: [] });
      }
    }
    const end = { querySet: this.querySet, identity: 0, ts: this.clock.ts };
    if (end.querySet === this.sent.querySet && end.ts === this.sent.ts && modifications.length === 0) return;
    const startVersion = { ...this.sent, ts: u64(this.sent.ts) };
    this.sent = end;
    this.socket.send(JSON.stringify({ type: "Transition", startVersion, endVersion: { ...end, ts: u64(end.ts) }, modifications }));
  }
}

async function body(req: IncomingMessage): Promise<string> {
  const chunks: Buffer[] = [];
  for await (const chunk of req) chunks.push(chunk as Buffer);
  return Buffer.concat(chunks).toString("utf8");
}

/** Serves the model on 127.0.0.1 (a free port unless one is given). */
export async function serveStandInWire(model: CloudStandIn, port = 0): Promise<StandInWire> {
  const received: WireLogEntry[] = [];
  const clock = { ts: 1 };
  const sessions = new Set<SyncSession>();
  const sockets = new Set<Socket>();
  const refresh = () => {
    clock.ts += 1;
    for (const session of sessions) session.refresh();
  };
  model.watchers.add(refresh);

  const answer = (res: ServerResponse, status: number, value: unknown) => {
    res.writeHead(status, { "content-type": "application/json", "access-control-allow-origin": "*" });
    res.end(JSON.stringify(value));
  };
  const server = createServer((req, res) => {
    if (req.method === "OPTIONS") {
      res.writeHead(204, { "access-control-allow-origin": "*", "access-control-allow-headers": "content-type, convex-client, authorization", "access-control-allow-methods": "POST" });
      res.end();
      return;
    }
    const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname;
    if (req.method !== "POST" || (path !== "/api/query" && path !== "/api/mutation")) return answer(res, 404, { code: "NotFound" });
    void body(req).then(async (text) => {
      const call = JSON.parse(text) as { path: string; format?: string; args: unknown };
      received.push({ kind: "http", type: path, body: call });
      if (call.format !== "convex_encoded_json") return answer(res, 400, { code: "BadFormat" });
      try {
        answer(res, 200, { status: "success", value: json(await model.call(call.path, argsOf(call.args))), logLines: [] });
      } catch (error) {
        answer(res, 200, { status: "error", errorMessage: message(error), logLines: [] });
      }
    });
  });
  server.on("upgrade", (req: IncomingMessage, socket: Socket) => {
    const key = req.headers["sec-websocket-key"];
    const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname;
    if (path !== syncPath || typeof key !== "string") {
      socket.end("HTTP/1.1 404 Not Found\r\n\r\n");
      return;
    }
    const accept = createHash("sha1").update(`${key}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest("base64");
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    sockets.add(socket);
    const wire = new WireSocket(socket);
    const session = new SyncSession(model, wire, clock, received);
    sessions.add(session);
    wire.onClose = () => {
      sessions.delete(session);
      sockets.delete(socket);
    };
  });
  await new Promise<void>((resolve) => server.listen(port, "127.0.0.1", resolve));
  const { port: bound } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${bound}`,
    received,
    dropSockets() {
      for (const socket of sockets) socket.destroy();
    },
    close: () =>
      new Promise<void>((resolve) => {
        model.watchers.delete(refresh);
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}
