// Live sharing in Node: a keystroke in the hub's script to the co-writer's document over a real LAN
// session in memory (sealed frames and the base64 bridge form included), the first sync of a
// 120-page script to a joining Mac, and the account key's 600,000 rounds.
import { bench, describe } from "vitest";
import { base64ToBytes, bytesToBase64 } from "../frontend/app/base64";
import { deriveAccountKey } from "../frontend/collab/cloudFunctions";
import { DeviceHandshake, HostHandshake } from "../frontend/collab/lanSession";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { newProjectSecret } from "../frontend/sync/boxes";
import { DeviceRegistry } from "../frontend/sync/devices";
import { Replica } from "../frontend/sync/replica";
import { readScriptDoc, scriptBlockIds, scriptBlockMap, writeScriptDoc } from "../frontend/sync/scriptDoc";
import { percentile } from "./model-median";

const doc = generateScript({ blocks: 2500, seed: 7 });
const pages = paginate(doc).pages.length;

async function joinedPair() {
  const registry = new DeviceRegistry();
  const hub = new Replica({ deviceId: "desktop", projectId: doc.id, role: "owner" });
  writeScriptDoc(await hub.open("script:main"), doc, null);
  const code = await registry.pair({ role: "writer", name: "Mac", projectId: doc.id, projectName: "P", projectSecret: newProjectSecret() });
  const mac = new Replica({ deviceId: code.deviceId, projectId: doc.id, role: "writer", docNames: ["script:main"] });
  let device: ReturnType<typeof DeviceHandshake> | null = null;
  // Each frame crosses as the host bridge's base64, as between two apps.
  device = DeviceHandshake({ socket: { send: (b) => setTimeout(() => host.receive(base64ToBytes(bytesToBase64(b))), 0), close: () => {} }, replica: mac, pairing: code });
  const host = HostHandshake({ connectionId: 1, socket: { send: (b) => setTimeout(() => device!.receive(base64ToBytes(bytesToBase64(b))), 0), close: () => {} }, replica: hub, registry });
  return { hub, mac };
}

const waitFor = async (ok: () => boolean) => {
  while (!ok()) await new Promise((r) => setTimeout(r, 0));
};

const firstSync: number[] = [];
for (let i = 0; i < 5; i++) {
  const start = performance.now();
  const { mac } = await joinedPair();
  await waitFor(() => (mac.docs.get("script:main") ? scriptBlockIds(mac.docs.get("script:main")!).length === doc.blocks.length : false));
  firstSync.push(performance.now() - start);
}
console.log(`first sync of a ${pages}-page script to a joining Mac: median ${percentile(firstSync, 0.5).toFixed(1)} ms (target under 1,000 ms)`);

const { hub, mac } = await joinedPair();
await waitFor(() => (mac.docs.get("script:main") ? scriptBlockIds(mac.docs.get("script:main")!).length === doc.blocks.length : false));
const hubDoc = hub.docs.get("script:main")!;
const macDoc = mac.docs.get("script:main")!;
const target = Math.floor(doc.blocks.length / 2);
const text = () => (scriptBlockMap(macDoc, doc.blocks[target].id)!.get("text") as { toString(): string }).toString();
let current = readScriptDoc(hubDoc);
const latencies: number[] = [];
for (let i = 0; i < 200; i++) {
  const block = current.blocks[target];
  current = { ...current, blocks: current.blocks.map((b, k) => (k === target ? { ...block, text: block.text + "a" } : b)) };
  const expected = current.blocks[target].text;
  const start = performance.now();
  writeScriptDoc(hubDoc, current, "app");
  await waitFor(() => text() === expected);
  latencies.push(performance.now() - start);
}
console.log(
  `keystroke in one Mac's ${pages}-page script to the other's document: median ${percentile(latencies, 0.5).toFixed(2)} ms, 95th percentile ${percentile(latencies, 0.95).toFixed(2)} ms (target under 50 ms at the 95th percentile)`,
);

const startKey = performance.now();
await deriveAccountKey("dana@example.com", "long enough pass");
console.log(`account key, 600,000 PBKDF2 rounds in Node: ${(performance.now() - startKey).toFixed(0)} ms (target under 1,000 ms)`);

describe("live sharing", () => {
  bench("account key (600,000 rounds)", async () => {
    await deriveAccountKey("dana@example.com", "long enough pass");
  }, { iterations: 3 });
});
