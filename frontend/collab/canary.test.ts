// Nothing of a project's content leaves the Mac readable: a word typed into the script, a production
// list and the budget, then shared by link and invitation, appears in no cloud request, stored
// entry, uploaded blob or LAN frame, plain or in base64 or base64url at any alignment.
import { beforeEach, expect, it, vi } from "vitest";
import { makeBlock, makeDocument } from "../model/document";
import { emptyBudget, type Budget } from "../production/budget";
import { saveAccountSession } from "../sync/account";
import { emptyProductionDoc, type SyncedProduction } from "../sync/productionDoc";
import { Replica } from "../sync/replica";
import { memorySecrets } from "../sync/secrets";
import { CloudStandIn, standInOrigin } from "../e2e/cloudStandIn";
import { serveStandInWire, type StandInWire } from "../e2e/cloudWire";
import { liveConvexClient, oneShotConvexClient } from "./convexAdapter";
import { accountApi } from "./cloudFunctions";
import { DeviceHandshake } from "./lanSession";
import { sharePrintable } from "./AppCollab";
import { ProjectSync, type SyncEnv } from "./projectSync";
import { ShareLinks } from "./shareLinks";
import { base64ToBytes, bytesToBase64 } from "../app/base64";

const word = "Quiverwickle";

function forms(text: string): string[] {
  const bytes = new TextEncoder().encode(text);
  const out = [text];
  for (let pad = 0; pad < 3; pad++) {
    const padded = new Uint8Array(pad + bytes.length);
    padded.set(bytes, pad);
    const b64 = bytesToBase64(padded);
    const first = Math.ceil((8 * pad) / 6);
    const last = Math.floor((8 * (pad + bytes.length)) / 6);
    const stable = b64.slice(first, last);
    out.push(stable, stable.replace(/\+/g, "-").replace(/\//g, "_"));
  }
  return out;
}

/** Every text and byte run inside a value, bytes also read as Latin-1 text. */
function texts(value: unknown, out: string[] = []): string[] {
  if (typeof value === "string") out.push(value);
  else if (value instanceof ArrayBuffer || value instanceof Uint8Array) {
    const bytes = value instanceof ArrayBuffer ? new Uint8Array(value) : value;
    out.push(new TextDecoder("latin1").decode(bytes));
  } else if (value instanceof Map) for (const v of value.values()) texts(v, out);
  else if (Array.isArray(value)) for (const v of value) texts(v, out);
  else if (value && typeof value === "object") for (const v of Object.values(value)) texts(v, out);
  return out;
}

beforeEach(() => memorySecrets.clear());

it.each(["in process", "through the shipped client over loopback"])("keeps the canary word out of every request, entry, blob and frame (%s)", async (face) => {
  const cloud = new CloudStandIn();
  const wire: StandInWire | null = face === "in process" ? null : await serveStandInWire(cloud);
  const live = () => (wire ? liveConvexClient(wire.origin) : cloud.client());
  const oneShot = () => (wire ? oneShotConvexClient(wire.origin) : cloud.client());
  const frames: Uint8Array[] = [];
  const handlers = new Map<string, (p: unknown) => void>();
  let device: ReturnType<typeof DeviceHandshake> | null = null;
  const env: SyncEnv = {
    isNative: () => true,
    lanStart: async (p) => p,
    lanStop: async () => null,
    lanAddress: async () => "127.0.0.1",
    lanSend: async (_conn, data) => {
      const bytes = base64ToBytes(data);
      frames.push(bytes);
      queueMicrotask(() => device?.receive(bytes));
      return null;
    },
    lanClose: async () => null,
    lanTrust: async () => null,
    listen: (event, handler) => (handlers.set(event, handler), () => handlers.delete(event)),
    liveClient: live,
    oneShotClient: oneShot,
    fetch: cloud.fetch,
    settings: () => ({ convexUrl: standInOrigin, readerUrl: standInOrigin }),
    store: () => null,
  };
  const session = await accountApi.signUp(cloud.client(), "d@x.io", "Dana", "long enough pass");
  await saveAccountSession(standInOrigin, { ...session, email: "d@x.io", name: "Dana" });
  const script = makeDocument("feature", [makeBlock("action", "Nothing yet.", { id: "b1" })]);
  const state = { script, production: emptyProductionDoc() as SyncedProduction, budget: emptyBudget() as Budget };
  const engine = new ProjectSync(script.id, {
    script: () => state.script,
    production: () => state.production,
    budget: () => state.budget,
    onRemoteScript: () => {},
    onRemoteProduction: () => {},
    onRemoteBudget: () => {},
    onPresence: () => {},
    onChange: () => {},
  }, env);
  await engine.startCloud(standInOrigin, "Dana");
  await engine.start();
  const code = await engine.pair("Crew phone", "producer", "Show");
  const phone = new Replica({ deviceId: code.deviceId, projectId: code.projectId, role: code.role });
  device = DeviceHandshake({ socket: { send: (b) => handlers.get("lan-frame")?.({ conn: 1, data: bytesToBase64(b) }), close: () => {} }, replica: phone, pairing: code });
  handlers.get("lan-open")?.({ conn: 1 });

  state.script = { ...script, blocks: [makeBlock("action", `The ${word} glows.`, { id: "b1" })] };
  engine.push(state.script);
  state.production = { ...state.production, contacts: [{ id: "c1", name: word, role: "Gaffer" }] };
  engine.pushProduction(state.production);
  state.budget = { ...state.budget, lines: [{ id: "l1", account: "2100", description: word, amount: 100 } as never] };
  engine.pushBudget(state.budget);
  engine.setCaret(word, { blockId: "b1", offset: 2 });
  await vi.waitFor(() => expect(phone.docs.get("budget")?.getMap("r:lines").size).toBe(1));
  // The caret goes to the cloud once its 250 ms have passed.
  await vi.waitFor(() => expect(cloud.log.some((c) => c.name === "presence:set")).toBe(true));
  await engine.cloud!.flush();
  const links = new ShareLinks({ convexUrl: standInOrigin, readerUrl: standInOrigin }, script.id, oneShot(), sharePrintable);
  await links.create(state.script, { recipients: `${word}, Sam`, password: "", days: 7, allowPdf: true });
  await engine.inviteByLink({ name: word, role: "writer", projectName: word, invitedBy: word, convexUrl: standInOrigin, webUrl: standInOrigin });

  // The device names the hub gave the cloud are the pairing names, not content: leave them out.
  const requests = cloud.log.filter((c) => c.name !== "projects:addDevice" && c.name !== "invites:create").map((c) => c.args);
  const invites = cloud.log.filter((c) => c.name === "invites:create").map(({ args: { name: _n, ...rest } }) => rest);
  const stored = [...cloud.projects.values()].map((p) => [...p.docs.values(), [...p.presence.values()].map(({ name: _n, ...rest }) => rest)]);
  // On the wire: every request and socket message as the client sent it, but for the same names.
  const called = (body: unknown) => (body as { path?: string; udfPath?: string }).path ?? (body as { udfPath?: string }).udfPath;
  const sent = (wire?.received ?? []).filter((m) => called(m.body) !== "projects:addDevice" && called(m.body) !== "invites:create").map((m) => JSON.stringify(m.body));
  if (wire) expect(sent.length).toBeGreaterThan(5);
  const haystack = texts([requests, invites, stored, [...cloud.storage.values()], [...cloud.shares.values()], [...cloud.invites.values()], frames, sent]);
  // The search itself finds the word when it is there, in each alignment.
  for (const pad of ["", "a", "ab"]) {
    const encoded = bytesToBase64(new TextEncoder().encode(pad + word));
    expect(texts([new TextEncoder().encode(encoded)]).some((t) => forms(word).some((f) => t.includes(f)))).toBe(true);
  }
  expect(frames.length).toBeGreaterThan(3);
  expect(cloud.log.filter((c) => c.name === "sync:push").length).toBeGreaterThan(2);
  for (const form of forms(word)) for (const text of haystack) expect(text.includes(form), `${form} leaked`).toBe(false);
  await engine.stopCloud();
  await engine.stop();
  await wire?.close();
});
