import { describe, expect, it } from "vitest";
import { emptyProduction, type Contact, type Paperwork, type Production, type Schedule } from "./production";
import {
  addCandidate,
  auditionsCsv,
  castCandidate,
  castingRoles,
  contentFingerprint,
  festivalsCsv,
  festivalSummary,
  findConflicts,
  gearCsv,
  hoursBetween,
  latestApproval,
  paperworkDue,
  suggestedGearCount,
  suggestedPaperworkCount,
  suggestGear,
  suggestPaperwork,
} from "./office";
import { expectGolden, pythonCsv } from "./csvGolden";
import { mergePaperwork, movePaperworkToBudget } from "./paperwork";
import { emptyBudget } from "./budget";
import { readCsv } from "./csv";
import { sanitizeProduction } from "./sanitizeProduction";
import { scene } from "./testFixtures";

const board = (id: string, days: { id: string; date?: string }[], perDay: string[][]): Schedule => ({
  id,
  name: `Board ${id}`,
  days: days.map((d, i) => ({ id: d.id, label: `Day ${i + 1}`, ...(d.date ? { date: d.date } : {}) })),
  strips: perDay.flatMap((ids, i) => [...ids.map((sceneId) => ({ kind: "scene" as const, sceneId })), { kind: "day_break" as const, dayId: days[i].id }]),
});

describe("paperwork", () => {
  const contacts: Contact[] = [
    { id: "c1", name: "Kid Star", role: "Cast", character: "TIM", minor: true },
    { id: "c2", name: "Crew", role: "Grip" },
  ];
  const production: Production = {
    ...emptyProduction(),
    contacts,
    locations: [
      { id: "l1", name: "Dock", scriptNames: ["DOCK"] },
      { id: "l2", name: "Barn", scriptNames: [], status: "passed" },
    ],
  };

  it("suggests releases and permits once", () => {
    const first = suggestPaperwork(production, []);
    expect(first.map((p) => [p.kind, p.title, p.contactId ?? p.locationId])).toEqual([
      ["talent_release", "Kid Star (TIM)", "c1"],
      ["minor_release", "Kid Star: parent or guardian", "c1"],
      ["location_release", "Dock", "l1"],
      ["permit", "Dock: filming permit (if the city or county requires one)", "l1"],
    ]);
    expect(suggestPaperwork(production, first)).toEqual([]);
    const long = { ...production, contacts: [{ ...contacts[0], name: "N".repeat(198) }] };
    expect(suggestPaperwork(long, [])[0].title).toHaveLength(200);
  });

  it("counts what it would suggest, also as a held item's title is typed", () => {
    const first = suggestPaperwork(production, []);
    const typed = (list: Paperwork[], i: number, title: string) => list.map((p, j) => (j === i ? { ...p, title } : p));
    const other: Paperwork = { id: "p9", kind: "location_release", title: "Do", status: "needed" };
    const lists: Paperwork[][] = [[], first, first.slice(1), [other], typed([other], 0, "l1"), typed(typed([other], 0, "l1"), 0, "l")];
    for (const list of lists) expect(suggestedPaperworkCount(production, list)).toBe(suggestPaperwork(production, list).length);
    expect(lists.map((l) => suggestedPaperworkCount(production, l))).toEqual([4, 0, 1, 4, 3, 4]);
  });

  it("merges by id, giving the same list when nothing is new", () => {
    const a: Paperwork = { id: "p1", kind: "permit", title: "A", status: "needed" };
    const b: Paperwork = { id: "p2", kind: "permit", title: "B", status: "signed" };
    const list = [a];
    expect(mergePaperwork(list, [{ ...a, title: "changed" }])).toBe(list);
    expect(mergePaperwork(list, [b, a, b])).toEqual([a, b]);
    const moved = movePaperworkToBudget({ ...emptyProduction(), paperwork: [b] }, { ...emptyBudget(), paperwork: list });
    expect(moved).toEqual({ production: emptyProduction(), budget: { ...emptyBudget(), paperwork: [a, b] } });
    const plain = emptyProduction();
    const budget = emptyBudget();
    expect(movePaperworkToBudget(plain, budget).budget).toBe(budget);
  });

  it.each<[Partial<Paperwork>, string | null]>([
    [{ due: "2025-03-04" }, "due today"],
    [{ due: "2025-03-03" }, "was due 2025-03-03"],
    [{ due: "2025-03-05" }, null],
    [{ status: "signed", expires: "2025-03-09" }, "expires 2025-03-09, before the last shoot day"],
    [{ status: "signed", expires: "2025-03-10" }, null],
    [{ status: "expired" }, "expired"],
  ])("due %j", (fields, why) => {
    const item: Paperwork = { id: "p", kind: "permit", title: "P", status: "needed", ...fields };
    expect(paperworkDue([item], "2025-03-04", "2025-03-10").map((d) => d.why)).toEqual(why === null ? [] : [why]);
  });
});

