import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { withProjectId } from "./projectId";

describe("withProjectId", () => {
  it.each([["doc.1"], [""], ["a".repeat(65)], ["doc 1"], ["é"]])("gives %j a fresh id", (id) => {
    const doc = { ...makeDocument("feature", [makeBlock("action", "x")]), id };
    const fixed = withProjectId(doc);
    expect(fixed.id).toMatch(/^doc_[a-z0-9]+$/);
    expect(fixed.id.length).toBeLessThanOrEqual(64);
    expect(fixed.blocks).toBe(doc.blocks);
  });

  it("keeps a conforming id and the very same document", () => {
    const doc = { ...makeDocument("feature"), id: "A-z_9".padEnd(64, "x") };
    expect(withProjectId(doc)).toBe(doc);
  });
});
