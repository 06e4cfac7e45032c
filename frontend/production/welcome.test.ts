import { describe, expect, it } from "vitest";
import { sampleDocument } from "../app/sampleScript";
import { emptyBudget } from "./budget";
import { emptyProduction } from "./production";
import { sanitizeBudget } from "./sanitizeBudget";
import { sanitizeProduction } from "./sanitizeProduction";
import { isProductionEmpty, welcomeProduction, welcomeStartDate } from "./welcome";

describe("the welcome project", () => {
  const { production, budget } = welcomeProduction(sampleDocument(), "2025-03-30");

  it("plans the sample script's cast, places, dates and first call sheet", () => {
    expect(production.contacts.map((c) => [c.name, c.role, c.character ?? c.department])).toEqual([
      ["Actor 1", "Cast", "MARCUS"],
      ["Actor 2", "Cast", "LENA"],
      ["Actor 3", "Cast", "MARKUS"],
      ["Director", "Director", "Direction"],
      ["First AD", "1st Assistant Director", "Direction"],
    ]);
    expect(production.locations.map((l) => [l.name, l.scriptNames])).toEqual([
      ["Bayou Road", ["BAYOU ROAD"]],
      ["Pickup Truck", ["PICKUP TRUCK"]],
      ["Fishing Camp", ["FISHING CAMP"]],
    ]);
    expect(production.schedules).toHaveLength(1);
    const days = production.schedules[0].days;
    expect(days.map((d) => d.date)).toEqual(days.map((_, k) => ["2025-03-30", "2025-03-31", "2025-04-01"][k]));
    expect(production.callSheets).toHaveLength(1);
    expect(production.callSheets[0].dayId).toBe(days[0].id);
    expect(production.tags.map((t) => t.name)).toEqual(["MARCUS", "LENA", "MARKUS"]);
    expect(budget.lines.length).toBeGreaterThan(6);
  });

  it("survives the sanitisers unchanged", () => {
    expect(sanitizeProduction(JSON.parse(JSON.stringify(production)))).toEqual(production);
    expect(sanitizeBudget(JSON.parse(JSON.stringify(budget)))).toEqual(budget);
  });

  it("is offered only while there is no production work", () => {
    expect(isProductionEmpty(emptyProduction(), emptyBudget())).toBe(true);
    expect(isProductionEmpty(production, emptyBudget())).toBe(false);
    expect(isProductionEmpty(emptyProduction(), budget)).toBe(false);
    const notes = { ...emptyProduction(), editNotes: [{ id: "n", timecode: "01:00:00:00", text: "x" }] };
    expect(isProductionEmpty(notes, emptyBudget())).toBe(true);
  });

  it.each([
    ["2025-03-09T10:00", "2025-03-10"],
    ["2025-03-10T10:00", "2025-03-17"],
    ["2025-03-15T23:30", "2025-03-17"],
    ["2025-12-29T08:00", "2026-01-05"],
  ])("starts after %s on %s", (now, monday) => {
    expect(welcomeStartDate(new Date(now))).toBe(monday);
  });
});
