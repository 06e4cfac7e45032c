// Every production download reached from its own screen, its file name and type as the screen hands
// them to the browser: the names as the downloads table writes them, for a plain title and for a title
// made only of characters that file systems refuse.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyBudget, type Budget } from "../production/budget";
import { emptyProduction, type Contact, type Production, type Schedule } from "../production/production";
import { openApp, openPlace } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile(180_000);

const script = "INT. HALL - DAY #12#\n\nMAYA holds the lantern.\n\nMAYA\nWhere were you?\n\nEXT. ROAD - NIGHT #13#\n\nJO\nDrive.\n";
const seed = (title: string) => {
  const doc = parseFountain(`Title: ${title}\n\n${script}`, "feature");
  const [s12, s13] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
  const board: Schedule = {
    id: "sched_1",
    name: "Shooting schedule",
    days: [{ id: "d1", label: "Day 1", date: "2026-03-02" }],
    strips: [{ kind: "scene", sceneId: s12 }, { kind: "scene", sceneId: s13 }, { kind: "day_break", dayId: "d1" }],
  };
  const contacts: Contact[] = [
    { id: "person_1", name: "Mara Vell", role: "Actor", character: "MAYA" },
    { id: "person_2", name: "Jo Park", role: "Gaffer", department: "Electric" },
  ];
  const production: Production = {
    ...emptyProduction(),
    schedules: [board],
    contacts,
    tags: [{ id: "t1", sceneId: s12, category: "props", name: "Lantern" }],
    takes: [{ id: "take_1", sceneId: s12, slate: "12A", take: 1, dayId: "d1" }],
    candidates: [{ id: "cand_1", role: "MAYA", name: "Ana Ruiz", status: "audition", audition: "2026-03-05T14:30" }],
    gear: [{ id: "gr_1", department: "camera", name: "Camera body", qty: 1, status: "needed" }],
    festivals: [{ id: "fs_1", festival: "Harbour Film Days", status: "planned" }],
    editNotes: [{ id: "en_1", timecode: "01:00:10:00", text: "Trim the pause" }],
    musicCues: [{ id: "mc_1", number: "1M1", title: "Night Road", timeIn: "01:02:00:00", timeOut: "01:02:30:00", use: "BI" }],
    adr: [{ id: "adr_1", number: "MAY 1", character: "MAYA", line: "Where were you?", reason: "noise", status: "to_record" }],
  };
  const budget: Budget = {
    ...emptyBudget(),
    lines: [{ id: "bl_1", account: "2000", description: "Production staff", quantity: 1, units: "flat", rate: 100_000 }],
    deals: [{ contactId: "person_2", rate: 50_000, unit: "day" }],
  };
  return {
    "quillary.draft": JSON.stringify(doc),
    "quillary.production": JSON.stringify(production),
    "quillary.budget": JSON.stringify(budget),
  };
};

// [download, name for "Low Tide", name for "/:*?"], in the order the walk below reaches them.
const table: [string, string, string][] = [
  ["One breakdown sheet", "Low Tide breakdown sc 12.pdf", "breakdown sc 12.pdf"],
  ["Breakdown sheets", "Low Tide breakdown sheets.pdf", "breakdown sheets.pdf"],
  ["Element detail", "Low Tide element detail.pdf", "element detail.pdf"],
  ["Element report", "Low Tide elements.csv", "elements.csv"],
  ["Breakdown summary", "Low Tide breakdown summary.csv", "breakdown summary.csv"],
  ["Element detail, props", "Low Tide props element detail.pdf", "props element detail.pdf"],
  ["Element report, props", "Low Tide props.csv", "props.csv"],
  ["Breakdown summary, props", "Low Tide props breakdown summary.csv", "props breakdown summary.csv"],
  ["Safety report", "Low Tide safety report.csv", "safety report.csv"],
  ["One-liner", "Low Tide one-liner.csv", "one-liner.csv"],
  ["Daily category totals", "Low Tide daily totals.csv", "daily totals.csv"],
  ["Call sheet", "Low Tide - Day 1.pdf", "- Day 1.pdf"],
  ["Sides", "Low Tide - Sides - Day 1.pdf", "- Sides - Day 1.pdf"],
  ["Take log", "Low Tide - Take log.csv", "- Take log.csv"],
  ["Production report", "Low Tide - Production report - Day 1.pdf", "- Production report - Day 1.pdf"],
  ["Audition schedule", "Low Tide - Auditions.csv", "- Auditions.csv"],
  ["Gear list", "Low Tide - Gear.csv", "- Gear.csv"],
  ["Timeline markers", "Low Tide - markers.edl", "Framewick Studio - markers.edl"],
  ["Locators", "Low Tide - locators.txt", "Framewick Studio - locators.txt"],
  ["Music cue sheet (CSV)", "Low Tide - Music cue sheet.csv", "Framewick Studio - Music cue sheet.csv"],
  ["Music cue sheet (PDF)", "Low Tide - Music cue sheet.pdf", "Framewick Studio - Music cue sheet.pdf"],
  ["ADR list", "Low Tide - ADR list.csv", "- ADR list.csv"],
  ["Captions", "Low Tide - captions.srt", "- captions.srt"],
  ["Credits as text", "Low Tide - Credits.txt", "- Credits.txt"],
  ["Credits as PDF", "Low Tide - Credits.pdf", "- Credits.pdf"],
  ["Festivals", "Low Tide - Festivals.csv", "- Festivals.csv"],
  ["Budget", "Low Tide - Budget.csv", "Framewick Studio - Budget.csv"],
  ["Deal memo", "Low Tide - Deal memo - Jo Park.pdf", "- Deal memo - Jo Park.pdf"],
  ["Cost report", "Low Tide - Cost report 2026-03-02.csv", "Framewick Studio - Cost report 2026-03-02.csv"],
];

