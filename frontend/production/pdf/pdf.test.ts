import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../../model";
import { emptyProduction, type Production } from "../production";
import { scene } from "../testFixtures";
import {
  breakdownSheetsPdf,
  callSheetPdf,
  creditsPdf,
  cueSheetPdf,
  dailyReportPdf,
  dealMemoPdf,
  elementDetailPdf,
  printableDocument,
} from "./index";

const dir = mkdtempSync(join(tmpdir(), "framewick-pdf-"));
let count = 0;
const tool = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: "utf8" });

function save(bytes: Uint8Array): string {
  const path = join(dir, `f${count++}.pdf`);
  writeFileSync(path, bytes);
  return path;
}

function info(path: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const line of tool("pdfinfo", path).split("\n")) {
    const m = /^([^:]+):\s*(.*)$/.exec(line);
    if (m) out[m[1]] = m[2];
  }
  return out;
}

/** Words with their left edge, from pdftotext -bbox. */
function words(path: string, page = 1): { x: number; y: number; text: string }[] {
  const html = tool("pdftotext", "-bbox", "-f", String(page), "-l", String(page), path, "-");
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)<\/word>/g)].map((m) => ({ x: Number(m[1]), y: Number(m[2]), text: m[3] }));
}

const text = (path: string) => tool("pdftotext", "-layout", path, "-");

function expectStandardFile(path: string, title: string, pages: number, size = "612 x 792 pts (letter)") {
  const i = info(path);
  expect(i.Title).toBe(title);
  expect(i.Creator).toBe("Framewick Studio");
  expect(i.Producer).toBe("Framewick Studio");
  expect(Number(i.Pages)).toBe(pages);
  expect(i["Page size"]).toBe(size);
  const fonts = tool("pdffonts", path).split("\n").slice(2).filter((l) => l.trim() !== "").map((l) => l.split(/\s+/));
  expect(new Set(fonts.map((f) => f[0]))).toEqual(new Set(["Helvetica", "Helvetica-Bold"]));
  for (const f of fonts) expect(f[f.length - 5]).toBe("no");
}

const scenes = Array.from({ length: 30 }, (_, i) =>
  scene(`s${i + 1}`, {
    number: String(i + 1),
    heading: i === 3 ? "INT. CAFÉ “ŁÓDŹ” 😀 - NIGHT" : `INT. ROOM ${i + 1} - DAY`,
    location: i === 3 ? "CAFÉ “ŁÓDŹ” 😀" : `ROOM ${i + 1}`,
    speaking: i === 3 ? ["ANNA", "BO\tB"] : ["ANNA"],
  }),
);

function production(): Production {
  const p = emptyProduction();
  return {
    ...p,
    tags: [
      ...Array.from({ length: 200 }, (_, i) => ({ id: `t${i}`, sceneId: "s4", category: "background", name: `Extra ${i + 1}`, quantity: i + 1 })),
      { id: "c1", sceneId: "s4", category: "cast", name: "ANNA" },
      { id: "p1", sceneId: "s4", category: "props", name: "Knife", note: "rubber 😀" },
    ],
    contacts: [
      { id: "k1", name: "Zoë Łukasz", role: "Actor", character: "ANNA", email: "z@example.test", minor: true },
      { id: "k2", name: "Gus", role: "Gaffer", department: "Electric" },
    ],
    locations: [{ id: "l1", name: "Café Łódź", scriptNames: ["ROOM 1"], address: "1 Main St\r\nSuite\t2", parking: "Lot B", nearestHospital: "St. Mary’s" }],
  };
}

