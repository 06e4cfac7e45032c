// Shared-document states a hostile peer's update can produce: the readers neither throw nor let the
// bad values through, and the writers still bring the document back to this device's records.
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import {
  DocumentError,
  makeBlock,
  makeDocument,
  validateDocument,
  type ScriptDocument,
} from "../model";
import { emptyBudget, type Budget } from "../production/budget";
import { validatePrevis } from "../production/previs";
import { sanitizeBudget } from "../production/sanitizeBudget";
import { sanitizeProduction } from "../production/sanitizeProduction";
import { readBudgetDoc, writeBudgetDoc } from "./budgetDoc";
import {
  collectionMap,
  collectionOrderMap,
  emptyProductionDoc,
  readProductionDoc,
  writeProductionDoc,
  type SyncedProduction,
} from "./productionDoc";
import { blocksArray, readScriptDoc, writeScriptDoc } from "./scriptDoc";

const script: ScriptDocument = {
  ...makeDocument(
    "feature",
    [
      makeBlock("scene_heading", "INT. BOAT - NIGHT", { id: "b1" }),
      makeBlock("action", "Rain.", { id: "b2" }),
    ],
    { title: "T" },
  ),
  comments: [
    {
      id: "c1",
      blockId: "b2",
      start: 0,
      end: 4,
      quote: "Rain",
      author: "Ann",
      at: "2026-01-01T10:00:00.000Z",
      text: "More?",
    },
  ],
  beats: [{ id: "t1", text: "Storm", x: 1, y: 2 }],
};
const production: SyncedProduction = {
  ...emptyProductionDoc(),
  shots: [{ id: "s1", sceneId: "b1", number: "1A" } as never],
  frames: [
    { id: "f1", order: 0, caption: "Wide" } as never,
    { id: "f2", order: 1, caption: "Close" } as never,
  ],
};
const budget: Budget = {
  ...emptyBudget(),
  currency: "EUR",
  lines: [
    {
      id: "l1",
      account: "1100",
      description: "Writer",
      quantity: 1,
      units: "flat",
      rate: 500,
    } as never,
  ],
  paperwork: [{ id: "p1", kind: "release", title: "Release" } as never],
};

/** What the application takes from each document: the readers followed by its own checks. */
function seen(doc: Y.Doc) {
  let scriptSeen: ScriptDocument | "refused";
  try {
    scriptSeen = validateDocument(readScriptDoc(doc));
  } catch (error) {
    if (!(error instanceof DocumentError)) throw error;
    scriptSeen = "refused";
  }
  const remote = readProductionDoc(doc);
  const { media, frames, ...rest } = remote;
  return {
    script: scriptSeen,
    production: sanitizeProduction(rest),
    previs: validatePrevis({ media, frames }),
    budget: sanitizeBudget(readBudgetDoc(doc)),
  };
}

const blockMap = (entries: [string, unknown][]) => {
  const map = new Y.Map<unknown>();
  for (const [k, v] of entries) map.set(k, v);
  return map;
};
const note = (fields: Record<string, unknown>) =>
  JSON.stringify({ ...script.comments![0], id: "evil", ...fields });
const oddValues: [string, unknown][] = [
  ["null", null],
  ["a number", 5],
  ["a text", "x"],
  ["a big integer", 5n],
  ["bytes", new Uint8Array([1, 2])],
  ["an object that has no text", { order: { toString: 1 } }],
];
// A big integer has no JSON text, and the array takes one only inside a list.
const oddJson = oddValues.filter(([, v]) => typeof v !== "bigint");
const oddBlocks: [string, unknown][] = [
  ...oddJson,
  ["a list holding a big integer", [5n]],
];

