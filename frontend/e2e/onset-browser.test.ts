// On set in a browser, from the place tabs: the day picked by the local date, takes logged by key
// with their slates and groups, takes edited and removed, the daily report and its files; read back
// after a reload.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production, type Schedule } from "../production/production";
import { openApp, type AppPage } from "./appPage";
import { appSiteForFile, scratchFolderForFile } from "./siteFixture";

const site = appSiteForFile(180_000);
const out = scratchFolderForFile("onset-");

const doc = parseFountain(
  "Title: Takes\n\nINT. HALL - DAY #12#\n\nMara waits.\n\nEXT. ROAD - NIGHT #13#\n\nA car.\n\nINT. BARN - DAY #14#\n\nHay.\n",
  "feature",
);
const [s12, s13, s14] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const board: Schedule = {
  id: "sched_1",
  name: "Shooting schedule",
  days: [
    { id: "d1", label: "Day 1", date: "2026-03-02" },
    { id: "d2", label: "Day 2", date: "2026-03-03" },
  ],
  strips: [
    { kind: "scene", sceneId: s13 },
    { kind: "day_break", dayId: "d1" },
    { kind: "scene", sceneId: s12 },
    { kind: "day_break", dayId: "d2" },
    { kind: "scene", sceneId: s14 },
  ],
};
const production: Production = {
  ...emptyProduction(),
  schedules: [board],
  shots: [
    { id: "shot_a", sceneId: s12, number: "12A", size: "WS", description: "Hall, wide" },
    { id: "shot_b", sceneId: s12, number: "12B", size: "CU", description: "Mara" },
  ],
};
const seed = { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) };
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;
const place = (app: AppPage) =>
  app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "On set: takes and reports" }).click();

