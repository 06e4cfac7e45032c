import { describe, expect, it } from "vitest";
import { emptyProduction } from "./production";
import { sanitizeProduction } from "./sanitizeProduction";

const png = "data:image/png;base64,iVBORw0KGgo=";
const empty = JSON.stringify(emptyProduction());

/** The JSON text of one list after sanitising a production that holds only it. */
function clean(key: string, list: unknown): string | undefined {
  const out = sanitizeProduction({ [key]: list }) as unknown as Record<string, unknown>;
  return out[key] === undefined ? undefined : JSON.stringify(out[key]);
}

const j = (v: unknown) => JSON.stringify(v);

describe("sanitizeProduction", () => {
  it.each([null, "text", 42, [1, 2], true, undefined, {}])("turns %j into the twelve empty lists", (value) => {
    expect(JSON.stringify(sanitizeProduction(value))).toBe(empty);
  });

  it("lists keys in table order, optional lists only when something survives", () => {
    const day = { id: "d1", label: "Day 1" };
    const schedule = { id: "s1", name: "Board", days: [day], strips: [] };
    const input = {
      notified: schedule,
      festivals: [{ id: "f", festival: "Fest", status: "planned" }],
      deliverables: [],
      takes: [{ id: "t", sceneId: "s", slate: "1A", take: 1 }],
      categories: [{ id: "cast", color: "#112233" }],
      tags: [{ id: "x", sceneId: "s", category: "cast", name: "ANNA" }],
      reports: [{ id: "bad" }],
      unknown: [1],
    };
    expect(Object.keys(sanitizeProduction(input))).toEqual([
      "tags",
      "elements",
      "sceneBreakdowns",
      "contacts",
      "locations",
      "schedules",
      "callSheets",
      "shots",
      "editNotes",
      "vfxShots",
      "musicCues",
      "deliverables",
      "categories",
      "takes",
      "festivals",
      "notified",
    ]);
  });

  it.each<[string, unknown[], unknown[]]>([
    [
      "fields in table order, unknown fields dropped",
      [{ range: { end: 4, start: 0, x: 1 }, quantity: 2, name: "GUN", category: "props", sceneId: "s1", id: "t1", x: 1 }],
      [{ id: "t1", sceneId: "s1", category: "props", name: "GUN", quantity: 2, range: { start: 0, end: 4 } }],
    ],
    [
      "the first valid duplicate wins",
      [
        { id: "a", sceneId: "s1", category: "props", name: "ONE" },
        { id: "a", sceneId: "s2", category: "props", name: "TWO" },
      ],
      [{ id: "a", sceneId: "s1", category: "props", name: "ONE" }],
    ],
    [
      "an invalid entry does not reserve its id",
      [
        { id: "a", category: "props", name: "NO SCENE" },
        { id: "a", sceneId: "s2", category: "props", name: "TWO" },
      ],
      [{ id: "a", sceneId: "s2", category: "props", name: "TWO" }],
    ],
    [
      "bad optional fields are left out, the item kept",
      [{ id: "a", sceneId: "s", category: "cast", name: "N", quantity: 0, note: "x".repeat(201), range: { start: -1, end: 2 } }],
      [{ id: "a", sceneId: "s", category: "cast", name: "N" }],
    ],
    [
      "unknown categories, ids and non-objects are dropped",
      [
        { id: "a", sceneId: "s", category: "custom:props2", name: "N" },
        { id: "x".repeat(129), sceneId: "s", category: "cast", name: "N" },
        { id: "", sceneId: "s", category: "cast", name: "N" },
        ["id", "a"],
        "tag",
        null,
        { id: "__proto__", sceneId: "constructor", category: "cast", name: "N" },
      ],
      [{ id: "__proto__", sceneId: "constructor", category: "cast", name: "N" }],
    ],
  ])("tags: %s", (_name, input, expected) => {
    expect(clean("tags", input)).toBe(j(expected));
  });

  it("looks at the first 5,000 entries of a list only", () => {
    const tags = Array.from({ length: 6000 }, (_, i) => ({ id: `t${i}`, sceneId: "s", category: "cast", name: "N" }));
    const out = sanitizeProduction({ tags }).tags;
    expect(out).toHaveLength(5000);
    expect(out[4999].id).toBe("t4999");
    const padded = [...Array(5000).fill(null), { id: "late", sceneId: "s", category: "cast", name: "N" }];
    expect(sanitizeProduction({ tags: padded }).tags).toEqual([]);
  });

  it.each<[string, unknown, boolean]>([
    ["custom:props2", { id: "custom:props2" }, true],
    ["a custom id in another script", { id: "custom:Żółw_1" }, true],
    ["custom: alone", { id: "custom:" }, false],
    ["a hyphen", { id: "custom:night-gear" }, false],
    ["61 characters", { id: "custom:" + "a".repeat(61) }, false],
    ["60 characters", { id: "custom:" + "a".repeat(60) }, true],
  ])("a custom category %s keeps its tags: %s", (_name, cat, kept) => {
    const cid = (cat as { id: string }).id;
    const out = sanitizeProduction({ categories: [cat], tags: [{ id: "t", sceneId: "s", category: cid, name: "N" }] });
    expect(out.tags.length === 1).toBe(kept);
    expect(out.categories !== undefined).toBe(kept);
  });

  it.each<[unknown[], unknown[]]>([
    [[{ id: "custom:night_gear" }], [{ id: "custom:night_gear", label: "night_gear" }]],
    [
      [{ hidden: true, color: "#aabbcc", label: "  Night gear ", id: "custom:ng" }],
      [{ id: "custom:ng", label: "Night gear", color: "#aabbcc", hidden: true }],
    ],
    [[{ id: "props", label: "   ", color: "red", hidden: 1 }], [{ id: "props" }]],
    [[{ id: "props", label: "x".repeat(41) }, { id: "props", label: "Second" }], [{ id: "props" }]],
    [[{ id: "unknown" }], []],
  ])("categories %j", (input, expected) => {
    expect(clean("categories", input) ?? "[]").toBe(j(expected));
  });

  it("looks at 200 categories only", () => {
    const categories = Array.from({ length: 201 }, (_, i) => ({ id: `custom:c${i}` }));
    const out = sanitizeProduction({ categories, tags: [{ id: "t", sceneId: "s", category: "custom:c200", name: "N" }] });
    expect(out.categories).toHaveLength(200);
    expect(out.tags).toEqual([]);
  });

  it("elements keep their rules: cost as a plain amount, links of known categories, flags in order", () => {
    const out = clean("elements", [
      {
        id: "e1",
        category: "props",
        name: "Gun",
        cost: 12.5,
        aliases: ["pistol", " ", 3, ...Array.from({ length: 30 }, (_, i) => `a${i}`)],
        links: [{ category: "weapons", name: "Holster" }, { category: "nope", name: "X" }, { category: "props", name: " " }],
        flags: ["weapons", "stunts", "bogus", "weapons"],
        dropAfter: 1000,
        status: "ready",
      },
      { id: "e2", category: "props", name: "Bag", cost: -1, links: [{ category: "nope", name: "X" }], flags: ["bogus"] },
    ]);
    const aliases = ["pistol", ...Array.from({ length: 19 }, (_, i) => `a${i}`)];
    expect(out).toBe(
      j([
        {
          id: "e1",
          category: "props",
          name: "Gun",
          aliases,
          status: "ready",
          cost: 12.5,
          links: [{ category: "weapons", name: "Holster" }],
          flags: ["stunts", "weapons"],
        },
        { id: "e2", category: "props", name: "Bag" },
      ]),
    );
  });

  it("pictures: PNG, JPEG and WebP data URLs up to the size limit, the first 12", () => {
    const pic = (n: number, src = png) => ({ id: `p${n}`, src, caption: n === 0 ? "Front" : 7 });
    const images = [
      { id: "gif", src: "data:image/gif;base64,R0lGOD==" },
      { id: "big", src: "data:image/png;base64," + "A".repeat(1_500_000) },
      { id: "js", src: "javascript:alert(1)" },
      { src: png },
      ...Array.from({ length: 15 }, (_, i) => pic(i)),
    ];
    const out = sanitizeProduction({ locations: [{ id: "l", name: "Farm", images }] }).locations[0];
    expect(out.images?.map((p) => p.id)).toEqual(Array.from({ length: 12 }, (_, i) => `p${i}`));
    expect(j(out.images?.[0])).toBe(j({ id: "p0", src: png, caption: "Front" }));
    const none = sanitizeProduction({ locations: [{ id: "l", name: "Farm", images: [images[0]] }] }).locations[0];
    expect("images" in none).toBe(false);
  });

  it.each<[string, unknown[], unknown[]]>([
    [
      "unavailable dates deduplicated and sorted",
      [{ id: "c", name: "Ann", role: "Lead", unavailable: ["2025-03-02", "2025-03-01", "2025-03-01", "March 3"], minor: "yes" }],
      [{ id: "c", name: "Ann", role: "Lead", unavailable: ["2025-03-01", "2025-03-02"] }],
    ],
    [
      "booking, minor and required role",
      [{ id: "c", name: "Ann", role: "Lead", booking: "booked", minor: true }, { id: "d", name: "Bo" }],
      [{ id: "c", name: "Ann", role: "Lead", booking: "booked", minor: true }],
    ],
  ])("contacts: %s", (_name, input, expected) => {
    expect(clean("contacts", input)).toBe(j(expected));
  });

  it("keeps at most 400 unavailable dates, the earliest", () => {
    const unavailable = Array.from({ length: 500 }, (_, i) => `2${String(999 - i).padStart(3, "0")}-01-01`);
    const c = sanitizeProduction({ contacts: [{ id: "c", name: "A", role: "B", unavailable }] }).contacts[0];
    expect(c.unavailable?.length).toBe(400);
    expect(c.unavailable?.[0]).toBe("2500-01-01");
  });

  it.each<[string, unknown, unknown]>([
    ["latitude 95 keeps neither", { id: "l", name: "A", lat: 95, lon: 10 }, { id: "l", name: "A", scriptNames: [] }],
    ["lon alone is dropped", { id: "l", name: "A", lon: 10 }, { id: "l", name: "A", scriptNames: [] }],
    [
      "a valid pair and script names",
      { lon: -180, lat: 90, scriptNames: ["FARM", 5, "x".repeat(201)], id: "l", name: "A", status: "locked" },
      { id: "l", name: "A", scriptNames: ["FARM"], status: "locked", lat: 90, lon: -180 },
    ],
  ])("locations: %s", (_name, input, expected) => {
    expect(clean("locations", [input])).toBe(j([expected]));
  });

  it("schedules: day breaks need a kept day, scene strips stay, bad schedules go", () => {
    const out = clean("schedules", [
      {
        id: "s1",
        name: "Board",
        days: [{ id: "d1", label: "Day 1", date: "2025-03-04" }, { id: "d1", label: "again" }, { id: "d2", label: 5 }],
        strips: [
          { kind: "scene", sceneId: "a" },
          { kind: "day_break", dayId: "d2" },
          { kind: "scene", sceneId: "b" },
          { kind: "day_break", dayId: "d1" },
          { kind: "banner", text: "Move to farm" },
          { kind: "scene" },
          { kind: "other" },
        ],
      },
      { id: "s2", name: "No strips", days: [] },
      { id: "s3", strips: [], days: [] },
    ]);
    expect(out).toBe(
      j([
        {
          id: "s1",
          name: "Board",
          days: [{ id: "d1", label: "Day 1", date: "2025-03-04" }],
          strips: [
            { kind: "scene", sceneId: "a" },
            { kind: "scene", sceneId: "b" },
            { kind: "day_break", dayId: "d1" },
            { kind: "banner", text: "Move to farm" },
          ],
        },
      ]),
    );
  });

  it("call sheets keep an empty scenes list when given one, and clean their people and snapshot", () => {
    const base = { id: "cs", dayId: "d1", generalCall: "7:00 AM", locationIds: ["l1", 3], sceneIds: [], people: [] };
    expect(clean("callSheets", [{ ...base, scenes: [] }])).toBe(
      j([{ ...base, locationIds: ["l1"], scenes: [] }]),
    );
    expect(clean("callSheets", [base])).toBe(j([{ ...base, locationIds: ["l1"] }]));
    const full = {
      ...base,
      people: [
        { contactId: "c1", callTime: "8:00 AM", status: "sent", note: "Bring ID" },
        { contactId: "c2", callTime: "8:00 AM", status: "maybe" },
      ],
      scenes: [
        { id: "h1", number: "1", heading: "INT. A - DAY", eighths: 3.6, cast: ["ANNA", 1] },
        { id: "h2", number: "2", heading: "x".repeat(2001), eighths: 1, cast: [] },
        { id: "h3", number: "3", heading: "EXT", eighths: 99_999.7, cast: [] },
      ],
    };
    expect(clean("callSheets", [full])).toBe(
      j([
        {
          ...base,
          locationIds: ["l1"],
          people: [{ contactId: "c1", callTime: "8:00 AM", status: "sent", note: "Bring ID" }],
          scenes: [{ id: "h1", number: "1", heading: "INT. A - DAY", eighths: 4, cast: ["ANNA"] }],
        },
      ]),
    );
    expect(clean("callSheets", [{ ...base, people: undefined }])).toBe("[]");
  });

  it.each<[string, string, unknown[], unknown[]]>([
    [
      "shots keep done false",
      "shots",
      [{ id: "s", sceneId: "h", number: "1A", size: "CU", description: "Hands", done: false, setup: 10_000, movement: "pan" }],
      [{ id: "s", sceneId: "h", number: "1A", size: "CU", description: "Hands", movement: "pan", done: false }],
    ],
    [
      "shots need a known size",
      "shots",
      [{ id: "s", sceneId: "h", number: "1A", size: "cu", description: "" }],
      [],
    ],
    [
      "edit notes",
      "editNotes",
      [{ id: "n", timecode: "01:00:00:00", text: "Trim", by: "Ed", done: true, sceneId: "" }],
      [{ id: "n", timecode: "01:00:00:00", text: "Trim", by: "Ed", done: true }],
    ],
    [
      "VFX shots",
      "vfxShots",
      [{ id: "v", code: "VFX-1", description: "Sky", status: "final", frames: 10_000_000 }],
      [{ id: "v", code: "VFX-1", description: "Sky", status: "final" }],
    ],
    [
      "music cues",
      "musicCues",
      [{ id: "m", number: "1M1", title: "Theme", timeIn: "a", timeOut: "b", use: "BI", licensed: "maybe", pro: "ASCAP" }],
      [{ id: "m", number: "1M1", title: "Theme", timeIn: "a", timeOut: "b", use: "BI", pro: "ASCAP" }],
    ],
    [
      "deliverables",
      "deliverables",
      [{ id: "d", name: "DCP", status: "delivered", spec: "2K" }, { id: "e", name: "X", status: "lost" }],
      [{ id: "d", name: "DCP", status: "delivered", spec: "2K" }],
    ],
    [
      "takes: slate must not be blank, time is a clock",
      "takes",
      [
        { id: "t", sceneId: "h", slate: "12A", take: 3, time: "7:05", circled: true, seconds: 36_000, status: "ng" },
        { id: "u", sceneId: "h", slate: "  ", take: 1 },
        { id: "w", sceneId: "h", slate: "1", take: 1, time: "7:5" },
      ],
      [
        { id: "t", sceneId: "h", slate: "12A", take: 3, time: "7:05", circled: true, status: "ng" },
        { id: "w", sceneId: "h", slate: "1", take: 1 },
      ],
    ],
    [
      "reports: time keys in their order",
      "reports",
      [{ notes: "ok", cameraWrap: "19:00", crewCall: "7:00", lunchStart: "noon", id: "r", dayId: "d", completed: ["a", 1], partial: [] }],
      [{ id: "r", dayId: "d", completed: ["a"], partial: [], crewCall: "7:00", cameraWrap: "19:00", notes: "ok" }],
    ],
    [
      "candidates: role trimmed and upper-cased",
      "candidates",
      [
        { id: "c", role: " maria ", name: "Ann", status: "audition", audition: "2025-03-04T10:30", rating: 6 },
        { id: "d", role: "   ", name: "Bo", status: "cast" },
        { id: "e", role: "x".repeat(81), name: "Bo", status: "cast" },
      ],
      [{ id: "c", role: "MARIA", name: "Ann", status: "audition", audition: "2025-03-04T10:30" }],
    ],
    [
      "ADR cues: timecodes of the exact form",
      "adr",
      [
        { id: "a", number: "101", character: "ANNA", line: "Hi", reason: "noise", status: "to_record", timeIn: "01:02:03;04", timeOut: "1:02:03:04" },
      ],
      [{ id: "a", number: "101", character: "ANNA", line: "Hi", reason: "noise", status: "to_record", timeIn: "01:02:03;04" }],
    ],
    [
      "credits",
      "credits",
      [{ id: "c", heading: "Cast", entries: [{ role: "Anna", names: ["Jo", 3] }, { role: 5, names: [] }, { role: "X" }] }],
      [{ id: "c", heading: "Cast", entries: [{ role: "Anna", names: ["Jo"] }] }],
    ],
    [
      "paperwork",
      "paperwork",
      [{ id: "p", kind: "permit", title: "City", status: "sent", due: "2025-3-4", expires: "2025-04-01" }],
      [{ id: "p", kind: "permit", title: "City", status: "sent", expires: "2025-04-01" }],
    ],
    [
      "gear: day rate in cents below 10^12",
      "gear",
      [
        { id: "g", department: "grip", name: "Dolly", qty: 2, status: "booked", dayRate: 1e12, days: 3 },
        { id: "h", department: "grip", name: "Dolly", qty: 10_000, status: "booked" },
      ],
      [{ id: "g", department: "grip", name: "Dolly", qty: 2, status: "booked", days: 3 }],
    ],
    [
      "approvals: lower-case fingerprints and real date-times only",
      "approvals",
      [
        { id: "a", subject: "budget", label: "v1", by: "Pat", at: "2025-03-04T10:00:00.000Z", decision: "approved", fingerprint: "0123456789abcdef" },
        { id: "b", subject: "budget", label: "v1", by: "Pat", at: "2025-03-04T10:00:00Z", decision: "approved", fingerprint: "0123456789ABCDEF" },
        { id: "c", subject: "budget", label: "v1", by: "Pat", at: "March 3", decision: "approved", fingerprint: "0123456789abcdef" },
        { id: "d", subject: "budget", label: "v1", by: "Pat", at: "2025-02-30T10:00Z", decision: "approved", fingerprint: "0123456789abcdef" },
      ],
      [{ id: "a", subject: "budget", label: "v1", by: "Pat", at: "2025-03-04T10:00:00.000Z", decision: "approved", fingerprint: "0123456789abcdef" }],
    ],
    [
      "festivals: https addresses only",
      "festivals",
      [
        { id: "f", festival: "Fest", status: "submitted", url: "https://fest.example/", fee: 2500 },
        { id: "g", festival: "Fest", status: "submitted", url: "javascript:alert(1)", fee: 0 },
      ],
      [
        { id: "f", festival: "Fest", status: "submitted", fee: 2500, url: "https://fest.example/" },
        { id: "g", festival: "Fest", status: "submitted" },
      ],
    ],
    [
      "scene breakdowns unique by scene, flags in canonical order",
      "sceneBreakdowns",
      [
        { sceneId: "h1", synopsis: "First", flags: ["water", "minors"], dismissedFlags: [], status: "done" },
        { sceneId: "h1", synopsis: "Second" },
        { id: "x", synopsis: "No scene" },
      ],
      [{ sceneId: "h1", synopsis: "First", flags: ["minors", "water"], status: "done" }],
    ],
  ])("%s", (_name, key, input, expected) => {
    expect(clean(key, input) ?? "[]").toBe(j(expected));
  });

  it("keeps the last 200 valid alerts", () => {
    const alerts = Array.from({ length: 250 }, (_, i) => ({ id: `a${i}`, at: "2025-03-04T10:00:00Z", text: "Moved" }));
    alerts.push({ id: "bad", at: "soon", text: "x" });
    const out = sanitizeProduction({ alerts }).alerts ?? [];
    expect(out.map((a) => a.id)).toEqual(Array.from({ length: 200 }, (_, i) => `a${i + 50}`));
    expect(j(out[0])).toBe(j({ id: "a50", at: "2025-03-04T10:00:00Z", text: "Moved", contactIds: [] }));
  });

  it("keeps notified when it passes the schedule rule", () => {
    const board = { id: "n", name: "Sent", days: [], strips: [{ kind: "banner", text: "x" }] };
    expect(sanitizeProduction({ notified: board }).notified).toEqual(board);
    expect(sanitizeProduction({ notified: { ...board, id: "" } }).notified).toBeUndefined();
    expect(sanitizeProduction({ notified: [board] }).notified).toBeUndefined();
  });
});

