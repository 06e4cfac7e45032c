// The call sheets in a browser, from the place tabs: drafting a day's sheet, editing it, calling
// people, and the call sheet and sides PDFs; every edit read back after a reload.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Contact, type Production, type Schedule } from "../production/production";
import { openApp, startAppSite, type AppPage, type AppSite } from "./appPage";

let site: AppSite;
const out = mkdtempSync(join(tmpdir(), "callsheets-"));
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
  rmSync(out, { recursive: true, force: true });
});

const script = ["A", "B", "C"]
  .map((x) => `INT. PLACE ${x} - DAY\n\nAction in ${x}.\n\nMARA\nLine ${x}.\n`)
  .join("\n");
const doc = parseFountain(`Title: Sheet/Test\n\n${script}`, "feature");
const [A, B, C] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const board: Schedule = {
  id: "sched_1",
  name: "Shooting schedule",
  days: [{ id: "d1", label: "Day 1", date: "2026-03-10" }, { id: "d2", label: "Day 2" }],
  strips: [
    { kind: "scene", sceneId: A },
    { kind: "scene", sceneId: C },
    { kind: "day_break", dayId: "d1" },
    { kind: "scene", sceneId: B },
    { kind: "day_break", dayId: "d2" },
  ],
};
const contacts = [
  { id: "person_1", name: "Mara Vell", role: "Actor", character: "MARA" },
  { id: "person_2", name: "Jo Park", role: "Gaffer" },
] as Contact[];

async function openSheets(script = doc): Promise<AppPage> {
  const production: Production = { ...emptyProduction(), schedules: [board], contacts };
  const app = await openApp(site, { "quillary.draft": JSON.stringify(script), "quillary.production": JSON.stringify(production) });
  await app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Call sheets" }).click();
  return app;
}
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;