// Each case: what a hostile peer does, and whether the script as a whole is then refused.
const cases: [string, (doc: Y.Doc) => void, "same" | "refused"][] = [
  ...oddValues.map(([name, v]): [string, (doc: Y.Doc) => void, "same"] => [
    `${name} as a budget line`,
    (d) => d.getMap("lines").set("evil", v),
    "same",
  ]),
  ...oddValues.map(([name, v]): [string, (doc: Y.Doc) => void, "same"] => [
    `${name} as a paperwork item`,
    (d) => d.getMap("paperwork").set("evil", v),
    "same",
  ]),
  ...oddValues.map(([name, v]): [string, (doc: Y.Doc) => void, "same"] => [
    `${name} as two storyboard frames`,
    (d) => {
      collectionMap(d, "frames").set("evil1", v);
      collectionMap(d, "frames").set("evil2", v);
    },
    "same",
  ]),
  ...oddValues.map(([name, v]): [string, (doc: Y.Doc) => void, "same"] => [
    `${name} as a shot's position`,
    (d) => {
      collectionOrderMap(d, "shots").set("s1", v as number);
      collectionMap(d, "shots").set("s0", {
        id: "s0",
        sceneId: "b1",
        number: 5n,
      });
    },
    "same",
  ]),
  [
    "a big integer inside a frame",
    (d) => collectionMap(d, "frames").set("evil", { id: "evil", order: 5n }),
    "same",
  ],
  [
    "a shared map as a budget line",
    (d) => d.getMap("lines").set("evil", new Y.Map()),
    "same",
  ],
  ...oddBlocks.map(([name, v]): [string, (doc: Y.Doc) => void, "same"] => [
    `${name} as a block`,
    (d) => blocksArray(d).push([v as never]),
    "same",
  ]),
  [
    "a text as a block",
    (d) => blocksArray(d).push([new Y.Text("x") as never]),
    "same",
  ],
  [
    "a block without a text id",
    (d) =>
      blocksArray(d).push([
        blockMap([
          ["id", new Y.Text("b9")],
          ["type", "action"],
        ]),
      ]),
    "same",
  ],
  [
    "a block field of the wrong type",
    (d) => blocksArray(d).get(1).set("dual", 5n),
    "same",
  ],
  [
    "a block type that is not text",
    (d) => blocksArray(d).get(1).set("type", { toString: 1 }),
    "refused",
  ],
  ...oddJson
    .filter(([, v]) => typeof v !== "string")
    .map(([name, v]): [string, (doc: Y.Doc) => void, "same"] => [
      `${name} as a note's anchor`,
      (d) => d.getMap("comments").set("evil", note({ blockId: v, at: v })),
      "same",
    ]),
  ...oddValues.map(([name, v]): [string, (doc: Y.Doc) => void, "same"] => [
    `${name} as a note`,
    (d) => d.getMap("comments").set("evil", v as string),
    "same",
  ]),
  [
    "a note without an id",
    (d) => d.getMap("comments").set("evil", note({ id: 7 })),
    "same",
  ],
  [
    "a beat whose place is not a number",
    (d) =>
      d
        .getMap("beats")
        .set(
          "evil",
          JSON.stringify({ id: "evil", text: "x", x: "1", y: null }),
        ),
    "same",
  ],
  [
    "a shared map as the title page",
    (d) => d.getMap("meta").set("titlePage", new Y.Map()),
    "refused",
  ],
  [
    "a big integer as a revision list",
    (d) => d.getMap("meta").set("revisions", [5n]),
    "refused",
  ],
];

describe("hostile shared-document states", () => {
  it.each(cases)(
    "%s: read without a throw, and nothing changes",
    (_name, attack, outcome) => {
      const ours = new Y.Doc();
      writeScriptDoc(ours, script, "me");
      writeProductionDoc(ours, production, "me");
      writeBudgetDoc(ours, budget, "me");
      const before = seen(ours);
      // The peer's change arrives as an update, as it would over the wire.
      const peer = new Y.Doc();
      Y.applyUpdate(peer, Y.encodeStateAsUpdate(ours));
      const vector = Y.encodeStateVector(peer);
      attack(peer);
      Y.applyUpdate(ours, Y.encodeStateAsUpdate(peer, vector), "peer");

      const after = seen(ours);
      expect(after.script).toEqual(
        outcome === "same" ? before.script : "refused",
      );
      expect(after.production).toEqual(before.production);
      expect(after.previs).toEqual(before.previs);
      expect(after.budget).toEqual(before.budget);
      // This device's next write mends the document.
      writeScriptDoc(ours, script, "me");
      writeProductionDoc(ours, production, "me");
      writeBudgetDoc(ours, budget, "me");
      expect(seen(ours)).toEqual({
        ...before,
        script: validateDocument(script),
      });
    },
  );
});
