import { describe, expect, it } from "vitest";
import { addCandidate, castCandidate, undoCast, updateCandidate } from "./office";
import { festivalsByDeadline, gearDays, gearQty, withoutSignedPhoto, withSignedPhoto } from "./officeEdits";
import { placeSceneCount, placeWithCoordinates, readCoordinates, roundDegrees, scriptLocations, unlinkedLocations } from "./locations";
import { emptyProduction, type Festival, type Location, type Production } from "./production";
import { scene } from "./testFixtures";

describe("gear typing", () => {
  it.each([
    ["2.6", 3, 3],
    ["abc", 1, undefined],
    ["0", 1, undefined],
    ["", 1, undefined],
    ["-4", 1, undefined],
    ["12000", 9999, 999],
    ["1e9", 9999, 999],
    ["0.4", 1, undefined],
  ])("%s gives quantity %s and days %s", (text, qty, days) => {
    expect(gearQty(text)).toBe(qty);
    expect(gearDays(text)).toBe(days);
  });
});

describe("signed-copy photos", () => {
  const pic = (n: number) => ({ id: `img_${n}`, src: `data:image/jpeg;base64,${n}` });
  it("keeps the last six, names the one pushed out, and undo puts it back in place of the new one", () => {
    let photos = [1, 2, 3, 4, 5].map(pic);
    const sixth = withSignedPhoto(photos, pic(6));
    expect(sixth.pushed).toEqual([]);
    photos = sixth.photos;
    const seventh = withSignedPhoto(photos, pic(7));
    expect(seventh.photos.map((p) => p.id)).toEqual(["img_2", "img_3", "img_4", "img_5", "img_6", "img_7"]);
    expect(seventh.pushed.map((p) => p.id)).toEqual(["img_1"]);
    // Undo on the list as it is later, with a photo removed meanwhile.
    const later = seventh.photos.filter((p) => p.id !== "img_4");
    expect(withoutSignedPhoto(later, pic(7), seventh.pushed).map((p) => p.id)).toEqual(["img_1", "img_2", "img_3", "img_5", "img_6"]);
  });
});

describe("festival order", () => {
  it("sorts by deadline, undated last, keeping the list's order among equals", () => {
    const f = (id: string, deadline?: string): Festival => ({ id, festival: id, status: "planned", ...(deadline ? { deadline } : {}) });
    const list = [f("a", "2025-02-01"), f("b"), f("c", "2025-01-15"), f("d"), f("e", "2025-01-15")];
    expect(festivalsByDeadline(list).map((x) => x.id)).toEqual(["c", "e", "a", "b", "d"]);
  });
});

describe("places and the script", () => {
  const scenes = [
    scene("s1", { location: "DINER" }),
    scene("s2", { location: "ROAD", omitted: true }),
    scene("s3", { location: "DINER" }),
    scene("s4", { location: "MOTEL" }),
  ];
  it("lists script locations without omitted scenes, counts a place's scenes with them", () => {
    expect(scriptLocations(scenes)).toEqual(["DINER", "MOTEL"]);
    expect(placeSceneCount({ scriptNames: ["DINER", "ROAD"] }, scenes)).toBe(3);
    const places: Location[] = [{ id: "p1", name: "", scriptNames: ["MOTEL"] }];
    expect(unlinkedLocations(scenes, places)).toEqual(["DINER"]);
  });

  it.each([
    ["48.8566, 2.3522", { lat: 48.8566, lon: 2.3522 }],
    ["  -33.9,151.2 ", { lat: -33.9, lon: 151.2 }],
    ["90, -180", { lat: 90, lon: -180 }],
    ["91, 10", null],
    ["10, 180.5", null],
    ["48.8566 2.3522", null],
    ["abc", null],
    ["1., 2", null],
  ])("reads %j as %j", (text, spot) => {
    expect(readCoordinates(text)).toEqual(spot);
  });

  it("stores valid text, removes on empty, leaves the spot for other text", () => {
    const place: Location = { id: "p", name: "Diner", scriptNames: [], lat: 1, lon: 2 };
    expect(placeWithCoordinates(place, "48.8566, 2.3522")).toMatchObject({ lat: 48.8566, lon: 2.3522 });
    expect(placeWithCoordinates(place, "91, 10")).toBe(place);
    const cleared = placeWithCoordinates(place, "  ");
    expect("lat" in cleared || "lon" in cleared).toBe(false);
    expect(placeWithCoordinates(cleared, "")).toBe(cleared);
    expect([roundDegrees(29.760427), roundDegrees(-95.369803)]).toEqual([29.7604, -95.3698]);
  });
});

describe("undoing a cast", () => {
  it("removes the contact it added and restores the part's candidates, keeping later edits", () => {
    let p: Production = { ...emptyProduction(), contacts: [{ id: "person_1", name: "Gaffer", role: "Gaffer" }] };
    const a = addCandidate(p, "maya", "Ana");
    p = a.production;
    const b = addCandidate(p, "JO", "Bo");
    p = b.production;
    const before = p;
    const after = castCandidate(p, a.id);
    expect(after.contacts).toHaveLength(2);
    // Edits after the cast: a new contact, a note on another part's candidate.
    const later = updateCandidate({ ...after, contacts: [...after.contacts, { id: "person_9", name: "Dee", role: "Grip" }] }, b.id, { notes: "Strong" });
    const undone = undoCast(later, before, after, a.id);
    expect(undone.contacts.map((c) => c.id)).toEqual(["person_1", "person_9"]);
    expect(undone.candidates?.find((c) => c.id === a.id)?.status).toBe("considering");
    expect(undone.candidates?.find((c) => c.id === b.id)?.notes).toBe("Strong");
  });

  it("gives a linked contact its old name back", () => {
    let p: Production = { ...emptyProduction(), contacts: [{ id: "person_1", name: "", role: "Cast", character: "MAYA" }] };
    const a = addCandidate(p, "MAYA", "Ana");
    p = a.production;
    const after = castCandidate(p, a.id);
    expect(after.contacts[0].name).toBe("Ana");
    const undone = undoCast(after, p, after, a.id);
    expect(undone.contacts).toEqual(p.contacts);
    expect(undoCast(undone, p, after, a.id)).toBe(undone);
  });
});
