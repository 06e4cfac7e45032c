// Every production PDF, written from records with long values, keeps each text in its own box:
// no word pdftotext reads is made of two texts, and words of two texts never overlap or touch.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFPage, type PDFFont, type PDFPageDrawTextOptions } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { Budget } from "../budget";
import { emptyProduction, type Production, type Schedule } from "../production";
import { scene } from "../testFixtures";
import { breakdownSheetsPdf, callSheetPdf, creditsPdf, cueSheetPdf, dailyReportPdf, dealMemoPdf, elementDetailPdf } from "./index";

interface Box {
  x0: number;
  x1: number;
  top: number;
  bottom: number;
}
interface Run extends Box {
  page: number;
  text: string;
  size: number;
}
interface Word extends Box {
  text: string;
}

const dir = mkdtempSync(join(tmpdir(), "framewick-columns-"));
let runs: Run[] = [];
let spy: { mockRestore(): void } | undefined;

beforeAll(() => {
  const draw = PDFPage.prototype.drawText;
  // Each text as it is drawn, with the box its font gives it.
  spy = vi.spyOn(PDFPage.prototype, "drawText").mockImplementation(function (this: PDFPage, text: string, options: PDFPageDrawTextOptions = {}) {
    const font = options.font as PDFFont;
    const size = options.size ?? 24;
    const x = options.x ?? 0;
    const baseline = this.getHeight() - (options.y ?? 0);
    runs.push({
      page: this.doc.getPages().indexOf(this),
      text,
      size,
      x0: x,
      // Drawn without kerning: the sum of the characters' own widths.
      x1: x + [...text].reduce((sum, ch) => sum + font.widthOfTextAtSize(ch, size), 0),
      top: baseline - size * 0.75,
      bottom: baseline + size * 0.2,
    });
    return draw.call(this, text, options);
  });
});
afterAll(() => {
  spy?.mockRestore();
  rmSync(dir, { recursive: true, force: true });
});

const entities: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
const decode = (text: string) => text.replace(/&(\w+);/g, (m, name: string) => entities[name] ?? m);

/** The words of every page, with their boxes, and the page's width, as pdftotext reads them. */
function pdfWords(bytes: Uint8Array, name: string): { width: number; words: Word[] }[] {
  const path = join(dir, `${name}.pdf`);
  writeFileSync(path, bytes);
  const html = execFileSync("pdftotext", ["-bbox-layout", path, "-"], { encoding: "utf8" });
  return html
    .split(/<page /)
    .slice(1)
    .map((page) => ({
      width: Number(/^width="([\d.]+)"/.exec(page)?.[1]),
      words: [...page.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({
        x0: Number(m[1]),
        top: Number(m[2]),
        x1: Number(m[3]),
        bottom: Number(m[4]),
        text: decode(m[5]),
      })),
    }));
}

const centre = (b: Box) => ({ x: (b.x0 + b.x1) / 2, y: (b.top + b.bottom) / 2 });
const inside = (word: Word, run: Run) => {
  const c = centre(word);
  const slack = run.size * 0.1;
  return word.x0 >= run.x0 - slack && word.x1 <= run.x1 + slack && c.y >= run.top - 1 && c.y <= run.bottom + 1;
};
const verticalOverlap = (a: Box, b: Box) => Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
const describeWord = (w: Word) => `"${w.text}" at ${w.x0.toFixed(1)}–${w.x1.toFixed(1)}, ${w.top.toFixed(1)}`;

/**
 * What runs texts together or off the paper: words made of two texts, words of two texts that
 * overlap or come closer than a space, and words past the page's edge.
 */