describe("gear", () => {
  it("suggests from shots, scenes and tags, merging repeats", () => {
    const scenes = [
      scene("s1", { number: "4", setting: "EXT", time: "NIGHT", speaking: ["A", "B", "C", "D", "E"] }),
      scene("s2", { setting: "EXT", time: "NIGHT", omitted: true }),
    ];
    const production: Production = {
      ...emptyProduction(),
      shots: [
        { id: "h1", sceneId: "s1", number: "4A", size: "WS", description: "", lens: "35", movement: "dolly" },
        { id: "h2", sceneId: "s1", number: "4B", size: "WS", description: "", lens: " 35MM ", movement: "dolly" },
      ],
      tags: [{ id: "t1", sceneId: "s1", category: "special_equipment", name: " Condor ", quantity: 99_999 }],
      gear: [{ id: "g0", department: "sound", name: "mixer/recorder, boom and pole", qty: 1, status: "booked" }],
    };
    const gear = suggestGear(production, scenes);
    expect(gear.map((g) => [g.department, g.name, g.qty, g.source])).toEqual([
      ["camera", "Camera body and media", 1, "Every shoot"],
      ["lenses", "35 lens", 1, "Shot 4A"],
      ["grip", "Dolly and track", 1, "Shot 4A, Shot 4B"],
      ["lenses", "35MM", 1, "Shot 4B"],
      ["electric", "Night exterior lighting package", 1, "Sc. 4"],
      ["sound", "Wireless lav kits", 5, "The scene with the most speaking parts"],
      ["grip", "Condor", 9999, "Sc. 4 (breakdown)"],
    ]);
    // The count follows the list's names as they are typed.
    const named = (name: string) => ({ ...production, gear: production.gear!.map((g) => ({ ...g, name })) });
    for (const p of [production, named("Camera body and media"), named("Camera body and medi"), { ...production, gear: [] }])
      expect(suggestedGearCount(p, scenes)).toBe(suggestGear(p, scenes).length);
    expect(suggestedGearCount(named("camera body AND media"), scenes)).toBe(8);
    const many = { ...production, shots: Array.from({ length: 80 }, (_, i) => ({ ...production.shots[0], id: `x${i}`, number: `${i}ABCDEF` })) };
    const dolly = suggestGear(many, scenes).find((g) => g.name === "Dolly and track")!;
    expect(dolly.source!.length).toBeLessThanOrEqual(200);
    const withGear = { ...production, gear: [...production.gear!, ...gear] };
    expect(sanitizeProduction(JSON.parse(JSON.stringify(withGear))).gear).toEqual(withGear.gear);
    expectGolden("gear.csv", gearCsv([{ ...gear[2], vendor: "=Rentals", dayRate: 12_345, days: 3, qty: 2, notes: "-tbc" }, ...gear]));
  });
});

