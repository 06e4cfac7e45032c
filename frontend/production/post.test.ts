import { describe, expect, it } from "vitest";
import { scriptOf } from "../model/script-notation";
import { readCsv } from "./csv";
import { expectGolden, pythonCsv } from "./csvGolden";
import {
  addAdrCue,
  adrCsv,
  buildCaptions,
  creditsText,
  cueDuration,
  cueSheetCsv,
  draftCredits,
  locatorList,
  markersEdl,
  markerText,
  writeSrt,
} from "./post";
import { emptyProduction, type EditNote, type MusicCue, type Production } from "./production";
import { formatTimecode, parseTimecode } from "./timecode";

describe("timecode", () => {
  it.each<[string, number, number | null]>([
    ["01:00:00:24", 24, null],
    ["01:00:00:24", 25, 90_024],
    ["01:00:00;12", 24, 86_412],
    [" 00:00:10:00 ", 24, 240],
    ["1:00:00:00", 24, null],
  ])("parses %j at %i", (text, rate, frames) => expect(parseTimecode(text, rate)).toBe(frames));

  it.each<[number, string]>([
    [-5, "00:00:00:00"],
    [24 * 3600 * 100, "100:00:00:00"],
    [86_399.6, "01:00:00:00"],
  ])("formats %d", (frames, tc) => expect(formatTimecode(frames)).toBe(tc));

  it("writes cue lengths with minutes", () => {
    expect(cueDuration({ timeIn: "00:01:00:00", timeOut: "00:01:45:12" })).toBe("0:46");
    expect(cueDuration({ timeIn: "00:02:00:00", timeOut: "00:01:00:00" })).toBe("");
  });
});

const notes: EditNote[] = [
  { id: "n2", timecode: "00:59:59:23", text: "Fix | the\nsound", by: "Ana\tB.\nC" },
  { id: "n1", timecode: "00:10:00;05", text: "Trim", done: true },
  { id: "n3", timecode: "bad", text: "Never" },
];

describe("editorial markers", () => {
  it("writes the EDL byte for byte", () => {
    const edl = markersEdl(notes, "Night\r\nShift");
    expectGolden("markers.edl", edl);
    expect(edl).toBe(
      [
        "TITLE: Night Shift",
        "FCM: NON-DROP FRAME",
        "",
        "001  001      V     C        00:10:00:05 00:10:00:06 00:10:00:05 00:10:00:06  ",
        " |C:ResolveColorGreen |M:Trim |D:1",
        "",
        "002  001      V     C        00:59:59:23 01:00:00:00 00:59:59:23 01:00:00:00  ",
        " |C:ResolveColorYellow |M:Ana B. C: Fix the sound |D:1",
        "",
      ].join("\r\n"),
    );
    expect(markersEdl([], " ").startsWith("TITLE: Framewick Studio notes\r\n")).toBe(true);
  });

  it("writes the locator list with one line per note", () => {
    const text = locatorList(notes);
    expectGolden("locators.txt", text);
    expect(text.split("\r\n")).toEqual([
      "Framewick Studio\t00:10:00:05\tV1\tgreen\tTrim\t1",
      "Ana B. C\t00:59:59:23\tV1\tyellow\tAna B. C: Fix the sound\t1",
      "",
    ]);
    expect(markerText({ id: "x", timecode: "", text: "y".repeat(300) })).toHaveLength(240);
  });
});

describe("captions", () => {
  const words = Array.from({ length: 100 }, (_, i) => (i % 7 === 0 ? "extraordinarily" : "word")).join(" ");
  const doc = scriptOf(
    "feature",
    "H:INT. ROOM - DAY",
    "C:ANNA (V.O.)",
    `D:${words}`,
    "C:ANNA",
    "P:(softly)",
    "D:Two words",
    "C:BOB",
    "D:Hi there.",
    "A:He leaves.",
    "L:La la",
  );

  it("wraps, times and names the speaker on a change only", () => {
    const caps = buildCaptions(doc);
    expect(caps[0].lines[0].startsWith("ANNA: ")).toBe(true);
    for (const c of caps) for (const l of c.lines) expect(l.length).toBeLessThanOrEqual(42);
    expect(caps.every((c) => c.lines.length <= 2)).toBe(true);
    const two = caps.find((c) => c.lines[0] === "Two words")!;
    expect(two.end - two.start).toBeCloseTo(0.95);
    expect(caps.find((c) => c.lines[0] === "BOB: Hi there.")).toBeDefined();
    expect(caps.some((c) => c.lines[0].includes("La la"))).toBe(false);
    expect(caps.map((c) => c.index)).toEqual(caps.map((_, i) => i + 1));
  });

  it("shares an AV row's seconds among its speakers", () => {
    const av = scriptOf("commercial", "AV:Open|ANNA: One.\nSFX: Whoosh\nBO (V.O.): Two.", "AV:Card|MARK: Three.");
    av.blocks[0].seconds = 6;
    const caps = buildCaptions(av);
    expect(caps.map((c) => [c.lines[0], c.start, c.end])).toEqual([
      ["ANNA: One.", 0, 2.75],
      ["BO: Two.", 3, 5.75],
      // The next row starts 6 seconds on; alone, a short line lasts 1.2 seconds, shown for 0.95.
      ["MARK: Three.", 6, 6.95],
    ]);
  });

  it("writes SubRip times to the millisecond", () => {
    const caps = buildCaptions(doc);
    caps.push({ index: caps.length + 1, start: 3661.5, end: 3662, lines: ["Last"] });
    const srt = writeSrt(caps);
    expect(srt).toContain("01:01:01,500 --> 01:01:02,000");
    expectGolden("captions.srt", srt);
  });
});

