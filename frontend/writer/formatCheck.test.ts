import { describe, expect, it } from "vitest";
import { issuesShown, type CheckIssue } from "./FormatCheckPanel";

describe("the format checker's filters", () => {
  const issues: CheckIssue[] = [
    { severity: "error", message: "a" },
    { severity: "warning", message: "b", blockId: "x" },
    { severity: "error", message: "c" },
  ];
  it.each([
    ["all", ["a", "b", "c"]],
    ["error", ["a", "c"]],
    ["warning", ["b"]],
    ["suggestion", []],
  ] as const)("%s shows %j in the given order", (filter, want) => {
    expect(issuesShown(issues, filter).map((i) => i.message)).toEqual(want);
  });
});
