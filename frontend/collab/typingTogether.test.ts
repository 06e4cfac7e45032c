// Two writers typing at once through the real project store and the real sync engines: the store
// tells its listeners (and so the engines) of typing only after the frame that shows it, and a
// remote update arriving before that frame must not take any key away.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { seededRandom } from "../model/generated-scripts";
import * as Y from "yjs";
import type { ProjectParts } from "../app/projectFile";
import { createProjectStore } from "../app/projectStore";
import { makeBlock, makeDocument, replaceBlockText, validateDocument, type Block, type ScriptDocument } from "../model";
import { emptyBudget } from "../production/budget";
import { emptyPrevis } from "../production/previs";
import { emptyProduction } from "../production/production";
import { saveAccountSession } from "../sync/account";
import { readScriptDoc } from "../sync/scriptDoc";
import { memorySecrets } from "../sync/secrets";
import { CloudStandIn, standInOrigin } from "../e2e/cloudStandIn";
import { accountApi } from "./cloudFunctions";
import { CoWriterSession, type JoinEnv } from "./coWriterSession";
import { ProjectSync, type SyncEnv } from "./projectSync";

const parts = (document: ScriptDocument): ProjectParts => ({ document, previs: emptyPrevis(), production: emptyProduction(), budget: emptyBudget(), later: [] });

/**
 * One writer's window: the real project store, whose listeners hear of typing only at `frame()`
 * (the page never pauses here), wired to the engines as the application wires them.
 */
function writer(start: ScriptDocument) {
  const frames: (() => void)[] = [];
  const store = createProjectStore(parts(start), { later: (tell) => void frames.push(tell), pause: () => {} });
  const pushes: ((doc: ScriptDocument) => void)[] = [];
  store.listen((changed) => {
    if (changed.includes("document")) for (const push of pushes) push(store.get().document);
  });
  const edit = (blocks: (blocks: readonly Block[]) => Block[]) => {
    const doc = store.get().document;
    store.edit({ ...doc, blocks: blocks(doc.blocks) }, true);
  };
  return {
    store,
    /** The frame that shows what was typed has been drawn. */
    frame: () => frames.splice(0).forEach((tell) => tell()),
    /** Types `keys` into the block at `at` (its end by default), one key at a time, as the editor reports them. */
    type(blockId: string, keys: string, at?: number) {
      for (const key of keys) {
        edit((blocks) =>
          blocks.map((b) => {
            if (b.id !== blockId) return b;
            const i = Math.min(at ?? b.text.length, b.text.length);
            if (at !== undefined) at++;
            return replaceBlockText(b, b.text.slice(0, i) + key + b.text.slice(i));
          }),
        );
      }
    },
    addBlock: (block: Block) => edit((blocks) => [...blocks, block]),
    texts: () => store.get().document.blocks.map((b) => b.text),
    hooks: {
      script: () => store.get().document,
      // The application's road: a remote script that reads as a document is one undo step.
      onRemoteScript: (doc: ScriptDocument) => {
        try {
          store.commit(validateDocument(doc));
        } catch {
          // left out, as the application leaves it out
        }
      },
    },
    pushTo: (push: (doc: ScriptDocument) => void) => void pushes.push(push),
  };
}
type Writer = ReturnType<typeof writer>;

function events() {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  return {
    emit: (event: string, payload: unknown) => queueMicrotask(() => handlers.get(event)?.forEach((h) => h(payload))),
    listen: (event: string, handler: (payload: unknown) => void) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => void set.delete(handler);
    },
  };
}

const noCloud = () => {
  throw new Error("no cloud here");
};

/** A desktop's engine for the writer's script. */
function engine(w: Writer, env: SyncEnv): ProjectSync {
  const sync = new ProjectSync(
    "doc1",
    { ...w.hooks, production: () => ({ ...emptyProduction(), media: [], frames: [] }), budget: emptyBudget, onRemoteProduction: () => {}, onRemoteBudget: () => {}, onPresence: () => {}, onChange: () => {} },
    env,
  );
  w.pushTo((doc) => sync.push(doc));
  return sync;
}

