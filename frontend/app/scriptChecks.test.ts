import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { scriptChecks } from "./scriptChecks";

describe("scriptChecks", () => {
  it("groups findings by block and gives the label of every block that starts a page", () => {
    const blocks = [
      makeBlock("scene_heading", "int barn - day", { id: "constructor" }),
      makeBlock("action", "Hay.", { id: "a" }),
      makeBlock("page_break", "", { id: "p" }),
      makeBlock("action", "More hay.", { id: "b" }),
    ];
    const checks = scriptChecks(makeDocument("feature", blocks));
    expect(Object.keys(checks.issuesByBlock)).toEqual(["constructor"]);
    const id: string = "constructor";
    expect(checks.issuesByBlock[id].map((i) => i.ruleId)).toEqual(["screen/scene-heading-prefix"]);
    expect(checks.fixable).toBe(1);
    // the first page carries no label; the editor draws no start before the first block anyway
    expect({ ...checks.pageStarts }).toEqual({ constructor: "", b: "2." });
    expect("toString" in checks.pageStarts).toBe(false);
  });
});