function collisions(bytes: Uint8Array, drawn: Run[], name: string): string[] {
  const found: string[] = [];
  pdfWords(bytes, name).forEach(({ width, words }, page) => {
    for (const w of words) if (w.x0 < 0 || w.x1 > width) found.push(`page ${page + 1}: ${describeWord(w)} runs off the page`);
    const onPage = drawn.filter((r) => r.page === page);
    const owner = words.map((w) => onPage.findIndex((r) => inside(w, r) && r.text.includes(w.text)));
    words.forEach((w, i) => {
      if (owner[i] < 0) {
        const touched = onPage.filter((r) => verticalOverlap(w, r) > 0 && r.x0 < w.x1 && r.x1 > w.x0).map((r) => `"${r.text}"`);
        found.push(`page ${page + 1}: ${describeWord(w)} is made of ${touched.join(" and ") || "no one text"}`);
      }
    });
    for (let i = 0; i < words.length; i++)
      for (let j = i + 1; j < words.length; j++) {
        if (owner[i] < 0 || owner[j] < 0 || owner[i] === owner[j]) continue;
        const a = words[i];
        const b = words[j];
        const height = Math.min(a.bottom - a.top, b.bottom - b.top);
        if (verticalOverlap(a, b) <= height * 0.25) continue;
        const gap = Math.max(a.x0, b.x0) - Math.min(a.x1, b.x1);
        if (gap < 2) found.push(`page ${page + 1}: ${describeWord(a)} and ${describeWord(b)} ${gap < 0 ? "overlap" : "touch"}`);
      }
  });
  return found;
}

// Values as long as the screens and the records let them be.
const long = (word: string, n: number) => Array.from({ length: n }, (_, i) => `${word}${i + 1}`).join(" ");
const unbroken = (n: number) => "W".repeat(n);
const title = `${long("Title", 12)} ${unbroken(40)}`;

const scenes = [
  scene("s1", {
    number: "123ABC",
    heading: "INT./EXT. THE VERY LONG NAME OF A PLACE - CONTINUOUS",
    setting: "INT/EXT",
    location: `THE VERY LONG NAME OF A PLACE ${unbroken(60)}`,
    time: "CONTINUOUS",
    eighths: 6,
    speaking: ["ALEXANDRA-MARGARETHA", "BARTHOLOMEW", unbroken(30), "CY"],
  }),
  scene("s2", { number: "124", location: "HALL", time: "LATER THAT SAME NIGHT IN THE RAIN", eighths: 317, speaking: ["CY"] }),
  scene("s3", { location: "ROAD", time: "DAY", eighths: 8 }),
];

const contacts = [
  { id: "k1", name: `Alexandra-Margaretha ${unbroken(30)}`, role: `Lead actor ${unbroken(30)}`, character: "ALEXANDRA-MARGARETHA", department: long("Dept", 20), email: `${unbroken(50)}@example.test`, phone: "+1 555 0100 0100 0100" },
  { id: "k2", name: "", role: "", character: "CY" },
  { id: "k3", name: "Bo", role: "Gaffer" },
];

const production: Production = {
  ...emptyProduction(),
  contacts,
  locations: [{ id: "l1", name: `${long("Place", 10)} ${unbroken(60)}`, scriptNames: ["HALL"], address: `${unbroken(90)} ${long("Street", 30)}`, parking: unbroken(90), nearestHospital: `${unbroken(80)} St Mary` }],
  tags: [
    { id: "t1", sceneId: "s1", category: "cast", name: "ALEXANDRA-MARGARETHA" },
    { id: "t2", sceneId: "s1", category: "props", name: `${unbroken(60)} ${long("Prop", 10)}`, quantity: 999999, note: `${unbroken(70)} ${long("note", 10)}` },
  ],
  elements: [{ id: "e1", category: "props", name: `${unbroken(60)} ${long("Prop", 10)}`, vendor: unbroken(80), notes: long("Notes", 40), aliases: [unbroken(70)], cost: 1234567.89, status: "ready" }],
  sceneBreakdowns: [
    {
      sceneId: "s1",
      scriptDay: unbroken(30),
      estimate: unbroken(20),
      prep: unbroken(20),
      timeOfDay: "MAGIC HOUR BEFORE THE STORM",
      screenTime: unbroken(30),
      episode: unbroken(20),
      unit: unbroken(20),
      sequence: unbroken(30),
      locationId: "l1",
      synopsis: `${unbroken(100)} ${long("Synopsis", 40)}`,
      notes: long("Note", 60),
      flags: ["water", "stunts", "animals", "weapons", "night_exterior"],
    },
  ],
  takes: Array.from({ length: 3 }, (_, i) => ({
    id: `tk${i}`,
    sceneId: "s1",
    slate: "123ABCDEFGHJKLMN",
    take: 999,
    camera: unbroken(32),
    dayId: "d1",
    time: "23:59",
    seconds: 35_999,
    status: (["ng", "false_start", "good"] as const)[i],
    ...(i === 2 ? { circled: true as const } : {}),
    note: `${unbroken(60)} ${long("take", 20)}`,
  })),
  reports: [{ id: "dr_d1", dayId: "d1", completed: ["s1"], partial: ["s2"], crewCall: "23:59", firstShot: "23:59", lunchStart: "23:59", lunchEnd: "23:59", firstShotAfterLunch: "23:59", cameraWrap: "23:59", lastOut: "23:59", weather: long("Rain", 20), notes: unbroken(90) }],
};