describe("on set", { timeout: 180_000 }, () => {
  it.each([
    // 20:00 on March 2 in Los Angeles is already March 3 in UTC; 09:00 on March 3 in Auckland is still March 2.
    ["America/Los_Angeles", "2026-03-03T04:00:00Z", "Day 1, 2026-03-02", "20:00"],
    ["Pacific/Auckland", "2026-03-02T20:00:00Z", "Day 2, 2026-03-03", "09:00"],
    ["UTC", "2026-03-05T10:00:00Z", "Day 1, 2026-03-02", "10:00"],
  ])("picks the day dated today in %s", async (zone, instant, heading, now) => {
    const app = await openApp(site, seed, { timezoneId: zone } as { bypassCSP?: boolean });
    await app.page.clock.setSystemTime(new Date(instant));
    await place(app);
    await expect(app.page.locator("#workspace").getByRole("heading", { level: 2 }).first().textContent()).resolves.toBe(heading);
    await app.page.getByRole("tab", { name: "Daily report" }).click();
    await app.page.getByRole("button", { name: "Crew call: now" }).click();
    expect((await stored(app)).reports?.[0]).toMatchObject({ crewCall: now });
    await app.context.close();
  });

  it("logs takes by key, groups them by slate and keeps them after a reload", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await place(app);
    await page.getByRole("button", { name: /^Day 2/ }).click();
    const logger = page.locator(".take-fields");
    expect(await logger.getByLabel("Scene").locator("option").allTextContents()).toEqual([
      "12. HALL",
      "13. ROAD (not today)",
      "14. BARN (not today)",
    ]);
    expect(await logger.getByLabel("Slate").inputValue()).toBe("12");
    await logger.getByLabel("Shot").selectOption({ label: "12A · WS Hall, wide" });
    expect(await logger.getByLabel("Slate").inputValue()).toBe("12A");
    const note = logger.getByLabel("Note");
    await note.fill("Soft focus");
    await note.press("Enter");
    expect(await note.inputValue()).toBe("");
    await logger.getByLabel("How it went").selectOption({ label: "No good" });
    await note.press("Control+Enter");
    expect(await logger.getByLabel("How it went").inputValue()).toBe("good");
    await expect(page.getByRole("status").or(page.locator("output[aria-live=polite]")).first().textContent()).resolves.toBe("3");
    // A typed slate is trimmed and upper-cased; a shot change clears it.
    await logger.getByLabel("Slate").fill("12b ");
    await page.getByRole("button", { name: "Log take 1" }).click();
    await logger.getByLabel("Slate").fill("");
    expect(await page.getByRole("button", { name: "Log take 1" }).isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Circle and log" }).isDisabled()).toBe(true);
    await logger.getByLabel("Shot").selectOption({ label: "12A · WS Hall, wide" });
    expect(await page.getByRole("button", { name: "Log take 3" }).count()).toBe(1);

    let takes = (await stored(app)).takes!;
    expect(takes.map((t) => [t.slate, t.take, t.camera, t.time, t.circled, t.status, t.note, t.shotId, t.dayId])).toEqual([
      ["12A", 1, "A", "10:00", undefined, undefined, "Soft focus", "shot_a", "d2"],
      ["12A", 2, "A", "10:00", true, "ng", undefined, "shot_a", "d2"],
      ["12B", 1, "A", "10:00", undefined, undefined, undefined, "shot_a", "d2"],
    ]);
    const groups = page.locator(".take-group");
    expect(await groups.locator("h3").allTextContents()).toEqual(["12B · WS Hall, wideShot done", "12A · WS Hall, wideShot done"]);
    expect(await groups.nth(1).locator(".take-n").allTextContents()).toEqual(["2", "1"]);
    await page.screenshot({ path: "/tmp/onset-takes.png", fullPage: true });

    await groups.nth(0).getByLabel("Shot done").check();
    const second = groups.nth(1).locator("tr").first();
    await second.getByLabel("How it went").selectOption({ label: "Good" });
    await second.getByRole("button", { name: "Circled" }).click();
    await second.getByLabel("Note").fill("Keep");
    await page.reload();
    await place(app);
    const saved = await stored(app);
    expect(saved.shots[0].done).toBe(true);
    expect(saved.takes![1]).toEqual({ id: saved.takes![1].id, sceneId: s12, slate: "12A", take: 2, camera: "A", time: "10:00", note: "Keep", shotId: "shot_a", dayId: "d2" });
    // The logger starts again from the day's last take: its scene and shot.
    await page.getByRole("button", { name: /^Day 2/ }).click();
    expect(await page.locator(".take-fields").getByLabel("Slate").inputValue()).toBe("12A");
    await page.getByRole("button", { name: "Remove take 1" }).first().click();
    await expect(page.locator(".toast").textContent()).resolves.toContain("Take 12B-1 removed.");
    await page.locator(".toast").getByRole("button", { name: "Undo" }).click();
    takes = (await stored(app)).takes!;
    expect(takes.map((t) => t.slate)).toEqual(["12A", "12A", "12B"]);
    const [file] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Take log CSV" }).click()]);
    expect(file.suggestedFilename()).toBe("Takes - Take log.csv");
    await file.saveAs(join(out, "takes.csv"));
    const csv = readFileSync(join(out, "takes.csv"), "utf8");
    expect(csv.split("\r\n").slice(0, 2)).toEqual([
      "Day,Scene,Slate,Take,Camera,Time,Length (s),Circled,Status,Shot,Lens,Sound,Note",
      'Day 2,12,12A,1,A,10:00,,,Good,"WS Hall, wide",,,Soft focus',
    ]);
  });

  it("keeps what was typed when the take log is full", async () => {
    const full: Production = {
      ...production,
      // Logged on a day since taken off the board: they count towards the limit without 5,000 rows to draw.
      takes: Array.from({ length: 5000 }, (_, i) => ({ id: `t${i}`, sceneId: s12, slate: `S${Math.floor(i / 999)}`, take: (i % 999) + 1, dayId: "d_gone" })),
    };
    const app = await openApp(site, { ...seed, "quillary.production": JSON.stringify(full) });
    const { page } = app;
    await place(app);
    await page.getByRole("button", { name: /^Day 2/ }).click();
    const logger = page.locator(".take-fields");
    await logger.getByLabel("How it went").selectOption({ label: "No good" });
    const note = logger.getByLabel("Note");
    await note.fill("Boom in shot");
    await note.press("Enter");
    await expect(page.locator(".toast").textContent()).resolves.toContain("The take log holds at most 5,000 takes; this take was not logged.");
    expect(await note.inputValue()).toBe("Boom in shot");
    expect(await logger.getByLabel("How it went").inputValue()).toBe("ng");
    expect((await stored(app)).takes).toHaveLength(5000);
    await app.context.close();
  });

  it("fills the daily report with scenes picked up", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await place(app);
    await page.getByRole("button", { name: /^Day 2/ }).click();
    await page.getByRole("tab", { name: "Daily report" }).click();
    const crewCall = page.getByLabel("Crew call", { exact: true });
    expect(await crewCall.getAttribute("type")).toBe("time");
    await crewCall.fill("07:00");
    await page.getByLabel("Camera wrap", { exact: true }).fill("19:30");
    await page.getByLabel("Lunch", { exact: true }).fill("13:00");
    await page.getByLabel("Lunch", { exact: true }).fill("");
    await page.getByLabel("Progress on 12. HALL").selectOption({ label: "Done" });
    await page.getByLabel("Add a scene shot today that wasn't on the board").selectOption({ label: "13. ROAD" });
    await page.getByLabel("Progress on 13. ROAD").selectOption({ label: "Done" });
    await page.getByLabel("Accidents and injuries").fill("None");
    await page.getByLabel("Weather").fill("Rain");
    await page.getByLabel("Weather").fill("");
    expect(await page.locator(".report-scenes li").allTextContents()).toEqual(
      expect.arrayContaining([expect.stringContaining("13. ROAD · picked up")]),
    );
    expect(await page.locator(".report-totals dd").allTextContents()).toEqual(["2/8 of 1/8", "0 · 0 · 0 circled", "12.5", "2/8 of 3/8 pages", "On schedule"]);
    await page.screenshot({ path: "/tmp/onset-report.png", fullPage: true });
    const save = async (name: string) => {
      const [file] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name }).click()]);
      const path = join(out, file.suggestedFilename());
      await file.saveAs(path);
      return path;
    };
    const pdf = execFileSync("pdftotext", ["-layout", await save("Report PDF"), "-"], { encoding: "utf8" });
    expect(pdf).toMatch(/Day 2/);
    expect(pdf).toMatch(/07:00/);
    expect(pdf).toMatch(/19:30/);
    await page.reload();
    const report = (await stored(app)).reports![0];
    expect(report).toEqual({ id: "dr_d2", dayId: "d2", completed: [s12, s13], partial: [], crewCall: "07:00", cameraWrap: "19:30", safety: "None" });
  });
});
