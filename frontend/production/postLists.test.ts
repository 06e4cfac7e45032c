// New post items and their numbers, frames as typed, the caption start, credit names, the usual deliverables.
import { describe, expect, it } from "vitest";
import { emptyProduction, type CreditBlock, type EditNote, type MusicCue, type VfxShot } from "./production";
import { sortAdrCues, standardDeliverables } from "./post";
import { sanitizeProduction } from "./sanitizeProduction";
import {
  addUsualDeliverables,
  editAdrCue,
  captionStart,
  dropPostItem,
  editPostItem,
  framesFromText,
  moveSection,
  newEditNote,
  newMusicCue,
  newVfxShot,
  putPostItem,
  settledCreditNames,
  typedCreditNames,
} from "./postLists";

const vfx = (n: number): VfxShot[] =>
  Array.from({ length: n }, (_, i) => ({ id: `v${i}`, code: `VFX_${String(i + 1).padStart(3, "0")}`, description: "", status: "not_started" }));
const cue = (id: string, number: string): MusicCue => ({ id, number, title: "", timeIn: "", timeOut: "", use: "BI" });
const note = (id: string, timecode: string): EditNote => ({ id, timecode, text: "" });

describe("new post items", () => {
  it.each<[string, VfxShot[], string]>([
    ["none", [], "VFX_001"],
    ["three", vfx(3), "VFX_004"],
    ["1,200", vfx(1200), "VFX_1201"],
    ["three after the second is removed", vfx(3).filter((v) => v.id !== "v1"), "VFX_004"],
    ["codes typed by hand", [{ ...vfx(1)[0], code: "VFX_040" }, { ...vfx(1)[0], code: "sky" }], "VFX_041"],
  ])("VFX codes with %s", (_, shots, code) => expect(newVfxShot(shots, "vfx_1").code).toBe(code));

  it("numbers music cues one above the highest used", () => {
    expect(newMusicCue([], "mc").number).toBe("1M1");
    expect(newMusicCue([cue("a", "1M1"), cue("c", "1M3")], "mc")).toEqual({ id: "mc", number: "1M4", title: "", timeIn: "", timeOut: "", use: "BI" });
    expect(newMusicCue([cue("a", "Opening"), cue("b", "x")], "mc").number).toBe("1M3");
  });

  it("starts a note at the latest readable timecode", () => {
    expect(newEditNote([], "en").timecode).toBe("01:00:00:00");
    expect(newEditNote([note("a", "01:02:00:00"), note("b", "01:00:30:00"), note("c", "later")], "en").timecode).toBe("01:02:00:00");
  });

  it("puts and drops items, returning the same production when nothing changes", () => {
    const p = emptyProduction();
    const shot = newVfxShot([], "v1");
    const one = putPostItem(p, "vfxShots", shot);
    expect(one.vfxShots).toEqual([shot]);
    expect(putPostItem(one, "vfxShots", shot)).toBe(one);
    const edited = putPostItem(one, "vfxShots", { ...shot, description: "" , vendor: "Mill" });
    expect(edited.vfxShots).toEqual([{ ...shot, vendor: "Mill" }]);
    expect(dropPostItem(edited, "vfxShots", "nope")).toBe(edited);
    expect(dropPostItem(edited, "vfxShots", "v1").vfxShots).toEqual([]);
  });

  it("edits the fields of the stored item and keeps the others as stored", () => {
    const shot = { ...newVfxShot([], "v1"), vendor: "Mill", frames: 90 };
    const p = { ...emptyProduction(), vfxShots: [shot, newVfxShot([shot], "v2")] };
    // A vendor changed elsewhere after the row was drawn stays when the row's description is typed.
    const elsewhere = editPostItem(p, "vfxShots", "v1", { vendor: "Framestore" });
    const typed = editPostItem(elsewhere, "vfxShots", "v1", { description: "Sky" });
    expect(typed.vfxShots[0]).toEqual({ ...shot, vendor: "Framestore", description: "Sky" });
    expect(typed.vfxShots[1]).toBe(p.vfxShots[1]);
    expect(editPostItem(typed, "vfxShots", "v1", { frames: undefined }).vfxShots[0]).not.toHaveProperty("frames");
    expect(editPostItem(typed, "vfxShots", "v1", { description: "Sky", sceneId: undefined })).toBe(typed);
    expect(editPostItem(typed, "vfxShots", "gone", { description: "x" })).toBe(typed);
  });
});