const schedule: Schedule = {
  id: "sched_1",
  name: "Shooting schedule",
  days: [{ id: "d1", label: "Day 1", date: "2026-03-10" }, { id: "d2", label: "Day 2" }],
  strips: [
    { kind: "scene", sceneId: "s1" },
    { kind: "scene", sceneId: "s2" },
    { kind: "day_break", dayId: "d1" },
    { kind: "scene", sceneId: "s3" },
    { kind: "day_break", dayId: "d2" },
  ],
};

const sheet = {
  id: "cs_d1",
  dayId: "d1",
  generalCall: "12:45 PM after the company move",
  locationIds: ["l1"],
  sceneIds: ["s1", "s2"],
  people: [
    { contactId: "k1", callTime: "11:45 AM or when released", status: "pending" as const, note: `${unbroken(60)} ${long("wardrobe", 10)}` },
    { contactId: "k2", callTime: "1:00 PM", status: "pending" as const },
    { contactId: "k3", callTime: "7:00", status: "pending" as const },
  ],
  weather: long("Cloud", 12),
  sunrise: "6:52 AM",
  sunset: "6:14 PM",
  notes: long("Bring", 40),
};

const deal: NonNullable<Budget["deals"]>[number] = { contactId: "k1", rate: 99_999_999_999, unit: "week", kitFee: 99_999_999, notes: `${unbroken(80)} ${long("term", 30)}` };

const papers: [string, () => Promise<Uint8Array>][] = [
  ["call sheet", () => callSheetPdf({ sheet, day: schedule.days[0], totalDays: 2, scenes, data: production, projectTitle: title })],
  ["breakdown sheets", () => breakdownSheetsPdf({ scenes, production, projectTitle: title })],
  ["element detail", () => elementDetailPdf({ scenes, production, projectTitle: title })],
  ["deal memo", () => dealMemoPdf({ contact: contacts[0], deal, projectTitle: title, company: long("Company", 10), producer: long("Producer", 10), shootDates: ["2026-03-10", "2026-03-11", "2026-03-12"] })],
  ["production report", () => dailyReportPdf({ production, scenes, schedule, dayId: "d1", projectTitle: title })],
  [
    "music cue sheet",
    () =>
      cueSheetPdf({
        cues: [{ id: "m1", number: "1M1234567", title: unbroken(60), composer: long("Composer", 8), publisher: unbroken(40), pro: "ASCAP/BMI/PRS", timeIn: "01:00:00:00", timeOut: "02:59:59:23", use: "BV" }],
        projectTitle: title,
        company: long("Company", 10),
      }),
  ],
  [
    "credits",
    () =>
      creditsPdf({
        sections: [{ id: "c", heading: long("Heading", 12), entries: [{ role: `${unbroken(40)} ${long("Role", 8)}`, names: [`${unbroken(40)} ${long("Name", 8)}`] }, { role: "", names: [unbroken(80)] }] }],
        projectTitle: title,
      }),
  ],
];

describe("production PDFs keep every column in its own box", () => {
  it.each(papers)("the %s", async (name, write) => {
    runs = [];
    const bytes = await write();
    expect(collisions(bytes, runs, name)).toEqual([]);
  });
});