describe("conflicts", () => {
  const scenes = [
    scene("s1", { speaking: ["TIM"], setting: "EXT", time: "NIGHT" }),
    scene("s2", { speaking: ["ANN"] }),
    scene("s3", { location: "DOCK" }),
  ];
  const contacts: Contact[] = [
    { id: "c1", name: "Tim Boy", role: "Cast", character: "TIM", minor: true, unavailable: ["2025-03-05"] },
    { id: "c2", name: "Ann", role: "Cast", character: "ANN" },
    { id: "c3", name: "Gus", role: "Gaffer", booking: "booked", unavailable: ["2025-03-04"] },
  ];

  it("finds them in table order, three days on one date giving two same-date conflicts", () => {
    const a = board("a", [{ id: "d1", date: "2025-03-04" }, { id: "d2", date: "2025-03-04" }, { id: "d3", date: "2025-03-04" }, { id: "d4", date: "2025-03-05" }], [["s1"], ["s2"], [], ["s1"]]);
    const b = board("b", [{ id: "e1", date: "2025-03-04" }], [["s2", "s3"]]);
    const production: Production = {
      ...emptyProduction(),
      contacts,
      locations: [{ id: "l1", name: "Dock", scriptNames: ["dock"] }],
      schedules: [a, b, a],
      reports: [{ id: "dr_d1", dayId: "d1", completed: [], partial: [], crewCall: "7:00", cameraWrap: "15:30" }],
    };
    const gus = (day: string) => `Gus (Gaffer) is booked but can't work ${day} (Tue, Mar 4).`;
    expect(findConflicts(production, scenes).slice(0, 11).map((c) => [c.kind, c.text, c.dayId, c.contactId])).toEqual([
      ["minor_hours", "Tim Boy is a minor and Day 1 (Tue, Mar 4) ran 8.5 hours. Check the limits for their age.", "d1", "c1"],
      ["minor_night", "Tim Boy is a minor with a night scene on Day 1 (Tue, Mar 4). Check the curfew rules for their age.", "d1", "c1"],
      ["unavailable", gus("Day 1"), "d1", "c3"],
      ["same_date", "Day 1 and Day 2 are both on Tue, Mar 4 in Board a.", "d2", undefined],
      ["unavailable", gus("Day 2"), "d2", "c3"],
      ["same_date", "Day 1 and Day 3 are both on Tue, Mar 4 in Board a.", "d3", undefined],
      ["unavailable", gus("Day 3"), "d3", "c3"],
      ["unavailable", "Tim Boy (TIM) can't work Day 4 (Wed, Mar 5).", "d4", "c1"],
      ["minor_night", "Tim Boy is a minor with a night scene on Day 4 (Wed, Mar 5). Check the curfew rules for their age.", "d4", "c1"],
      ["unavailable", gus("Day 1"), "e1", "c3"],
      ["double_booked", "Ann is in two places on Tue, Mar 4: Day 2 of one schedule and Day 1 of Board b.", undefined, undefined],
    ]);
    const kinds = findConflicts(production, scenes).map((c) => c.kind);
    expect(kinds.filter((k) => k === "double_booked")).toHaveLength(1);
    expect(kinds.filter((k) => k === "same_date")).toHaveLength(4);
    expect(findConflicts({ ...production, reports: [{ ...production.reports![0], cameraWrap: "15:00" }] }, scenes).some((c) => c.kind === "minor_hours")).toBe(false);
  });

  it("double-books a place named in a heading (the first place under that name) or chosen for a scene", () => {
    const locations = [
      { id: "l1", name: "Pier", scriptNames: ["pier"] },
      { id: "l2", name: "Harbour", scriptNames: ["quay", "Dock"] },
      { id: "l3", name: "Yard", scriptNames: ["dock"] },
    ];
    const a = board("a", [{ id: "d1", date: "2025-03-06" }], [["s3"]]);
    const b = board("b", [{ id: "e1", date: "2025-03-06" }], [["s2"]]);
    const production: Production = { ...emptyProduction(), locations, schedules: [a, b], sceneBreakdowns: [{ sceneId: "s2", locationId: "l2" }] };
    const booked = (p: Production) => findConflicts(p, scenes).filter((c) => c.kind === "double_booked").map((c) => c.text);
    expect(booked(production)).toEqual(["Harbour is in two places on Thu, Mar 6: Day 1 of one schedule and Day 1 of Board b."]);
    expect(booked({ ...production, sceneBreakdowns: [{ sceneId: "s2", locationId: "l3" }] })).toEqual([]);
  });

  it.each<[string, string, number | null]>([
    ["7:00", "15:30", 8.5],
    ["22:00", "06:00", 8],
    [" 7:00 ", "7:00", 0],
    ["7", "8:00", null],
  ])("hoursBetween %s and %s", (a, b, h) => expect(hoursBetween(a, b)).toBe(h));
});