describe("production PDFs", () => {
  let png = "";
  let jpg = "";
  beforeAll(() => {
    png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    const out = join(dir, "red.jpg");
    tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=red:s=16x12", "-frames:v", "1", out);
    jpg = `data:image/jpeg;base64,${readFileSync(out).toString("base64")}`;
  });

  it("writes the call sheet with its columns in place", async () => {
    const p = production();
    const sheet = {
      id: "cs_d1", dayId: "d1", generalCall: "7:00 AM", locationIds: ["l1"], sceneIds: ["s1", "s4", "gone"],
      people: [{ contactId: "k1", callTime: "8:00 AM", status: "pending" as const }, { contactId: "missing", callTime: "9:00", status: "sent" as const }],
      weather: "Rain", sunrise: "6:01 AM", notes: "Bring\tumbrellas 😀",
    };
    const path = save(await callSheetPdf({ sheet, day: { id: "d1", label: "Day 1", date: "2025-03-04" }, totalDays: 3, scenes, data: p, projectTitle: "Night Shift" }));
    expectStandardFile(path, "Night Shift call sheet, Day 1", 1);
    const t = text(path);
    expect(t).toMatch(/Weather: Rain\s+Sunrise 6:01 AM/);
    for (const s of ["Call sheet · Day 1 of 3 · 2025-03-04", "Nearest hospital: St. Mary’s", "Parking: Lot B", "Total 2 pages", "INT. CAF", "Zoë Łukasz".replace("Ł", "?")])
      expect(t).toContain(s);
    expect(t).toContain("?");
    expect(t).not.toContain("missing");
    const ws = words(path);
    const row = (first: string) => ws.filter((x) => Math.abs(x.y - ws.find((y) => y.text === first)!.y) < 1);
    const at = (line: typeof ws, word: string) => line.find((x) => x.text === word)!.x;
    const scenesRow = row("SC");
    const peopleRow = row("NAME");
    for (const [word, x] of [["SC", 40], ["SET", 76], ["D/N", 380], ["PGS", 440], ["CAST", 480]] as const)
      expect(Math.abs(at(scenesRow, word) - x)).toBeLessThanOrEqual(1);
    for (const [word, x] of [["NAME", 40], ["ROLE", 210], ["CALL", 370], ["NOTE", 430]] as const)
      expect(Math.abs(at(peopleRow, word) - x)).toBeLessThanOrEqual(1);
    const empty = save(await callSheetPdf({ sheet: { ...sheet, locationIds: [], people: [], sceneIds: [] }, day: { id: "d2", label: "Day 2" }, totalDays: 3, scenes, data: p }));
    expect(text(empty)).toContain("No location set yet.");
    expect(text(empty)).toContain("Nobody called yet.");
    expect(info(empty).Title).toBe("Untitled call sheet, Day 2");
  });

  it("numbers a chosen sheet among all scenes and keeps all 200 tags of a crowded box", async () => {
    const path = save(await breakdownSheetsPdf({ scenes, production: production(), projectTitle: "Night Shift", sceneIds: ["s4"] }));
    const i = info(path);
    expect(Number(i.Pages)).toBeGreaterThan(1);
    expectStandardFile(path, "Night Shift breakdown sheets", Number(i.Pages));
    const t = text(path);
    expect(t).toContain("Sheet 4 of 30");
    expect(t).toContain("Night Shift · Scene 4 continued");
    expect(t).toContain("BACKGROUND (continued)");
    for (let n = 1; n <= 200; n++) expect(t).toMatch(new RegExp(`Extra ${n}\\s+x${n}\\b`));
    expect(t).toContain("rubber ?");
    const none = save(await breakdownSheetsPdf({ scenes: [], production: emptyProduction() }));
    expect(info(none).Pages).toBe("1");
    const all = save(await breakdownSheetsPdf({ scenes: scenes.slice(0, 3), production: emptyProduction() }));
    expect(text(all)).toContain("Nothing tagged in this scene yet.");
  });

  it("prints a commercial row's running time as its length, not as its time of day", async () => {
    const row = scene("a0", { number: "1", heading: "OPEN ON: a kitchen", setting: "UNKNOWN", time: ":20" });
    // The value under each label, by the label's left edge.
    const under = (path: string, label: string) => {
      const all = words(path);
      const at = all.find((w) => w.text === label)!;
      return all.find((w) => Math.abs(w.x - at.x) < 1 && w.y > at.y && w.y - at.y < 20)?.text;
    };
    const plain = save(await breakdownSheetsPdf({ scenes: [row], production: emptyProduction(), commercial: true }));
    expect([under(plain, "DAY"), under(plain, "LENGTH")]).toEqual(["-", ":20"]);
    const p = { ...emptyProduction(), sceneBreakdowns: [{ sceneId: "a0", timeOfDay: "DAWN" }] };
    const chosen = save(await breakdownSheetsPdf({ scenes: [row], production: p, commercial: true }));
    expect([under(chosen, "DAY"), under(chosen, "LENGTH")]).toEqual(["DAWN", ":20"]);
  });

  it("draws PNG and JPEG pictures in the element detail, never WebP or broken ones", async () => {
    const p = production();
    const pic = (src: string) => [{ id: "i", src }];
    p.elements = [
      { id: "e1", category: "props", name: "Knife", images: pic(png), cost: 12.5, vendor: "Smith", aliases: ["Blade"], status: "sourcing" },
      { id: "e2", category: "props", name: "Lamp", images: pic(jpg) },
      { id: "e3", category: "props", name: "Vase", images: pic("data:image/webp;base64,UklGRhIAAABXRUJQVlA4") },
      { id: "e4", category: "props", name: "Cup", images: pic("data:image/png;base64,AAAA") },
    ];
    const path = save(await elementDetailPdf({ scenes, production: p, projectTitle: "Night Shift" }));
    const images = tool("pdfimages", "-list", path).split("\n").slice(2).filter((l) => l.trim() !== "");
    expect(images.length).toBeGreaterThanOrEqual(2);
    expect(images.some((l) => /\bjpeg\b/.test(l))).toBe(true);
    const t = text(path);
    expect(t).toContain("Cost: 12.5");
    expect(t).toContain("Status: Sourcing");
    expect(t).not.toContain("sourcing");
    expect(t).toContain("Vase");
    expect(t).toContain("Cup");
    expectStandardFile(path, "Night Shift element detail", Number(info(path).Pages));
  });

  it("writes a deal memo whose signatures follow long terms", async () => {
    const contact = production().contacts[0];
    const terms = Array.from({ length: 400 }, (_, i) => `term${i}`).join(" ").slice(0, 2000);
    const path = save(await dealMemoPdf({ contact, deal: { contactId: "k1", rate: 123_456, unit: "week", kitFee: 5000, notes: terms }, projectTitle: "Night Shift", company: "Owl Films", producer: "Pat", shootDates: ["2025-03-04", "2025-03-05"] }));
    const i = info(path);
    expect(i.Title).toBe("Night Shift - Deal memo - Zoë Łukasz");
    expect(i.Creator).toBeUndefined();
    const t = text(path);
    expect(t).toMatch(/Name\s+Zo\s+ukasz\n/);
    expect(t).toContain("$1,234.56 a week, plus $50.00 kit/box rental a day");
    expect(t).toContain("Night Shift · Owl Films");
    const pages = Number(i.Pages);
    const last = tool("pdftotext", "-f", String(pages), "-l", String(pages), path, "-");
    expect(last).toContain("For the production (Pat)");
    const all = text(path);
    expect(all.indexOf("term399") < all.indexOf("Agreed") || !all.includes("term399")).toBe(true);
    expect(all.indexOf(terms.split(" ").at(-1)!)).toBeLessThan(all.lastIndexOf("Agreed"));
  });

  it("writes the daily report, cue sheet and credits", async () => {
    const p: Production = {
      ...production(),
      reports: [{ id: "dr_d1", dayId: "d1", completed: ["s1", "s9"], partial: [], crewCall: "7:00", cameraWrap: "17:00", notes: "Rain\tdelay 😀" }],
      takes: [{ id: "t1", sceneId: "s1", slate: "1A", take: 1, dayId: "d1", circled: true, seconds: 95 }],
    };
    const schedule = { id: "sched_1", name: "B", days: [{ id: "d1", label: "Day 1", date: "2025-03-04" }], strips: [{ kind: "scene" as const, sceneId: "s1" }, { kind: "scene" as const, sceneId: "s2" }, { kind: "day_break" as const, dayId: "d1" }] };
    const report = save(await dailyReportPdf({ production: p, scenes, schedule, dayId: "d1", projectTitle: "Night Shift" }));
    expectStandardFile(report, "Night Shift production report, Day 1", 1);
    const rt = text(report);
    for (const s of ["Picked up from other days: 9", "Not shot, to reschedule: 2", "Shooting hours (less lunch): 10.0", "Circled", "1:35", "On schedule."]) expect(rt).toContain(s);

    const cue = (id: string, timeIn: string, timeOut: string) => ({ id, number: id, title: `Song ${id} 😀`, timeIn, timeOut, use: "BI" as const });
    const cues = save(await cueSheetPdf({ cues: [cue("2", "00:10:00:00", "00:10:45:00"), cue("1", "00:01:00:00", "00:02:30:00")], projectTitle: "Night Shift", company: "Owl" }));
    expectStandardFile(cues, "Night Shift music cue sheet", 1, "792 x 612 pts (letter)");
    expect(text(cues)).toContain("2 cues · total 2:15");

    const credits = save(await creditsPdf({ sections: [{ id: "c", heading: "Cast", entries: [{ role: "Anna", names: ["Zoë Ray", "Łukasz"] }, { role: "", names: ["Everyone"] }] }], projectTitle: "Night Shift" }));
    expectStandardFile(credits, "Night Shift credits", 1);
    const ws = words(credits);
    const anna = ws.find((x) => x.text === "Anna")!;
    const zoe = ws.find((x) => x.text === "Zoë")!;
    expect(zoe.x).toBeCloseTo(306 + 12, 0);
    expect(anna.x).toBeLessThan(306 - 12);
  });

  it("composes accents typed apart, so they print as the letters they make", async () => {
    const credits = save(
      await creditsPdf({ sections: [{ id: "c", heading: "Cafe\u0301", entries: [{ role: "Zoe\u0308", names: ["Rene\u0301e q\u0303"] }] }], projectTitle: "Ete\u0301" }),
    );
    const t = text(credits);
    for (const s of ["Eté", "CAFÉ", "Zoë", "Renée q?"]) expect(t).toContain(s);
    // The deal memo prints a letter it cannot show as one space, however the letter was typed.
    const memo = async (name: string) =>
      text(save(await dealMemoPdf({ contact: { id: "k1", name, role: "Grip" }, projectTitle: "Ete\u0301", shootDates: [] })));
    expect(await memo("Rene\u0301e Zoe\u0308")).toBe(await memo("Renée Zoë"));
    expect(await memo("Rene\u0301e Zoe\u0308")).toMatch(/Name\s+Ren e Zo\n/);
  });

  it("prints only what a reader sees", () => {
    const doc = {
      ...makeDocument("feature", [makeBlock("scene_heading", "INT. A - DAY"), makeBlock("note", "secret"), makeBlock("page_break", ""), makeBlock("action", "Hi.")]),
      comments: [],
      dictionary: ["Zoë"],
    };
    const out = printableDocument(doc);
    expect(out.blocks.map((b) => b.type)).toEqual(["scene_heading", "page_break", "action"]);
    expect("comments" in out || "dictionary" in out).toBe(false);
  });
});
