// Page script for the real app's loopback test: the page runs a hub and, as a co-writer, joins that
// very hub through lan_join, so every frame crosses the host's relay over 127.0.0.1 both ways.
import * as native from "../app/native";
import * as Y from "yjs";
import { CoWriterSession, LanJoin, nativeJoinEnv } from "../collab/coWriterSession";
import { ProjectSync, nativeSyncEnv, type SyncEnv } from "../collab/projectSync";
import type { CoWriterCursor } from "../collab/presence";
import { makeBlock, makeDocument, type ScriptDocument } from "../model/document";
import { emptyBudget } from "../production/budget";
import type { WireMessage } from "../sync/messages";
import { emptyProductionDoc } from "../sync/productionDoc";
import { Replica } from "../sync/replica";
import { writeScriptDoc } from "../sync/scriptDoc";

const log = (key: string, value: unknown) => console.log(`${key} ${JSON.stringify(value)}`);
const until = async (ok: () => boolean, ms = 20_000) => {
  const end = Date.now() + ms;
  while (!ok()) {
    if (Date.now() > end) throw new Error("timed out");
    await new Promise((r) => setTimeout(r, 20));
  }
};

async function run(): Promise<unknown> {
  window.__framewickBridge?.ready();
  const script: ScriptDocument = { ...makeDocument("feature", [makeBlock("action", "The hub's first line.", { id: "b1" })]), id: "loopdoc" };
  const hubSeen: { texts: string[]; by: string }[] = [];
  const coSeen: { texts: string[]; by: string }[] = [];
  let hubCursors: CoWriterCursor[] = [];
  let coCursors: CoWriterCursor[] = [];
  const env: SyncEnv = { ...nativeSyncEnv, lanStart: () => native.lanStart(0), store: () => null, settings: () => null };
  const hub = new ProjectSync(
    "loopdoc",
    {
      script: () => script,
      production: () => ({ ...emptyProductionDoc(), contacts: [{ id: "c1", name: "Rae", role: "Gaffer" }] }),
      budget: () => emptyBudget(),
      onRemoteScript: (doc, by) => hubSeen.push({ texts: doc.blocks.map((b) => b.text), by }),
      onRemoteProduction: () => {},
      onRemoteBudget: () => {},
      onPresence: (c) => (hubCursors = c),
      onChange: () => {},
    },
    env,
  );
  await hub.start();
  const code = await hub.pair("Second Mac", "writer", "Loop Show");
  const session = await CoWriterSession.join(
    { ...code, host: `127.0.0.1:${hub.port}` },
    {
      onRemoteScript: (doc, by) => coSeen.push({ texts: doc.blocks.map((b) => b.text), by }),
      onPresence: (c) => (coCursors = c),
      onChange: () => {},
    },
    nativeJoinEnv,
  );
  await until(() => coSeen.length > 0);
  // A block well over the relay's 1,024-byte limit for untrusted peers: it passes only once trusted.
  const long = "Rain on the deck. ".repeat(120);
  session.push({ ...script, blocks: [...script.blocks, makeBlock("action", long, { id: "b2" })] });
  await until(() => hubSeen.some((s) => s.texts.length === 2));
  session.setCaret("Sam", { blockId: "b2", offset: 4 });
  hub.setCaret("Dana", { blockId: "b1", offset: 1 });
  await until(() => hubCursors.length > 0 && coCursors.length > 0);

  // A crew phone: production only; its script update is refused.
  const crewCode = await hub.pair("Phone", "crew", "Loop Show");
  const phone = new Replica({ deviceId: crewCode.deviceId, projectId: crewCode.projectId, role: "crew" });
  const answers: WireMessage[] = [];
  const receive = phone.receive.bind(phone);
  phone.receive = (peer, message) => (answers.push(message as WireMessage), receive(peer, message));
  const stopPhone = LanJoin({ ...crewCode, host: `127.0.0.1:${hub.port}` }, phone, () => {}, nativeJoinEnv);
  await until(() => (phone.docs.get("production")?.getMap("r:contacts").size ?? 0) > 0);
  const forged = new Y.Doc();
  writeScriptDoc(forged, { ...script, blocks: [makeBlock("action", "Forged.", { id: "f" })] }, null);
  const scriptsBefore = hubSeen.length;
  phone.peers.get("host")!.send({ t: "update", doc: "script:main", update: Y.encodeStateAsUpdate(forged) });
  const deniedScript = () => answers.some((m) => m.t === "denied" && m.doc === "script:main");
  await until(deniedScript);
  const phoneResult = {
    docs: [...phone.docs.keys()],
    scriptDenied: deniedScript(),
    hubScriptsAfter: hubSeen.length - scriptsBefore,
  };
  stopPhone();
  const result = {
    port: hub.port,
    status: session.status,
    coFirst: coSeen[0],
    hubGot: { texts: hubSeen.at(-1)!.texts.map((t) => t.length), by: hubSeen.at(-1)!.by },
    hubCursors: hubCursors.map((c) => [c.name, c.blockId, c.offset]),
    coCursors: coCursors.map((c) => [c.name, c.blockId, c.offset]),
    devices: hub.devices.map((d) => [d.name, d.role]),
    phone: phoneResult,
  };
  await session.leave();
  await hub.stop();
  return result;
}

run().then(
  (result) => log("COLLAB RESULT", result),
  (error: unknown) => log("COLLAB RESULT", { error: String(error) }),
);
