import { describe, expect, it } from "vitest";
import type { Shot } from "./production";
import { nextShotNumber, sceneShots, shotLetter } from "./shots";
import { scene } from "./testFixtures";

const shot = (sceneId: string, number: string): Shot => ({ id: `${sceneId}-${number}`, sceneId, number, size: "WS", description: "" });
const scenes = [scene("h1", { number: "12" }), scene("h2")];

describe("shot numbers", () => {
  it.each<[number, string]>([[0, "A"], [7, "H"], [8, "J"], [12, "N"], [13, "P"], [23, "Z"], [24, "AA"], [47, "AZ"], [48, "BA"], [599, "ZZ"]])(
    "letter %d is %s",
    (n, letters) => expect(shotLetter(n)).toBe(letters),
  );

  it("never uses I or O", () => {
    const all = Array.from({ length: 600 }, (_, n) => shotLetter(n)).join("");
    expect(all).not.toMatch(/[IO]/);
  });

  it.each<[string, string, Shot[], string]>([
    ["scene 12 with 12A and 12B taken", "h1", [shot("h1", "12A"), shot("h1", "12B")], "12C"],
    ["a gap is filled first", "h1", [shot("h1", "12B")], "12A"],
    ["after 12Z comes 12AA", "h1", Array.from({ length: 24 }, (_, n) => shot("h1", `12${shotLetter(n)}`)), "12AA"],
    ["numbers of other scenes do not count", "h1", [shot("h2", "12A")], "12A"],
    ["a scene without a number uses its position", "h2", [shot("h2", "2A")], "2B"],
  ])("%s", (_name, sceneId, shots, expected) => {
    expect(nextShotNumber(shots, scenes, sceneId)).toBe(expected);
  });

  it("lists a scene's shots", () => {
    const shots = [shot("h1", "12A"), shot("h2", "2A"), shot("h1", "12B")];
    expect(sceneShots(shots, "h1").map((s) => s.number)).toEqual(["12A", "12B"]);
  });
});
