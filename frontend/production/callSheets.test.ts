import { describe, expect, it } from "vitest";
import { callCast, callLinkedCast, draftCallSheet, snapshotCallSheetScenes } from "./callSheets";
import { addMinutesToClock } from "./clock";
import { contactDisplayName, locationDisplayName } from "./displayNames";
import { emptyProduction, type Contact, type Location, type Production, type Schedule } from "./production";
import { sanitizeProduction } from "./sanitizeProduction";
import { scene } from "./testFixtures";

describe("addMinutesToClock", () => {
  it.each<[string, number, string]>([
    ["7:00 AM", 60, "8:00 AM"],
    ["11:30 PM", 60, "12:30 AM"],
    ["23:30", 60, "0:30"],
    ["11:30 am", 30, "12:00 PM"],
    ["12:15 AM", 0, "12:15 AM"],
    [" 6:45pm ", 30, "7:15 PM"],
    ["0:10", -20, "23:50"],
    ["07:05", 1440, "7:05"],
    ["soon", 60, "soon"],
    ["7:00 XM", 60, "7:00 XM"],
    ["7.00", 60, "7.00"],
  ])("%j plus %d is %j", (clock, minutes, expected) => {
    expect(addMinutesToClock(clock, minutes)).toBe(expected);
  });
});

describe("display names", () => {
  const place = (fields: Partial<Location>): Location => ({ id: "l", name: "", scriptNames: [], ...fields });
  const person = (fields: Partial<Contact>): Contact => ({ id: "c", name: "", role: "", ...fields });
  it.each<[Location, string]>([
    [place({ name: "  Farm " }), "Farm"],
    [place({ scriptNames: ["BARN", "FIELD"] }), "BARN, FIELD"],
    [place({ name: " " }), "Unnamed place"],
  ])("place %j", (l, name) => expect(locationDisplayName(l)).toBe(name));
  it.each<[Contact, string]>([
    [person({ name: " Ann ", character: "ANNA" }), "Ann"],
    [person({ character: "ANNA", role: "Lead" }), "ANNA (cast)"],
    [person({ role: "Gaffer" }), "Gaffer"],
    [person({}), "Unnamed"],
  ])("person %j", (c, name) => expect(contactDisplayName(c)).toBe(name));
});

const board: Schedule = {
  id: "b",
  name: "B",
  days: [{ id: "d1", label: "Day 1" }, { id: "d2", label: "Day 2" }],
  strips: [
    { kind: "scene", sceneId: "h1" },
    { kind: "scene", sceneId: "h2" },
    { kind: "day_break", dayId: "d1" },
    { kind: "scene", sceneId: "h3" },
    { kind: "day_break", dayId: "d2" },
  ],
};
const scenes = [
  scene("h1", { number: "1", location: "FARM", speaking: ["ANNA"] }),
  scene("h2", { location: "BARN", speaking: ["BO", "ANNA"], eighths: 11 }),
  scene("h3", { location: "CITY", speaking: ["CY"] }),
];
const production: Production = {
  ...emptyProduction(),
  contacts: [
    { id: "c1", name: "Bo", role: "Actor", character: " bo " },
    { id: "c2", name: "Cy", role: "Actor", character: "CY" },
    { id: "c3", name: "Ann", role: "Actor", character: "Anna" },
    { id: "c4", name: "Pat", role: "Gaffer" },
  ],
  locations: [
    { id: "l1", name: "Hill farm", scriptNames: ["barn"] },
    { id: "l2", name: "Studio", scriptNames: ["CITY"], nearestHospital: "General" },
    { id: "l3", name: "Farmhouse", scriptNames: ["FARM", "HOUSE"], nearestHospital: "St Mary's" },
  ],
};

describe("draftCallSheet", () => {
  it("calls the day's speaking cast an hour after the general call, at the places that play its scenes", () => {
    const sheet = draftCallSheet(production, board, "d1", scenes);
    expect(JSON.stringify(sheet)).toBe(
      JSON.stringify({
        id: "cs_d1",
        dayId: "d1",
        generalCall: "7:00 AM",
        locationIds: ["l1", "l3"],
        sceneIds: ["h1", "h2"],
        people: [
          { contactId: "c1", callTime: "8:00 AM", status: "pending" },
          { contactId: "c3", callTime: "8:00 AM", status: "pending" },
        ],
        nearestHospital: "St Mary's",
      }),
    );
    expect(draftCallSheet(production, board, "d2", scenes, "6:30").people).toEqual([{ contactId: "c2", callTime: "7:30", status: "pending" }]);
  });

  it("drafts an empty sheet for a day not on the board, with no hospital", () => {
    const sheet = draftCallSheet(production, board, "gone", scenes);
    expect(sheet).toEqual({ id: "cs_gone", dayId: "gone", generalCall: "7:00 AM", locationIds: [], sceneIds: [], people: [] });
  });

  it("makes sheets that survive a reload, however long the day id", () => {
    const longDay = "d".repeat(128);
    const longBoard: Schedule = { ...board, days: [{ id: longDay, label: "Day 1" }], strips: [board.strips[0], { kind: "day_break", dayId: longDay }] };
    const sheet = draftCallSheet(production, longBoard, longDay, scenes, "x".repeat(40));
    expect(sanitizeProduction({ callSheets: [sheet] }).callSheets).toEqual([sheet]);
  });
});

