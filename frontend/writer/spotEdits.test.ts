import { describe, expect, it } from "vitest";
import type { ScriptDocument } from "../model";
import { makeAvRow, makeSpotDocument, spotTimeline } from "../script-logic/spotTiming";
import { insertRow, lengthChoices, removeEmptyRow, runtimeStatus, setRowSeconds, setSpotField } from "./spotEdits";

const spot = (...seconds: (number | undefined)[]): ScriptDocument =>
  makeSpotDocument({ length: 30, client: "Acme" }, seconds.map((s, i) => makeAvRow(`shot ${i}`, "", s)));

describe("spot edits", () => {
  it.each([
    [26, "on time"],
    [24, ":06 to spare"],
    [25, "on time"],
    [33, ":03 over"],
    [95, "1:05 over"],
  ])("a 30-second spot running %i s is %s", (total, want) => expect(runtimeStatus(total, 30)).toBe(want));

  it("offers the standard lengths, with the document's own among them", () => {
    expect(lengthChoices(30)).toEqual([6, 10, 15, 30, 60, 90, 120]);
    expect(lengthChoices(45)).toEqual([6, 10, 15, 30, 45, 60, 90, 120]);
  });

  it("keeps 0 seconds, drops them when cleared, and ignores what is no number", () => {
    const doc = spot(undefined);
    const id = doc.blocks[0].id;
    const zero = setRowSeconds(doc, id, "0");
    expect(zero.blocks[0].seconds).toBe(0);
    expect(spotTimeline(zero).total).toBe(0);
    const cleared = setRowSeconds(zero, id, "");
    expect("seconds" in cleared.blocks[0]).toBe(false);
    expect(spotTimeline(cleared).total).toBe(2);
    expect(setRowSeconds(zero, id, "abc")).toBe(zero);
    expect(setRowSeconds(zero, id, "-3").blocks[0].seconds).toBe(0);
  });

  it("writes one spot field and keeps the others; an unchanged field is the same document", () => {
    const doc = spot(3);
    const next = setSpotField(doc, "product", "Tea");
    expect(next.spot).toEqual({ length: 30, client: "Acme", product: "Tea" });
    expect(setSpotField(next, "product", "Tea")).toBe(next);
    expect(setSpotField(next, "client", "").spot).toEqual({ length: 30, product: "Tea" });
  });

  it("adds rows after a row or at the end, and removes an empty row but never the only one", () => {
    const doc = spot(1, 2);
    const [a, b] = doc.blocks;
    const after = insertRow(doc, a.id);
    expect(after.doc.blocks.map((x) => x.id)).toEqual([a.id, after.id, b.id]);
    const atEnd = insertRow(doc, null);
    expect(atEnd.doc.blocks.at(-1)!.id).toBe(atEnd.id);
    const removed = removeEmptyRow(after.doc, after.id)!;
    expect(removed.doc.blocks.map((x) => x.id)).toEqual([a.id, b.id]);
    expect(removed.focus).toBe(a.id);
    expect(removeEmptyRow(after.doc, a.id)).toBeNull();
    const only = makeSpotDocument({ length: 30 }, [makeAvRow("")]);
    expect(removeEmptyRow(only, only.blocks[0].id)).toBeNull();
    const first = insertRow(only, null);
    const firstGone = removeEmptyRow({ ...first.doc, blocks: [first.doc.blocks[1], first.doc.blocks[0]] }, first.id)!;
    expect(firstGone.focus).toBe(only.blocks[0].id);
  });
});
