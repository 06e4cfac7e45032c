// Shared-document states a hostile peer's update can produce: the readers neither throw nor let the
// bad values through, and this device's next write brings the document back to its records.
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { DocumentError, makeBlock, makeDocument, validateDocument, type ScriptDocument } from "../model";
import { emptyBudget, type Budget } from "../production/budget";
import { validatePrevis } from "../production/previs";
import { sanitizeBudget } from "../production/sanitizeBudget";
import { sanitizeProduction } from "../production/sanitizeProduction";
import { budgetHeaderMap, budgetListMaps, readBudgetDoc, writeBudgetDoc } from "./budgetDoc";
import { collectionMap, emptyProductionDoc, orderKeyMap, readProductionDoc, recordMap, writeProductionDoc, type SyncedProduction } from "./productionDoc";
import { blockMaps, blockOrderMap, blocksArray, readScriptDoc, writeScriptDoc } from "./scriptDoc";

const script: ScriptDocument = {
  ...makeDocument("feature", [makeBlock("scene_heading", "INT. BOAT - NIGHT", { id: "b1" }), makeBlock("action", "Rain.", { id: "b2" })], { title: "T" }),
  comments: [{ id: "c1", blockId: "b2", start: 0, end: 4, quote: "Rain", author: "Ann", at: "2026-01-01T10:00:00.000Z", text: "More?" }],
  beats: [{ id: "t1", text: "Storm", x: 1, y: 2 }],
};
const production: SyncedProduction = {
  ...emptyProductionDoc(),
  shots: [{ id: "s1", sceneId: "b1", number: "1A" } as never],
  frames: [{ id: "f1", order: 0, caption: "Wide" } as never, { id: "f2", order: 1, caption: "Close" } as never],
};
const budget: Budget = {
  ...emptyBudget(),
  currency: "EUR",
  lines: [{ id: "l1", account: "1100", description: "Writer", quantity: 1, units: "flat", rate: 500 } as never],
  paperwork: [{ id: "p1", kind: "release", title: "Release" } as never],
};

/** What the application takes from the documents: the readers followed by its own checks. */
function seen(doc: Y.Doc) {
  let scriptSeen: ScriptDocument | "refused";
  try {
    scriptSeen = validateDocument(readScriptDoc(doc));
  } catch (error) {
    if (!(error instanceof DocumentError)) throw error;
    scriptSeen = "refused";
  }
  const { media, frames, ...rest } = readProductionDoc(doc);
  return { script: scriptSeen, production: sanitizeProduction(rest), previs: validatePrevis({ media, frames }), budget: sanitizeBudget(readBudgetDoc(doc)) };
}

type Attack = (doc: Y.Doc) => void;

/** A record as a map of its fields, as the production and budget documents keep them. */
function record(items: Y.Map<unknown>, id: string, fields: Record<string, unknown>): void {
  const map = new Y.Map<unknown>();
  items.set(id, map);
  for (const [field, value] of Object.entries(fields)) map.set(field, value);
}
type Case = [string, Attack, "same" | "refused"];

const odd: [string, unknown][] = [
  ["null", null],
  ["a number", 5],
  ["a text", "x"],
  ["a big integer", 5n],
  ["bytes", new Uint8Array([1, 2])],
  ["an object that has no text", { order: { toString: 1 } }],
];
// A big integer has no JSON text, and the blocks array takes one only inside a list.
const oddJson = odd.filter(([, v]) => typeof v !== "bigint");
const each = (values: [string, unknown][], where: string, put: (doc: Y.Doc, value: unknown) => void): Case[] =>
  values.map(([name, value]) => [`${name} as ${where}`, (doc) => put(doc, value), "same"]);
const note = (fields: Record<string, unknown>) => JSON.stringify({ ...script.comments![0], id: "evil", ...fields });

