// The sync core in Node: a peer's stream of keystrokes through the hub, the writers and readers on a
// 120-page script, a scene moved in a 364-page one, and sealed boxes of 1 MiB.
import { bench, describe } from "vitest";
import * as Y from "yjs";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { openBox, sealBox } from "../frontend/sync/boxes";
import { Replica } from "../frontend/sync/replica";
import { readScriptDoc, writeScriptDoc } from "../frontend/sync/scriptDoc";
import { MemoryUpdateLog } from "../frontend/sync/updateLog";
import { report } from "./model-median";

async function medianAsync(run: () => Promise<unknown>, times: number, warmup = 3): Promise<number> {
  for (let i = 0; i < warmup; i++) await run();
  const samples: number[] = [];
  for (let i = 0; i < times; i++) {
    const start = performance.now();
    await run();
    samples.push(performance.now() - start);
  }
  return samples.sort((a, b) => a - b)[Math.floor(times / 2)];
}

// 10,000 one-character updates from a writer: validated, applied, stored, forwarded to another peer.
const author = new Y.Doc();
const keystrokes: Uint8Array[] = [];
author.on("update", (u: Uint8Array) => keystrokes.push(u));
for (let i = 0; i < 10_000; i++) author.getText("t").insert(i, "x");

async function tenThousand(): Promise<void> {
  const hub = new Replica({ deviceId: "hub", projectId: "p", role: "owner", store: new MemoryUpdateLog() });
  let forwarded = 0;
  hub.connect({ id: "a", role: "writer", send: () => {} });
  hub.connect({ id: "b", role: "read_only", send: (m) => void (m.t === "update" && forwarded++) });
  await hub.open("script:main");
  for (const update of keystrokes) await hub.receive("a", { t: "update", doc: "script:main", update });
  if (forwarded !== 10_000) throw new Error(`forwarded ${forwarded}`);
}
report("10,000 one-character updates from a peer, applied, stored and forwarded", await medianAsync(tenThousand, 7), 500);

// A 120-page script: one keystroke written, and read back on a device after it arrives.
const script = generateScript({ blocks: 3000, short: true, seed: 3 });
const mine = new Y.Doc();
const theirs = new Y.Doc();
mine.on("update", (u: Uint8Array) => Y.applyUpdate(theirs, u, "remote"));
writeScriptDoc(mine, script, "me");
readScriptDoc(theirs);
let current = script;
let n = 0;
function keystroke() {
  const i = 1_500;
  const block = current.blocks[i];
  const blocks = [...current.blocks];
  blocks[i] = { ...block, text: block.text + String.fromCharCode(97 + (n++ % 26)) };
  current = { ...current, blocks };
  writeScriptDoc(mine, current, "me");
}
const writes: number[] = [];
const reads: number[] = [];
for (let k = 0; k < 205; k++) {
  let t = performance.now();
  keystroke();
  const w = performance.now() - t;
  t = performance.now();
  readScriptDoc(theirs);
  const r = performance.now() - t;
  if (k >= 5) {
    writes.push(w);
    reads.push(r);
  }
}
const median = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
report(`one keystroke's writeScriptDoc on a ${script.blocks.length}-block script`, median(writes), 2);
report(`read back after one remote keystroke (${script.blocks.length} blocks)`, median(reads), 5);

const stored = Y.encodeStateAsUpdate(mine);
async function loadScript() {
  const log = new MemoryUpdateLog();
  await log.append("script:main", stored);
  const replica = new Replica({ deviceId: "d", projectId: "p", role: "owner", store: log });
  readScriptDoc(await replica.open("script:main"));
}
report(`120-page script loaded from one stored update and read back (${(stored.length / 1024).toFixed(0)} KiB) in Node`, await medianAsync(loadScript, 9), 200);

// A 364-page script of 9,112 blocks: its first scene moved to its end, written, sent to a device,
// applied and read back there.
const long = generateScript({ blocks: 9_112, short: true, seed: 3 });
const longPages = paginate(long).pages.length;
const longMine = new Y.Doc();
const longTheirs = new Y.Doc();
writeScriptDoc(longMine, long, "me");
Y.applyUpdate(longTheirs, Y.encodeStateAsUpdate(longMine), "remote");
let longCurrent = readScriptDoc(longMine);
readScriptDoc(longTheirs);
const moveBytes: number[] = [];
const moveTimes: number[] = [];
for (let k = 0; k < 23; k++) {
  const next = longCurrent.blocks.findIndex((b, i) => i > 0 && b.type === "scene_heading");
  const moved = { ...longCurrent, blocks: [...longCurrent.blocks.slice(next), ...longCurrent.blocks.slice(0, next)] };
  const sent: Uint8Array[] = [];
  const listen = (u: Uint8Array) => sent.push(u);
  longMine.on("update", listen);
  const start = performance.now();
  writeScriptDoc(longMine, moved, "me");
  for (const u of sent) Y.applyUpdate(longTheirs, u, "remote");
  const read = readScriptDoc(longTheirs);
  const ms = performance.now() - start;
  longMine.off("update", listen);
  if (read.blocks[read.blocks.length - 1].id !== moved.blocks[moved.blocks.length - 1].id) throw new Error("the scene did not move");
  if (k >= 3) {
    moveTimes.push(ms);
    moveBytes.push(sent.reduce((n, u) => n + u.length, 0));
  }
  longCurrent = moved;
}
console.log(`first scene of a ${longPages}-page script (${long.blocks.length} blocks) moved to its end: median ${median(moveBytes)} bytes sent`);
report("the scene move written, applied on another device and read back there", median(moveTimes), 30);

const key = crypto.getRandomValues(new Uint8Array(32));
const mib = new Uint8Array(1_048_576);
for (let i = 0; i < mib.length; i += 65_536) crypto.getRandomValues(mib.subarray(i, i + 65_536));
const box = await sealBox(key, mib, "bench", 1);
report("sealBox of 1 MiB in Node", await medianAsync(() => sealBox(key, mib, "bench", 1), 15), 20);
report("openBox of 1 MiB in Node", await medianAsync(() => openBox(key, box, "bench"), 15), 20);

describe("sync core", () => {
  bench("10,000 peer updates through the hub", tenThousand, { iterations: 3, time: 0 });
  bench("one keystroke written and read back", () => {
    keystroke();
    readScriptDoc(theirs);
  });
});