/**
 * Walks every production place and clicks each download; the name and media type of each file the
 * screens hand to the browser, in the order clicked.
 */
async function walk(page: Page): Promise<{ name: string; type: string }[]> {
  const files: { name: string; type: string }[] = [];
  await page.exposeFunction("noteDownload", (name: string, type: string) => files.push({ name, type }));
  await page.evaluate(() => {
    const types = new Map<string, string>();
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob: Blob | MediaSource) => {
      const url = make(blob);
      if (blob instanceof Blob) types.set(url, blob.type);
      return url;
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
      if (this.download) (window as unknown as { noteDownload(n: string, t: string): void }).noteDownload(this.download, types.get(this.href) ?? "");
      click.call(this);
    };
  });
  const place = (name: string) => openPlace(page, name);
  const tab = (name: string) => page.getByRole("tab", { name, exact: true }).click();
  const save = async (button: string, within = page.locator("#workspace")) => {
    const before = files.length;
    await within.getByRole("button", { name: button, exact: true }).click();
    await expect.poll(() => files.length, { message: button }).toBe(before + 1);
  };

  await place("Breakdown");
  await save("This sheet as PDF", page.getByRole("article"));
  await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Reports" }).click();
  const reports = page.getByRole("region", { name: "Reports" });
  for (const button of ["Breakdown sheets (PDF)", "Element detail (PDF)", "Element report (CSV)", "Breakdown summary (CSV)"]) await save(button, reports);
  await reports.getByLabel("Department for the reports below:").selectOption({ label: "Props" });
  for (const button of ["Element detail (PDF)", "Element report (CSV)", "Breakdown summary (CSV)", "Safety report (CSV)", "One-liner (CSV)", "Daily category totals (CSV)"])
    await save(button, reports);

  await place("Call sheets");
  await page.getByRole("button", { name: "Draft the call sheet" }).click();
  await save("Export PDF");
  await save("Sides PDF");

  await place("On set: takes and reports");
  await save("Take log CSV");
  await save("Report PDF");

  await place("Casting");
  await save("Audition schedule");

  await place("Gear");
  await save("Gear list (CSV)");

  await place("Edit, sound and delivery");
  await save("Markers (Resolve)");
  await save("Locators (Avid)");
  await tab("Music cues");
  await save("Cue sheet (CSV)");
  await save("Cue sheet (PDF)");
  await tab("ADR");
  await save("ADR list (CSV)");
  await tab("Captions");
  await save("Download .srt");
  await tab("Credits");
  await page.getByRole("button", { name: "Draft from cast and crew" }).click();
  await save("Text");
  await save("PDF");
  await tab("Festivals");
  await save("CSV");

  await place("Budget");
  await save("Export CSV");
  await tab("Deals");
  await save("Deal memo");
  await tab("Cost report");
  await save("CSV");
  return files;
}

describe("the production downloads", { timeout: 180_000 }, () => {
  it.each([
    ["Low Tide", 1],
    ["/:*?", 2],
  ] as const)("are named as the table says for the title %j", async (title, column) => {
    const app = await openApp(site, seed(title));
    const files = await walk(app.page);
    const names = files.map((f) => f.name);
    const got = Object.fromEntries(table.map(([row], i) => [row, names[i]]));
    expect(got).toEqual(Object.fromEntries(table.map((row) => [row[0], row[column]])));
    expect(names).toHaveLength(table.length);
    // Each file goes out with the media type its extension stands for.
    const typeOf: Record<string, string> = { pdf: "application/pdf", csv: "text/csv", srt: "application/x-subrip", txt: "text/plain", edl: "text/plain" };
    expect(files.map((f) => f.type)).toEqual(names.map((n) => typeOf[n.slice(n.lastIndexOf(".") + 1)]));
    await app.context.close();
  });

  it("fit in 255 bytes with their extensions for a title of 120 characters of three bytes each", async () => {
    const app = await openApp(site, seed("\u6771".repeat(120)));
    const names = (await walk(app.page)).map((f) => f.name);
    const extension = (n: string) => n.slice(n.lastIndexOf("."));
    expect(names.map(extension)).toEqual(table.map(([, plain]) => extension(plain)));
    for (const name of names) expect(new TextEncoder().encode(name).length, name).toBeLessThanOrEqual(255);
    expect(names.filter((n) => n.startsWith("\u6771".repeat(80)))).toHaveLength(names.length);
    await app.context.close();
  });
});