// Each case: what a hostile peer does, and whether the script as a whole is then refused.
const cases: Case[] = [
  ...each(odd, "a budget line", (d, v) => budgetListMaps(d, "lines").items.set("evil", v)),
  ...each(odd, "a budget line's field", (d, v) => record(budgetListMaps(d, "lines").items, "evil", { account: v, rate: v })),
  ...each(odd, "a paperwork item", (d, v) => budgetListMaps(d, "paperwork").items.set("evil", v)),
  ...each(
    odd.filter(([, v]) => typeof v !== "string"),
    "a budget header field",
    (d, v) => budgetHeaderMap(d).set("director", v),
  ),
  ...each(odd, "two storyboard frames", (d, v) => {
    recordMap(d, "frames").set("evil1", v);
    record(recordMap(d, "frames"), "evil2", { order: v });
  }),
  ...each(odd, "a shot's position", (d, v) => {
    orderKeyMap(d, "shots").set("s1", v);
    record(recordMap(d, "shots"), "s0", { sceneId: "b1", number: 5n });
  }),
  ...each(odd, "a schedule's days", (d, v) => record(recordMap(d, "schedules"), "evil", { name: "Board", strips: [], days: v })),
  ["a big integer inside a frame", (d) => record(recordMap(d, "frames"), "evil", { order: 5n }), "same"],
  ["a shared text as a budget line's field", (d) => record(budgetListMaps(d, "lines").items, "evil", { account: new Y.Text("1100") }), "same"],
  ["a shot written in the earlier form", (d) => collectionMap(d, "shots").set("s9", { id: "s9", sceneId: "b1", number: "9" }), "same"],
  ...each([...odd, ["a list holding a big integer", [5n]], ["a shared text", new Y.Text("x")]], "a block", (d, v) => {
    blockMaps(d).set("evil", v);
    blockOrderMap(d).set("evil", "0V");
  }),
  // Both blocks without a usable key read by id, which is their order here.
  ...each([...odd, ["a key no device makes", "a0"]], "both blocks' order keys", (d, v) => {
    blockOrderMap(d).set("b1", v);
    blockOrderMap(d).set("b2", v);
  }),
  [
    "a shared map as both blocks' order keys",
    (d) => {
      blockOrderMap(d).set("b1", new Y.Map());
      blockOrderMap(d).set("b2", new Y.Map());
    },
    "same",
  ],
  ["an order key for no block", (d) => blockOrderMap(d).set("ghost", "0V"), "same"],
  ["a block of the earlier form beside the blocks", (d) => blocksArray(d).push([new Y.Map<unknown>([["id", "b9"], ["type", "action"]])]), "same"],
  ["a block field of the wrong type", (d) => (blockMaps(d).get("b2") as Y.Map<unknown>).set("dual", 5n), "same"],
  ["a block type that is not text", (d) => (blockMaps(d).get("b2") as Y.Map<unknown>).set("type", { toString: 1 }), "refused"],
  ...each(
    oddJson.filter(([, v]) => typeof v !== "string"),
    "a note's anchor",
    (d, v) => d.getMap("comments").set("evil", note({ blockId: v, at: v })),
  ),
  ...each(odd, "a note", (d, v) => d.getMap("comments").set("evil", v as string)),
  ["a note without an id", (d) => d.getMap("comments").set("evil", note({ id: 7 })), "same"],
  ["a beat whose place is not a number", (d) => d.getMap("beats").set("evil", JSON.stringify({ id: "evil", text: "x", x: "1", y: null })), "same"],
  ["a shared map as the title page", (d) => d.getMap("meta").set("titlePage", new Y.Map()), "refused"],
  ["a big integer in the revision list", (d) => d.getMap("meta").set("revisions", [5n]), "refused"],
];

describe("hostile shared-document states", () => {
  it.each(cases)("%s: read without a throw, and nothing changes", (_name, attack, outcome) => {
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
    expect(after).toEqual({ ...before, script: outcome === "same" ? before.script : "refused" });
    writeScriptDoc(ours, script, "me");
    writeProductionDoc(ours, production, "me");
    writeBudgetDoc(ours, budget, "me");
    expect(seen(ours)).toEqual({ ...before, script: validateDocument(script) });
  });
});

describe("field names a peer picks to reach a prototype", () => {
  // Own keys named like an object's hidden links, as JSON text makes them.
  const hostile = (): Record<string, unknown> => JSON.parse('{"__proto__": {"polluted": "yes", "rate": 999}, "constructor": "x", "prototype": "y"}');
  const plainAllTheWay = (value: unknown): void => {
    if (typeof value !== "object" || value === null) return;
    expect(Object.getPrototypeOf(value)).toBe(Array.isArray(value) ? Array.prototype : Object.prototype);
    for (const key of Object.keys(value)) plainAllTheWay((value as Record<string, unknown>)[key]);
  };
  const attacks: [string, (doc: Y.Doc) => void, (doc: Y.Doc) => unknown][] = [
    [
      "a shot's fields",
      (d) => {
        const shot = recordMap(d, "shots").get("s1") as Y.Map<unknown>;
        for (const [field, value] of Object.entries(hostile())) shot.set(field, value);
      },
      (d) => readProductionDoc(d).shots[0],
    ],
    [
      "a budget line's fields",
      (d) => {
        const line = budgetListMaps(d, "lines").items.get("l1") as Y.Map<unknown>;
        for (const [field, value] of Object.entries(hostile())) line.set(field, value);
      },
      (d) => readBudgetDoc(d).lines[0],
    ],
    ["the budget header's fields", (d) => Object.entries(hostile()).forEach(([field, value]) => budgetHeaderMap(d).set(field, value)), (d) => readBudgetDoc(d).header],
    [
      "a value inside a shot's field",
      (d) => (recordMap(d, "shots").get("s1") as Y.Map<unknown>).set("lens", JSON.parse('{"mm": 35, "__proto__": null}')),
      (d) => readProductionDoc(d).shots[0],
    ],
  ];

  it.each(attacks)("%s: every record read keeps the plain prototype, and nothing else changes", (_name, attack, read) => {
    const ours = new Y.Doc();
    writeProductionDoc(ours, production, "me");
    writeBudgetDoc(ours, { ...budget, header: { director: "Ann" } }, "me");
    const before = seen(ours);
    const peer = new Y.Doc();
    Y.applyUpdate(peer, Y.encodeStateAsUpdate(ours));
    const vector = Y.encodeStateVector(peer);
    attack(peer);
    Y.applyUpdate(ours, Y.encodeStateAsUpdate(peer, vector), "peer");

    const record = read(ours) as Record<string, unknown>;
    plainAllTheWay(record);
    expect(record).not.toHaveProperty("polluted");
    expect(Object.keys(record)).not.toContain("__proto__");
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    const after = seen(ours);
    plainAllTheWay(after.production);
    plainAllTheWay(after.budget);
    expect(after.production.shots).toEqual(before.production.shots);
    expect(after.budget.lines).toEqual(before.budget.lines);
  });
});