/** Dana's Mac runs the hub; Sam's Mac joins it as a co-writer; every frame crosses an in-memory relay, sealed. */
async function lanPair(start: ScriptDocument) {
  const bus = events();
  const hubEnv: SyncEnv = {
    isNative: () => true,
    lanStart: async (port) => port,
    lanStop: async () => null,
    lanAddress: async () => "127.0.0.1",
    lanSend: async (conn, data) => bus.emit("join-frame", { conn, data }),
    lanClose: async (conn) => bus.emit("join-close", { conn }),
    lanTrust: async () => null,
    listen: bus.listen,
    liveClient: noCloud,
    oneShotClient: noCloud,
    settings: () => null,
    store: () => null,
  };
  let next = 0;
  const joinEnv: JoinEnv = {
    listen: bus.listen,
    lanJoin: async () => {
      const conn = ++next;
      bus.emit("lan-open", { conn });
      return conn;
    },
    lanSend: async (conn, data) => bus.emit("lan-frame", { conn, data }),
    lanClose: async (conn) => bus.emit("lan-close", { conn }),
  };
  const dana = writer(start);
  const hub = engine(dana, hubEnv);
  await hub.start();
  const sam = writer(makeDocument("feature", [makeBlock("action", "Sam's own script.", { id: "own" })]));
  const session = await CoWriterSession.join(await hub.pair("Sam's Mac", "writer", "Night Ferry"), { ...sam.hooks, onPresence: () => {}, onChange: () => {} }, joinEnv);
  sam.pushTo((doc) => session.push(doc));
  await vi.waitFor(() => expect(sam.texts()).toEqual(dana.texts()));
  const shared = [hub.replica.docs.get("script:main")!, session.replica.docs.get("script:main")!];
  return { dana, sam, shared, stop: async () => (await session.leave(), await hub.stop()) };
}

/** Waits until every update sent has reached the other side (both shared scripts hold the same). */
const settled = (shared: readonly Y.Doc[]) =>
  vi.waitFor(
    () => {
      const [first, ...rest] = shared.map((doc) => Y.encodeStateVector(doc).join());
      for (const other of rest) expect(other).toBe(first);
    },
    { interval: 1, timeout: 60_000 },
  );

/** Keys typed that are not in the texts, counted per character; a key that appears twice counts too. */
function keysLost(typed: string, texts: readonly string[]): number {
  const count = (text: string) => [...text].reduce((m, c) => m.set(c, (m.get(c) ?? 0) + 1), new Map<string, number>());
  const had = count(typed);
  const has = count(texts.join(""));
  let lost = 0;
  for (const [key, n] of had) lost += Math.abs(n - (has.get(key) ?? 0));
  return lost;
}

/** The project's script: one action block per text, "b1", "b2", … */
const script = (texts: readonly string[]): ScriptDocument => ({ ...makeDocument("feature", texts.map((t, i) => makeBlock("action", t, { id: `b${i + 1}` }))), id: "doc1" });

beforeEach(() => memorySecrets.clear());

type Side = "dana" | "sam";
const sameBlock = [["HelloabcXYZ"], ["HelloXYZabc"]];

describe("a co-writer's update arriving before the frame that tells the engine of typing", () => {
  it.each<[string, string[], Side, (w: Writer) => void, (w: Writer) => void, string[][]]>([
    ['typing "Hello!" while "World?" arrives keeps the "!"', ["Hello"], "dana", (w) => w.type("b1", "!"), (w) => w.addBlock(makeBlock("action", "World?", { id: "w" })), [["Hello!", "World?"]]],
    ["the hub typing in the block the co-writer types in", ["Hello"], "dana", (w) => w.type("b1", "abc"), (w) => w.type("b1", "XYZ"), sameBlock],
    ["the hub typing in another block", ["Hello", "2."], "dana", (w) => w.type("b1", "abc"), (w) => w.type("b2", "XYZ"), [["Helloabc", "2.XYZ"]]],
    ["the co-writer typing in the block the hub types in", ["Hello"], "sam", (w) => w.type("b1", "abc"), (w) => w.type("b1", "XYZ"), sameBlock],
    ["the co-writer typing in another block", ["Hello", "2."], "sam", (w) => w.type("b1", "abc"), (w) => w.type("b2", "XYZ"), [["Helloabc", "2.XYZ"]]],
  ])("%s: every key kept on both sides", async (_, texts, side, held, sent, expected) => {
    const pair = await lanPair(script(texts));
    const [holder, sender] = side === "dana" ? [pair.dana, pair.sam] : [pair.sam, pair.dana];
    // The holder's keys wait for its frame; the sender's are sent and arrive first.
    held(holder);
    sent(sender);
    sender.frame();
    await settled(pair.shared);
    holder.frame();
    await settled(pair.shared);
    expect(expected).toContainEqual(pair.dana.texts());
    expect(pair.sam.texts()).toEqual(pair.dana.texts());
    expect(pair.shared.map((doc) => readScriptDoc(doc).blocks.map((b) => b.text))).toEqual([pair.dana.texts(), pair.dana.texts()]);
    await pair.stop();
  });
});

