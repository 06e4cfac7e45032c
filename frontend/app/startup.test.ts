import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import { sanitizeProduction } from "../production/sanitizeProduction";
import type { PartStatus } from "./persistence";
import { emptyPrevis, projectFileText, validatePrevis, type ProjectParts } from "./projectFile";
import { loadStartingProject, recoverFromProjectFile, type PartName, type StartingProject } from "./startup";

const mine = makeDocument("feature", [makeBlock("action", "Mine.")], { title: "Mine" });
const fileParts: ProjectParts = {
  document: { ...mine, blocks: [makeBlock("action", "Mine, newer.")] },
  previs: validatePrevis({ media: [{ id: "m" }], frames: [] }),
  production: sanitizeProduction({ ...emptyProduction(), contacts: [{ id: "c", name: "Ada" }] }),
  budget: emptyBudget(),
  later: [{ id: "l", text: "from the file", done: false, at: 0 }],
};
const fileText = projectFileText(fileParts);

function starting(
  statuses: Partial<Record<PartName, PartStatus>>,
  stale: string[] = [],
  production: unknown = emptyProduction(),
): StartingProject {
  const stored: Record<string, unknown> = {
    "quillary.draft": mine,
    "quillary.previs": emptyPrevis(),
    "quillary.production": production,
    "quillary.budget": emptyBudget(),
    "quillary.later": [],
  };
  const keyOf: Record<string, PartName> = {
    "quillary.draft": "document",
    "quillary.previs": "previs",
    "quillary.production": "production",
    "quillary.budget": "budget",
    "quillary.later": "later",
  };
  return loadStartingProject({
    loadStoredPart: <T,>(key: string, validator: (v: unknown) => T, fallback: () => T) => {
      const status = statuses[keyOf[key]] ?? "loaded";
      return status === "loaded" ? { value: validator(stored[key]), status, text: JSON.stringify(stored[key]) } : { value: fallback(), status };
    },
    isStale: (key) => stale.includes(key),
  });
}

const load = async (name: string) => {
  if (name !== "Mine") throw "Project not found";
  return fileText;
};

describe("the starting project", () => {
  // [case, statuses, stale keys, untrusted parts, parts written back at start]
  it.each([
    ["everything loaded", {}, [], [], []],
    ["a first start: nothing stored", { document: "missing", previs: "missing", production: "missing", budget: "missing", later: "missing" }, [], [], ["document", "previs", "production", "budget", "later"]],
    ["a lost production", { production: "missing" }, [], ["production"], ["production"]],
    ["a stale script", {}, ["quillary.draft"], ["document"], []],
    ["an unreadable budget", { budget: "unreadable" }, [], ["budget"], ["budget"]],
  ] as const)("%s", (_name, statuses, stale, untrusted, unwritten) => {
    const start = starting(statuses, [...stale]);
    expect(start.untrusted).toEqual(untrusted);
    expect(start.unwritten).toEqual(unwritten);
    // The rest were read back as they are, and are checked against the text they came from.
    const all = ["document", "previs", "production", "budget", "later"] as const;
    expect(Object.keys(start.readBack)).toEqual(all.filter((n) => !(unwritten as readonly string[]).includes(n)));
  });

  it("moves releases and permits that an older production kept into the budget, and writes both back", () => {
    const release = { id: "pw_1", kind: "talent_release", title: "Ann (ANN)", status: "signed" };
    const { parts, unwritten } = starting({}, [], { ...emptyProduction(), paperwork: [release] });
    expect("paperwork" in parts.production).toBe(false);
    expect(parts.budget.paperwork).toEqual([release]);
    expect(unwritten).toEqual(["production", "budget"]);
  });

  it("writes back a script read with an id it could not keep, under its new id", () => {
    const start = loadStartingProject({
      loadStoredPart: <T,>(key: string, validator: (v: unknown) => T, fallback: () => T) =>
        key === "quillary.draft" ? { value: validator({ ...mine, id: "not an id!" }), status: "loaded" } : { value: fallback(), status: "loaded" },
      isStale: () => false,
    });
    expect(start.parts.document.id).not.toBe("not an id!");
    expect(start.unwritten).toEqual(["document"]);
  });

  it("takes only the untrusted parts from this document's project file", async () => {
    const start = starting({ production: "missing" });
    const out = await recoverFromProjectFile(start, { id: mine.id, name: "Mine" }, load);
    expect(out?.production).toEqual(fileParts.production);
    expect(out?.document).toBe(start.parts.document);
    expect(out?.previs).toBe(start.parts.previs);
  });

  it("takes the whole project from the file when the script itself is stale", async () => {
    const out = await recoverFromProjectFile(starting({}, ["quillary.draft"]), { id: mine.id, name: "Mine" }, load);
    expect(out).toEqual(fileParts);
  });

  it.each([
    ["no pointer", null],
    ["another document's file", { id: "doc_else", name: "Mine" }],
    ["a file that cannot be read", { id: mine.id, name: "Gone" }],
  ])("gives nothing back for %s", async (_name, pointer) => {
    expect(await recoverFromProjectFile(starting({ production: "missing" }), pointer, load)).toBeNull();
  });
});

describe("the project's id", () => {
  it("gives a stored script whose id cannot name keychain entries a fresh one", async () => {
    const { withProjectId } = await import("../sync/projectId");
    const start = loadStartingProject({
      loadStoredPart: <T,>(key: string, validator: (v: unknown) => T, fallback: () => T) =>
        key === "quillary.draft" ? { value: validator({ ...mine, id: "doc.1" }), status: "loaded" as const } : { value: fallback(), status: "missing" as const },
      isStale: () => false,
    });
    expect(start.parts.document.id).not.toBe("doc.1");
    expect(withProjectId(start.parts.document)).toBe(start.parts.document);
  });
});