describe("sign-offs", () => {
  it.each([
    ["", "cbf29ce484222325"],
    ["a", "af63dc4c8601ec8c"],
    ["foobar", "85944171f73967e8"],
  ])("fingerprints %j", (text, hex) => expect(contentFingerprint(text)).toBe(hex));

  it("agrees with 64-bit FNV-1a in big integers over long text beyond Latin", () => {
    const reference = (text: string) => {
      let h = 0xcbf29ce484222325n;
      for (let i = 0; i < text.length; i++) h = ((h ^ BigInt(text.charCodeAt(i))) * 0x100000001b3n) & 0xffffffffffffffffn;
      return h.toString(16).padStart(16, "0");
    };
    const text = Array.from({ length: 3000 }, (_, i) => String.fromCharCode((i * 7919) % 0xffff)).join("") + "é→🎬";
    for (const t of [text, text.slice(0, 17), "\uffff\u0000"]) expect(contentFingerprint(t)).toBe(reference(t));
  });

  it("takes the latest approval of the subject and reference", () => {
    const base = { label: "x", by: "me", decision: "approved" as const, subject: "schedule" as const };
    const approvals = [
      { ...base, id: "a1", at: "2025-03-01T10:00:00Z", fingerprint: "0000000000000001" },
      { ...base, id: "a2", at: "2025-03-02T10:00:00Z", fingerprint: "0000000000000002" },
      { ...base, id: "a3", at: "2025-03-09T10:00:00Z", fingerprint: "0000000000000003", refId: "other" },
    ];
    expect(latestApproval(approvals, "schedule", undefined, "0000000000000002")).toEqual({ approval: approvals[1], changed: false });
    expect(latestApproval(approvals, "schedule", "", "x")?.changed).toBe(true);
    expect(latestApproval(approvals, "budget", undefined, "x")).toBeNull();
  });
});

describe("festivals and casting", () => {
  it("sums fees and sorts what is coming", async () => {
    const f = (id: string, status: "planned" | "submitted" | "accepted" | "withdrawn" | "screened", fee?: number, deadline?: string) => ({
      id, festival: id, status, ...(fee ? { fee } : {}), ...(deadline ? { deadline } : {}),
    });
    const list = [f("a", "planned", 100, "2025-05-01"), f("b", "submitted", 2500), f("c", "withdrawn", 900), f("d", "planned", 0, "2025-04-01"), f("e", "planned", 0, "2025-01-01"), f("g", "screened", 1)];
    const s = festivalSummary(list, "2025-03-01");
    expect([s.fees, s.upcoming.map((x) => x.id), s.waiting.map((x) => x.id), s.accepted.map((x) => x.id)]).toEqual([2501, ["d", "a"], ["b"], ["g"]]);
    const text = festivalsCsv([{ ...list[1], url: "https://x.test/a,b", notes: "@team" }, ...list]);
    expectGolden("festivals.csv", text);
    expect(await pythonCsv(text)).toEqual(readCsv(text));
    expect(readCsv(text)[1]).toEqual(["b", "", "", "25.00", "", "Submitted", "", "", "https://x.test/a,b", "'@team"]);
  });

  it("counts roles by distinct scenes and casts one candidate at a time", () => {
    const scenes = [scene("s1", { speaking: ["ANNA", "ANNA (V.O.)", "BO"] }), scene("s2", { speaking: ["BO"] }), scene("s3", { speaking: ["CY"], omitted: true })];
    let p = addCandidate(emptyProduction(), " anna ", "Ada").production;
    const second = addCandidate(p, "ANNA", "Bea");
    p = addCandidate(second.production, "ghost", "Gil").production;
    expect(addCandidate(p, "  ").production).toBe(p);
    expect(addCandidate(p, "x".repeat(81)).production).toBe(p);
    expect(castingRoles(scenes, p).map((r) => [r.name, r.scenes, r.candidates.length])).toEqual([["BO", 2, 0], ["ANNA", 1, 2], ["GHOST", 0, 1]]);
    const first = p.candidates![0].id;
    p = castCandidate(p, first);
    expect(p.contacts).toEqual([{ id: p.contacts[0].id, name: "Ada", role: "Cast", department: "Cast", character: "ANNA" }]);
    p = castCandidate(p, second.id);
    expect(p.candidates!.map((c) => c.status)).toEqual(["offer", "cast", "considering"]);
    expect(p.contacts.map((c) => c.name)).toEqual(["Bea"]);
    expect(castCandidate(p, "nope")).toBe(p);
    const timed = p.candidates!.map((c, i) => ({ ...c, audition: `2025-03-0${3 - i}T1${i}:00` }));
    const auditions = auditionsCsv([...timed, { ...timed[0], id: "untimed", audition: undefined }]);
    expectGolden("auditions.csv", auditions);
    expect(readCsv(auditions).map((r) => r[0])).toEqual(["When", "2025-03-01 12:00", "2025-03-02 11:00", "2025-03-03 10:00"]);
  });
});