describe("two writers typing at random through the LAN session", () => {
  it.each([1, 2, 3, 4, 5, 6])("seed %i: no key lost or doubled, and both sides equal", async (seed) => {
    const pair = await lanPair(script(["1.", "2."]));
    const next = seededRandom(seed);
    const keys: Record<Side, string> = { dana: "abcdefghijklmnopqrstuvwxyz", sam: "ABCDEFGHIJKLMNOPQRSTUVWXYZ" };
    const typed: Record<Side, string> = { dana: "", sam: "" };
    // Each writer types at a caret, which a click may put elsewhere once the frame is drawn.
    const caret: Record<Side, { blockId: string; at: number }> = { dana: { blockId: "b1", at: 2 }, sam: { blockId: "b1", at: 0 } };
    // Nothing crosses the relay until the test waits for it: keys, frames and deliveries interleave.
    for (let step = 0; step < 120; step++) {
      const roll = next();
      const side: Side = next() < 0.5 ? "dana" : "sam";
      const w = pair[side];
      if (roll < 0.6) {
        const key = keys[side][typed[side].length % 26];
        w.type(caret[side].blockId, key, caret[side].at++);
        typed[side] += key;
      } else if (roll < 0.85) {
        w.frame();
        if (next() < 0.5) {
          const blockId = next() < 0.5 ? "b1" : "b2";
          const text = w.store.get().document.blocks.find((b) => b.id === blockId)!.text;
          caret[side] = { blockId, at: Math.floor(next() * (text.length + 1)) };
        }
      } else await settled(pair.shared);
    }
    pair.dana.frame();
    pair.sam.frame();
    await settled(pair.shared);
    expect(keysLost(`1.2.${typed.dana}${typed.sam}`, pair.dana.texts())).toBe(0);
    expect(pair.sam.texts()).toEqual(pair.dana.texts());
    expect(pair.shared.map((doc) => readScriptDoc(doc).blocks.map((b) => b.text))).toEqual([pair.dana.texts(), pair.dana.texts()]);
    await pair.stop();
  });
});

describe("through the cloud", () => {
  it('typing "Hello!" while "World?" is pulled from the cloud keeps the "!" on both Macs', async () => {
    const cloud = new CloudStandIn();
    const session = await accountApi.signUp(cloud.client(), "d@x.io", "Dana", "long enough pass");
    await saveAccountSession(standInOrigin, { ...session, email: "d@x.io", name: "Dana" });
    const env: SyncEnv = {
      isNative: () => false,
      lanStart: noCloud,
      lanStop: noCloud,
      lanAddress: noCloud,
      lanSend: noCloud,
      lanClose: noCloud,
      lanTrust: noCloud,
      listen: () => () => {},
      liveClient: () => cloud.client(),
      oneShotClient: () => cloud.client(),
      fetch: cloud.fetch,
      settings: () => ({ convexUrl: standInOrigin, readerUrl: standInOrigin }),
      store: () => null,
    };
    const dana = writer(script(["Hello"]));
    const first = engine(dana, env);
    await first.startCloud(standInOrigin, "Dana");
    await first.cloud!.flush();
    // The second Mac takes the cloud's copy.
    const sam = writer(makeDocument("feature", [makeBlock("action", "Sam's own script.", { id: "own" })]));
    const second = engine(sam, env);
    await second.startCloud(standInOrigin, "Dana");
    expect(sam.texts()).toEqual(["Hello"]);
    dana.type("b1", "!");
    sam.addBlock(makeBlock("action", "World?", { id: "w" }));
    sam.frame();
    await second.cloud!.flush();
    await vi.waitFor(() => expect(readScriptDoc(first.replica.docs.get("script:main")!).blocks.map((b) => b.text)).toContain("World?"));
    dana.frame();
    await first.cloud!.flush();
    await vi.waitFor(() => expect(sam.texts()).toEqual(["Hello!", "World?"]));
    expect(dana.texts()).toEqual(["Hello!", "World?"]);
    await first.stopCloud();
    await second.stopCloud();
  });
});