describe("the call sheets", { timeout: 180_000 }, () => {
  it("drafts a sheet, keeps edits and an emptied call across a reload, and exports the sheet and sides", async () => {
    const app = await openSheets();
    const { page } = app;
    await page.screenshot({ path: "/tmp/callsheet-start.png", fullPage: true });
    await page.getByText("2 scenes, 3/8 pages. A draft fills in the scenes").waitFor();
    await page.getByRole("button", { name: "Draft the call sheet" }).click();
    await page.getByLabel("General call").waitFor();
    expect((await stored(app)).callSheets[0]).toMatchObject({ dayId: "d1", generalCall: "7:00 AM" });
    expect(await page.getByRole("button", { name: "Sun and weather" }).getAttribute("title")).toBe(
      "Put a location for this day on the map (Plan › Locations) first",
    );

    await page.getByLabel("Weather").fill("Clear, 68°F");
    await page.getByLabel("Notes").fill("Park on Mill Road.");
    await page.getByLabel("General call").fill("");
    await page.getByLabel("Call someone").selectOption({ label: "Jo Park · Gaffer" });
    await page.getByLabel("Call time for Jo Park").waitFor();
    await page.screenshot({ path: "/tmp/callsheet.png", fullPage: true });
    await page.reload();
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Call sheets" }).click();
    expect(await page.getByLabel("Weather").inputValue()).toBe("Clear, 68°F");
    const sheet = (await stored(app)).callSheets[0];
    expect(sheet.generalCall).toBe("");
    expect(sheet.notes).toBe("Park on Mill Road.");
    expect(sheet.people.find((p) => p.contactId === "person_2")).toEqual({ contactId: "person_2", callTime: "", status: "pending" });

    const [pdf] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export PDF" }).click()]);
    expect(pdf.suggestedFilename()).toBe("Sheet Test - Day 1.pdf");
    await pdf.saveAs(join(out, "sheet.pdf"));
    expect(execFileSync("pdftotext", [join(out, "sheet.pdf"), "-"]).toString()).toContain("Park on Mill Road.");

    const [sides] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Sides PDF" }).click()]);
    expect(sides.suggestedFilename()).toBe("Sheet Test - Sides - Day 1.pdf");
    await sides.saveAs(join(out, "sides.pdf"));
    expect(execFileSync("pdftotext", [join(out, "sides.pdf"), "-"]).toString()).toContain("SIDES - DAY 1 - 2026-03-10 - SC. 1, 3");

    // An undated day with a sheet reads "Sheet ready".
    await page.getByRole("button", { name: /^Day 2/ }).click();
    await page.getByRole("button", { name: "Draft the call sheet" }).click();
    await page.getByRole("button", { name: "Day 2 Sheet ready" }).waitFor();
    expect(await page.getByRole("button", { name: "Sun and weather" }).getAttribute("title")).toBe(
      "Give the day a date on the stripboard first",
    );
    await app.context.close();
  });

  it("says before writing the sides that characters print as ?, and writes them when asked", async () => {
    const waves = { ...doc, blocks: doc.blocks.map((b) => (b.type === "dialogue" ? { ...b, text: `${b.text} 👋 Ωmega` } : b)) };
    const app = await openSheets(waves);
    const { page } = app;
    let downloads = 0;
    page.on("download", () => void downloads++);
    await page.getByRole("button", { name: "Sides PDF" }).click();
    const toast = page.locator(".toast");
    // The page holds all three scenes, the one of another day crossed out.
    await toast.getByText("6 characters can't be printed in Courier and show as ?").waitFor();
    expect(downloads).toBe(0);
    const [sides] = await Promise.all([page.waitForEvent("download"), toast.getByRole("button", { name: "Export anyway" }).click()]);
    expect(sides.suggestedFilename()).toBe("Sheet Test - Sides - Day 1.pdf");
    await sides.saveAs(join(out, "waves.pdf"));
    expect(execFileSync("pdftotext", [join(out, "waves.pdf"), "-"]).toString()).toContain("Line A. ? ?mega");
    await app.context.close();
  });

  it("plans shots numbered after the scene, ticks them off, and keeps them across a reload", async () => {
    const app = await openSheets();
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Shot list" }).click();
    await page.getByRole("button", { name: "Add a shot" }).click();
    await page.getByRole("button", { name: "Add a shot" }).click();
    await page.getByLabel("Camera move").first().selectOption("dolly");
    await page.getByLabel("Lens").first().fill("35mm");
    await page.getByLabel("What we see").first().fill("Mara at the door");
    await page.getByLabel("Shot 1B done").check();
    await page.getByLabel("Camera move").first().selectOption("");
    await page.getByLabel("Lens").first().fill("");
    await page.getByLabel("What we see").first().fill("");
    await page.screenshot({ path: "/tmp/shots.png", fullPage: true });
    await page.reload();
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Shot list" }).click();
    expect(await page.getByRole("navigation", { name: "Scenes" }).getByRole("button").first().textContent()).toBe("1. INT. PLACE A - DAY1/2");
    const shots = (await stored(app)).shots.map(({ id, sceneId, ...rest }) => (expect(id).toMatch(/^shot_[0-9a-f]{16}$/), expect(sceneId).toBe(A), rest));
    expect(shots).toEqual([
      { number: "1A", size: "WS", description: "" },
      { number: "1B", size: "WS", description: "", done: true },
    ]);
    await app.context.close();
  });

  it("shows each shot's number, size, move and lens whole, down to the smallest window", async () => {
    const app = await openSheets();
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Shot list" }).click();
    await page.getByRole("button", { name: "Add a shot" }).click();
    await page.getByLabel("Shot number").fill("12AB");
    await page.getByLabel("Lens").fill("35mm");
    await page.getByLabel("What we see").fill("Mara at the door, the long corridor behind her and the rain on the glass");
    for (const width of [1024, 1280, 1440]) {
      await page.setViewportSize({ width, height: 800 });
      // Each text, measured in its field's own font, fits inside the field (a select's beside its arrow):
      // every choice of the size and move, the number and the lens as typed.
      const cut = await page.locator(".shot-list table").evaluate((table) => {
        const ctx = document.createElement("canvas").getContext("2d")!;
        const fields = [...table.querySelectorAll<HTMLInputElement | HTMLSelectElement>(":scope > tbody :is(select, input[aria-label='Shot number'], input[aria-label='Lens'])")];
        return fields.flatMap((field) => {
          const style = getComputedStyle(field);
          ctx.font = style.font;
          const arrow = field instanceof HTMLSelectElement ? 18 : 0;
          const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - arrow;
          const texts = field instanceof HTMLSelectElement ? [...field.options].map((o) => o.text) : [field.value];
          return texts.filter((t) => ctx.measureText(t).width > room).map((t) => `${field.getAttribute("aria-label")}: ${t}`);
        });
      });
      expect(cut, `at ${width} px`).toEqual([]);
      // Nothing is drawn past the card: a table wider than it scrolls inside it.
      const spill = await page.locator(".shot-list table").evaluate((table) => {
        const card = table.closest(".sheet-main")!.getBoundingClientRect();
        for (let el = table.parentElement; el && !el.classList.contains("sheet-main"); el = el.parentElement)
          if (/auto|scroll/.test(getComputedStyle(el).overflowX)) return Math.max(0, el.getBoundingClientRect().right - card.right);
        return Math.max(0, table.getBoundingClientRect().right - card.right);
      });
      expect(spill, `at ${width} px`).toBe(0);
    }
    await app.context.close();
  });
});