describe("typed values", () => {
  it.each<[string, number | undefined]>([
    ["12a34", 1234],
    ["", undefined],
    ["abc", undefined],
    ["99999999", 9_999_999],
    ["0", 0],
  ])("frames %j", (text, frames) => expect(framesFromText(text)).toBe(frames));

  it.each<[string, number, boolean]>([
    ["00:00:00", 0, true],
    ["1:00:00", 3600, true],
    [" 10:01:02 ", 36062, true],
    ["1:60:00", 0, false],
    ["100:00:00", 0, false],
    ["1:0:00", 0, false],
    ["", 0, false],
  ])("caption start %j", (text, seconds, valid) => expect(captionStart(text)).toEqual({ seconds, valid }));

  it("splits credit names while typing and settles them on leaving", () => {
    expect(typedCreditNames("Ann,  Bo, ")).toEqual(["Ann", "Bo", ""]);
    expect(typedCreditNames("Ann, , Bo ")).toEqual(["Ann", "", "Bo "]);
    expect(typedCreditNames(Array.from({ length: 60 }, (_, i) => `N${i}`).join(","))).toHaveLength(50);
    expect(settledCreditNames(["Ann", "", "Bo "])).toEqual(["Ann", "Bo"]);
    const settled = ["Ann", "Bo"];
    expect(settledCreditNames(settled)).toBe(settled);
  });

  it("swaps sections with their neighbours and keeps the ends", () => {
    const s = ["a", "b", "c"].map((id): CreditBlock => ({ id, heading: id, entries: [] }));
    expect(moveSection(s, 1, -1).map((b) => b.id)).toEqual(["b", "a", "c"]);
    expect(moveSection(s, 1, 1).map((b) => b.id)).toEqual(["a", "c", "b"]);
    expect(moveSection(s, 0, -1)).toBe(s);
    expect(moveSection(s, 2, 1)).toBe(s);
  });

  it("adds the usual deliverables once", () => {
    let n = 0;
    const id = () => `dl_${n++}`;
    const p = { ...emptyProduction(), deliverables: [{ id: "mine", name: "dcp ", status: "delivered" as const }] };
    const once = addUsualDeliverables(p, id);
    expect(once.deliverables).toHaveLength(standardDeliverables.length);
    expect(once.deliverables.filter((d) => d.name.trim().toLowerCase() === "dcp")).toHaveLength(1);
    expect(addUsualDeliverables(once, id)).toBe(once);
  });

  it("sorts ADR cues by character, then by cue number", () => {
    const adr = (id: string, character: string, number: string) => ({ id, character, number, line: "", reason: "noise" as const, status: "to_record" as const });
    expect(sortAdrCues([adr("a", "MAYA", "MAY 10"), adr("b", "MAYA", "MAY 2"), adr("c", "BO", "BO 101")]).map((c) => c.id)).toEqual(["c", "b", "a"]);
  });
});

describe("ADR edits", () => {
  it("drop emptied optional fields but keep what the cue is read back by", () => {
    const cue = { id: "adr_1", number: "MAY 101", character: "MAYA", line: "Hm.", reason: "noise" as const, status: "to_record" as const, timeIn: "01:00:00:00", newLine: "Yes." };
    const p = { ...emptyProduction(), adr: [cue] };
    const edited = editAdrCue(p, "adr_1", { line: "", timeIn: "", newLine: "", character: "" });
    expect(edited.adr).toEqual([{ id: "adr_1", number: "MAY 101", character: "", line: "", reason: "noise", status: "to_record" }]);
    expect(editAdrCue(p, "nope", { line: "" })).toBe(p);
    // What was kept survives a reload.
    expect(sanitizeProduction(JSON.parse(JSON.stringify(editAdrCue(p, "adr_1", { line: "", newLine: "" })))).adr).toEqual([
      { id: "adr_1", number: "MAY 101", character: "MAYA", line: "", reason: "noise", status: "to_record", timeIn: "01:00:00:00" },
    ]);
  });
});
