import { describe, expect, it } from "vitest";
import type { SceneBreakdown } from "../../production/production";
import { updateSceneBreakdown } from "../../production/breakdown";
import { emptyProduction } from "../../production/production";
import { sameItems } from "./steadyList";

const flags = ["stunts"] as SceneBreakdown["flags"];
const a: SceneBreakdown = { sceneId: "a", status: "done", flags };
const b: SceneBreakdown = { sceneId: "b", status: "doing" };
const c: SceneBreakdown = { sceneId: "c" };
const statusAndFlags = (x: SceneBreakdown) => [x.status, x.flags];

describe("a list of breakdowns held steady for a reader", () => {
  it.each<[string, SceneBreakdown[], boolean]>([
    ["the same records", [a, b, c], true],
    ["a record moved to the end with a part it does not read changed", [a, c, { ...b, synopsis: "She runs." }], true],
    ["a status changed", [a, { ...b, status: "done" }, c], false],
    ["the flags list replaced by an equal one", [{ ...a, flags: ["stunts"] }, b, c], false],
    ["a scene in place of another", [a, b, { sceneId: "d" }], false],
    ["one scene twice and another gone", [a, b, b], false],
  ])("%s: %s", (_, list, same) => {
    expect(sameItems([a, b, c], list, statusAndFlags)).toBe(same);
  });

  it("stays the same while a synopsis is typed through the production's own update", () => {
    let production = { ...emptyProduction(), sceneBreakdowns: [a, b, c] };
    for (const synopsis of ["S", "Sh", "She"]) {
      const next = updateSceneBreakdown(production, "a", { synopsis });
      expect(sameItems(production.sceneBreakdowns, next.sceneBreakdowns, statusAndFlags)).toBe(true);
      production = next;
    }
    const done = updateSceneBreakdown(production, "c", { status: "done" });
    expect(sameItems(production.sceneBreakdowns, done.sceneBreakdowns, statusAndFlags)).toBe(false);
  });
});