/** A small seeded generator of hostile JSON. */
function randomJson(seed: number) {
  let s = seed >>> 0;
  const next = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)];
  const keys = [
    "id", "sceneId", "category", "name", "kind", "dayId", "days", "strips", "label", "text", "role", "at",
    "status", "images", "src", "lat", "lon", "flags", "scenes", "people", "contactId", "__proto__", "constructor",
    "cast", "custom:x", "entries", "names", "range", "start", "end", "quantity", "slate", "take", "heading",
  ];
  const strings = [
    "", " ", "a", "cast", "props", "custom:x", "scene", "day_break", "banner", "d1", "s1", "__proto__", "42",
    "2025-03-04", "2025-03-04T10:00:00Z", "7:00", png, "x".repeat(201), "X".repeat(2001), "pending", "CU",
  ];
  const value = (depth: number): unknown => {
    const r = next();
    if (depth > 4 || r < 0.3) return pick([null, true, false, 0, -1, 1.5, 1e15, NaN, pick(strings), pick(strings)]);
    if (r < 0.6) return Array.from({ length: Math.floor(next() * 6) }, () => value(depth + 1));
    const o: Record<string, unknown> = {};
    for (let i = Math.floor(next() * 7); i > 0; i--) o[pick(keys)] = value(depth + 1);
    return o;
  };
  const lists = [
    "tags", "elements", "sceneBreakdowns", "contacts", "locations", "schedules", "callSheets", "shots",
    "editNotes", "vfxShots", "musicCues", "deliverables", "categories", "takes", "reports", "candidates", "adr",
    "credits", "paperwork", "gear", "approvals", "alerts", "festivals", "notified",
  ];
  // A valid item of each list, which the run damages field by field.
  const templates: Record<string, Record<string, unknown>> = {
    tags: { id: "t", sceneId: "s1", category: "custom:x", name: "GUN", quantity: 2, range: { start: 0, end: 3 } },
    elements: { id: "e", category: "props", name: "Gun", aliases: ["a"], links: [{ category: "cast", name: "A" }], images: [{ id: "p", src: png }], flags: ["water"] },
    sceneBreakdowns: { sceneId: "s1", flags: ["minors"], synopsis: "x", status: "done" },
    contacts: { id: "c", name: "Ann", role: "Lead", unavailable: ["2025-03-04"], minor: true },
    locations: { id: "l", name: "Farm", scriptNames: ["FARM"], lat: 1, lon: 2 },
    schedules: { id: "b", name: "Board", days: [{ id: "d1", label: "Day 1" }], strips: [{ kind: "scene", sceneId: "s1" }, { kind: "day_break", dayId: "d1" }] },
    callSheets: { id: "cs", dayId: "d1", generalCall: "7:00 AM", locationIds: [], sceneIds: ["s1"], people: [{ contactId: "c", callTime: "8:00 AM", status: "pending" }], scenes: [{ id: "s1", number: "1", heading: "INT. A", eighths: 2.5, cast: [] }] },
    shots: { id: "sh", sceneId: "s1", number: "1A", size: "CU", description: "x", done: false },
    takes: { id: "tk", sceneId: "s1", slate: "1A", take: 1, circled: true },
    reports: { id: "r", dayId: "d1", completed: [], partial: ["s1"], crewCall: "7:00" },
    candidates: { id: "cd", role: " anna ", name: "Jo", status: "cast" },
    credits: { id: "cr", heading: "Cast", entries: [{ role: "Anna", names: ["Jo"] }] },
    approvals: { id: "ap", subject: "budget", label: "v", by: "P", at: "2025-03-04T10:00Z", decision: "changes", fingerprint: "0123456789abcdef" },
    alerts: { id: "al", at: "2025-03-04T10:00:00Z", text: "x", contactIds: ["c"] },
    categories: { id: "custom:x", label: " X ", color: "#123456" },
  };
  const damaged = (key: string): unknown => {
    const t = templates[key];
    if (t === undefined) return value(1);
    const o: Record<string, unknown> = { ...t };
    for (const field of Object.keys(o)) if (next() < 0.15) o[field] = value(3);
    if (next() < 0.3) o.id = pick(["t", "e", "c", "__proto__", ""]);
    return o;
  };
  return () => {
    const o: Record<string, unknown> = {};
    for (const key of lists) {
      if (next() < 0.3) continue;
      o[key] = next() < 0.9 ? Array.from({ length: Math.floor(next() * 5) }, () => (next() < 0.7 ? damaged(key) : value(1))) : value(1);
    }
    return JSON.parse(JSON.stringify(o)) as unknown;
  };
}

describe("sanitizeProduction on random input", () => {
  it("never throws and returns its own output unchanged", () => {
    const gen = randomJson(20250621);
    for (let i = 0; i < 400; i++) {
      const input = gen();
      const once = sanitizeProduction(input);
      expect(JSON.stringify(sanitizeProduction(JSON.parse(JSON.stringify(once))))).toBe(JSON.stringify(once));
    }
  });
});