describe("snapshotCallSheetScenes", () => {
  const sheet = { ...draftCallSheet(production, board, "d1", scenes), weather: "Sun" };
  const withGone = { ...sheet, sceneIds: ["h2", "gone", "h1"] };

  it("copies number, heading, eighths and speaking cast of known scenes, in the sheet's order", () => {
    const out = snapshotCallSheetScenes(withGone, scenes);
    expect(out.scenes).toEqual([
      { id: "h2", number: "2", heading: "INT. BARN - DAY", eighths: 11, cast: ["BO", "ANNA"] },
      { id: "h1", number: "1", heading: "INT. FARM - DAY", eighths: 8, cast: ["ANNA"] },
    ]);
    expect(Object.keys(out)).toEqual(["id", "dayId", "generalCall", "locationIds", "sceneIds", "people", "scenes", "nearestHospital", "weather"]);
  });

  it("returns the same sheet when its snapshot is current, and keeps unchanged scene records", () => {
    const once = snapshotCallSheetScenes(withGone, scenes);
    expect(snapshotCallSheetScenes(once, scenes)).toBe(once);
    const changed = snapshotCallSheetScenes(once, [scenes[0], { ...scenes[1], eighths: 12 }]);
    expect(changed).not.toBe(once);
    expect(changed.scenes?.[1]).toBe(once.scenes?.[1]);
  });

  it("cuts what it copies to what a call sheet may hold", () => {
    const long = [scene("h1", { heading: "INT. " + "X".repeat(3000), speaking: ["A".repeat(300)] })];
    const out = snapshotCallSheetScenes({ ...sheet, sceneIds: ["h1"] }, long);
    expect(sanitizeProduction({ callSheets: [out] }).callSheets).toEqual([out]);
    expect(out.scenes?.[0].heading).toHaveLength(2000);
  });
});

describe("callLinkedCast", () => {
  // Day 1 drafted with Bo and Ann called; Day 2 (where CY speaks) drafted at 6:30 with nobody of its cast yet.
  const drafted: Production = {
    ...production,
    contacts: production.contacts.filter((c) => c.id !== "c2"),
    callSheets: [draftCallSheet(production, board, "d1", scenes), { ...draftCallSheet(production, board, "d2", scenes, "6:30"), people: [] }],
  };
  const people = (p: Production) => p.callSheets.map((s) => s.people.map((x) => `${x.contactId} ${x.callTime}`));
  const withContacts = (change: (contacts: Contact[]) => Contact[]): Production => ({ ...drafted, contacts: change(drafted.contacts) });

  it.each<[string, Production, string[][]]>([
    ["a new cast member whose part speaks that day", withContacts((l) => [...l, { id: "c9", name: "Cyd", role: "Actor", character: "cy" }]), [["c1 8:00 AM", "c3 8:00 AM"], ["c9 7:30"]]],
    ["a crew member given a part", withContacts((l) => l.map((c) => (c.id === "c4" ? { ...c, character: "ANNA" } : c))), [["c1 8:00 AM", "c3 8:00 AM", "c4 8:00 AM"], []]],
    ["a part changed to one of another day", withContacts((l) => l.map((c) => (c.id === "c1" ? { ...c, character: "CY" } : c))), [["c1 8:00 AM", "c3 8:00 AM"], ["c1 7:30"]]],
    [
      "a crew member given a part, moved up by someone before them leaving",
      withContacts((l) => l.filter((c) => c.id !== "c1").map((c) => (c.id === "c4" ? { ...c, character: "ANNA" } : c))),
      [["c1 8:00 AM", "c3 8:00 AM", "c4 8:00 AM"], []],
    ],
  ])("calls %s on the sheets already drafted", (_case, after, expected) => {
    expect(people(callLinkedCast(drafted, after, scenes))).toEqual(expected);
  });

  it.each<[string, Production]>([
    ["contacts that did not change", { ...drafted, shots: [] }],
    ["a part that speaks on no sheet", withContacts((l) => [...l, { id: "c9", name: "Dee", role: "Actor", character: "DEE" }])],
    ["a person without a part", withContacts((l) => [...l, { id: "c9", name: "Gus", role: "Grip" }])],
    ["the same people in another order", withContacts((l) => [...l].reverse())],
  ])("leaves the sheets as they are for %s", (_case, after) => {
    expect(callLinkedCast(drafted, after, scenes)).toBe(after);
  });

  it("calls the people named by the part they play now, once", () => {
    const cy = withContacts((l) => [...l, { id: "c9", name: "Cyd", role: "Actor", character: "CY" }]);
    expect(people(callCast(cy, ["c9", "c4"], scenes))).toEqual([["c1 8:00 AM", "c3 8:00 AM"], ["c9 7:30"]]);
    const called = callCast(cy, ["c9"], scenes);
    expect(callCast(called, ["c9", "c1"], scenes)).toBe(called);
    expect(callCast(drafted, [], scenes)).toBe(drafted);
  });

  it("does not call again someone taken off a sheet when other details of theirs change", () => {
    const removed: Production = { ...drafted, callSheets: [{ ...drafted.callSheets[0], people: [drafted.callSheets[0].people[0]] }, drafted.callSheets[1]] };
    const after = { ...removed, contacts: removed.contacts.map((c) => (c.id === "c3" ? { ...c, name: "Annie" } : c)) };
    expect(callLinkedCast(removed, after, scenes)).toBe(after);
  });
});