describe("ADR and music", () => {
  it("numbers cues by the character's letters", async () => {
    const base = { line: "Hello", reason: "noise" as const };
    let p: Production = emptyProduction();
    p = addAdrCue(p, { ...base, character: " maria " });
    p = addAdrCue(p, { ...base, character: "MARIA" });
    p = addAdrCue(p, { ...base, character: "42" });
    p = addAdrCue(p, { ...base, character: "Al" });
    p = addAdrCue(p, { ...base, character: "MARCO", number: "MAR 9" });
    expect(p.adr!.map((c) => [c.number, c.character, c.status])).toEqual([
      ["MAR 101", "MARIA", "to_record"],
      ["MAR 102", "MARIA", "to_record"],
      ["ADR 101", "42", "to_record"],
      ["AL 101", "AL", "to_record"],
      ["MAR 9", "MARCO", "to_record"],
    ]);
    const text = adrCsv([...p.adr!, { ...p.adr![0], id: "z", number: "MAR 1000", line: "=cmd" }]);
    expectGolden("adr.csv", text);
    expect(readCsv(text).map((r) => r[0])).toEqual(["Cue", "ADR 101", "AL 101", "MAR 9", "MAR 101", "MAR 102", "MAR 1000"]);
    expect(await pythonCsv(text)).toEqual(readCsv(text));
  });

  it("writes the cue sheet by in time", () => {
    const cue = (id: string, timeIn: string, timeOut: string): MusicCue => ({ id, number: id, title: `Song, ${id}`, timeIn, timeOut, use: "BI" as MusicCue["use"] });
    const text = cueSheetCsv([cue("2", "00:05:00:00", "00:05:30:00"), cue("x", "soon", ""), cue("1", "00:01:00:00", "00:01:45:12")]);
    expectGolden("cue-sheet.csv", text);
    expect(readCsv(text).map((r) => [r[0], r[8]])).toEqual([["Cue", "Duration"], ["1", "0:46"], ["2", "0:30"], ["x", ""]]);
  });
});

describe("credits", () => {
  it("drafts cast in part order and crew by department", () => {
    const p: Production = {
      ...emptyProduction(),
      contacts: [
        { id: "a", name: "Zoë  Ray", role: "Cast", character: "MARIA'S MOTHER" },
        { id: "b", name: "Al", role: "Cast", character: "O'BRIEN" },
        { id: "c", name: "Cy", role: "Caterer", department: "Catering" },
        { id: "d", name: "Di", role: "Mixer", department: "Sound" },
        { id: "e", name: "Ed", role: "DP", department: "Camera Dept" },
        { id: "f", name: "Fi", role: "Lawyer", department: "Legal" },
        { id: "g", name: "Gu", role: "Mixer", department: "Sound" },
        { id: "h", name: "Ho", role: "Runner" },
      ],
    };
    const blocks = draftCredits(p, ["O'BRIEN", "ghost", "maria's mother", "GHOST", " "]);
    expect(blocks.map((b) => b.heading)).toEqual(["Cast", "Camera Dept", "Sound", "Catering", "Crew", "Legal"]);
    expect(blocks[0].entries).toEqual([
      { role: "O'Brien", names: ["Al"] },
      { role: "Ghost", names: [] },
      { role: "Maria's Mother", names: ["Zoë  Ray"] },
    ]);
    const text = creditsText(blocks);
    expectGolden("credits.txt", text);
    expect(text.startsWith("CAST\n\nO'Brien\tAl\nGhost\t\nMaria's Mother\tZoë Ray\n\n\nCAMERA DEPT\n\nDP\tEd")).toBe(true);
    expect(text).toContain("SOUND\n\nMixer\tDi, Gu");
  });
});
