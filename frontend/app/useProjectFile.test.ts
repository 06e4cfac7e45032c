import { describe, expect, it } from "vitest";
import { saveFailedNotice, saveNotices } from "./useProjectFile";

describe("a save to the project file that failed", () => {
  it.each([
    ["Project is too large to save", "autosave", saveNotices.tooLarge],
    ["Project is too large to save", "save", saveNotices.tooLarge],
    [new Error("Project is too large to save"), "save", saveNotices.tooLarge],
    ["Could not write the project", "autosave", saveNotices.autosaveFailed],
    ["Could not write the project", "save", saveNotices.saveFailed],
    [new Error("Not running inside the app"), "save", saveNotices.saveFailed],
  ] as const)("%j on %s says %j", (error, kind, notice) => {
    expect(saveFailedNotice(error, kind)).toBe(notice);
  });
});
