// Browser storage of the project: a large encrypted write, and a keystroke's way to stored text.
import { bench, describe } from "vitest";
import { makePersistence } from "../frontend/app/persistence";
import { MemoryKeychain, MemoryStorage, memorySecureStorage } from "../frontend/app/testStorage";
import { paginate, updateBlock } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { report } from "./model-median";

const storage = new MemoryStorage();
const keychain = new MemoryKeychain();
const secure = memorySecureStorage(storage, keychain);
await secure.openSecureStorage();
const persistence = makePersistence(secure, () => storage, () => true);

/** Resolves when the next write reaches browser storage. */
const written = () => new Promise<void>((ok) => {
  const stop = secure.onSecureWrite(() => (stop(), ok()));
});

async function median(times: number, run: () => Promise<{ call: number; stored: number }>) {
  const calls: number[] = [];
  const stores: number[] = [];
  for (let i = 0; i < times + 3; i++) {
    const r = await run();
    if (i < 3) continue;
    calls.push(r.call);
    stores.push(r.stored);
  }
  const mid = (xs: number[]) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  return { call: mid(calls), stored: mid(stores) };
}

// A production-like 3 MB text: JSON with words, numbers and a few accented letters.
const big = JSON.stringify(
  Array.from({ length: 50_000 }, (_, i) => ({ id: `tag_${i.toString(36)}`, text: `Café scene ${i} prop`, start: i % 90, end: (i % 90) + 7 })),
).slice(0, 3 * 1024 * 1024);
const large = await median(15, async () => {
  const done = written();
  const t0 = performance.now();
  secure.secureSet("quillary.production", big);
  const call = performance.now() - t0;
  await done;
  return { call, stored: performance.now() - t0 };
});
report("secureSet of a 3 MB value returns", large.call, 2);
console.log(`secureSet of a 3 MB value: encrypted and stored in the background after a median ${large.stored.toFixed(2)} ms`);

let doc = generateScript({ blocks: 3000, short: true, seed: 3 });
const pages = paginate(doc).pages.length;
const keystroke = await median(15, async () => {
  const i = 40;
  doc = { ...doc, blocks: doc.blocks.map((b, k) => (k === i ? updateBlock(b, { text: b.text + "a" }) : b)) };
  const done = written();
  const t0 = performance.now();
  persistence.saveStored("quillary.draft", doc);
  const call = performance.now() - t0;
  await done;
  return { call, stored: performance.now() - t0 };
});
const size = JSON.stringify(doc).length;
console.log(
  `keystroke to browser storage, ${pages}-page script (${(size / 1024).toFixed(0)} KB): the write takes ${keystroke.call.toFixed(2)} ms on the page, ` +
    `stored encrypted ${keystroke.stored.toFixed(2)} ms later (median; after the 400 ms pause)`,
);

// Each call queues an encryption in the background: a bounded number of calls, or the queue of
// 3 MB values outgrows the worker's memory.
const bounded = { time: 0, iterations: 30, warmupTime: 0, warmupIterations: 2 };

describe("encrypted browser storage", () => {
  bench("secureSet of a 3 MB value (the call; target under 2 ms)", () => {
    secure.secureSet("quillary.budget", big);
  }, bounded);
  bench(`saveStored of a ${pages}-page script (the call)`, () => {
    persistence.saveStored("quillary.draft", doc);
  }, bounded);
});
