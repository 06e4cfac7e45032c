import { describe, expect, it } from "vitest";
import { makeDocument } from "../model";
import { emptyProduction } from "../production/production";
import { displayName, hasPlanning } from "./writerTools";

describe("writer tools in the application", () => {
  it("names the writer by the co-writer name, else the first author, else Co-writer", () => {
    const doc = { ...makeDocument("feature"), titlePage: { authors: [" Ada Lee ", "Bo"] } };
    expect(displayName(doc, "  Kim ")).toBe("Kim");
    expect(displayName(doc, "  ")).toBe("Ada Lee");
    expect(displayName(makeDocument("feature"), "")).toBe("Co-writer");
  });

  it("counts tags, breakdowns, shots and schedules as planning, not contacts", () => {
    const p = emptyProduction();
    expect(hasPlanning(p)).toBe(false);
    expect(hasPlanning({ ...p, contacts: [{ id: "c", name: "A", role: "B" }] })).toBe(false);
    expect(hasPlanning({ ...p, tags: [{ id: "t", sceneId: "s", category: "props", name: "x" }] })).toBe(true);
    expect(hasPlanning({ ...p, sceneBreakdowns: [{ sceneId: "s" }] })).toBe(true);
  });
});
