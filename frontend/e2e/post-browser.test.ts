// The post-production screen in a browser, from the place tabs: the lists' edge cases as one table,
// credits drafted, typed and swapped, the SubRip file parsed and the PDFs read back as text.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type AdrCue, type Production } from "../production/production";
import { openApp, type AppPage } from "./appPage";
import { appSiteForFile, scratchFolderForFile } from "./siteFixture";

const site = appSiteForFile(180_000);
const out = scratchFolderForFile("post-");

const doc = parseFountain(
  "Title: Post Test\n\nINT. HALL - DAY #4#\n\nMAYA\nWhere were you?\n\nJO (V.O.)\nOut.\n\nMAYA (CONT'D)\nAll night?\nSay it.\n\nEXT. ROAD - NIGHT #5#\n\nJO\nDrive.\n",
  "feature",
);
const adr = (id: string, number: string): AdrCue => ({ id, number, character: "MAYA", line: "Hm.", reason: "noise", status: "to_record" });
const production: Production = {
  ...emptyProduction(),
  vfxShots: ["VFX_001", "VFX_002", "VFX_003"].map((code, i) => ({ id: `vfx_${i}`, code, description: "", status: "not_started" as const })),
  editNotes: [
    { id: "en_a", timecode: "01:02:00:00", text: "Later" },
    { id: "en_b", timecode: "01:00:30:00", text: "Earlier" },
  ],
  adr: [adr("adr_a", "MAY 10"), adr("adr_b", "MAY 2")],
  contacts: [
    { id: "person_1", name: "Mara Vell", role: "Cast", character: "MAYA" },
    { id: "person_2", name: "Gus Holt", role: "Gaffer", department: "Electric" },
    { id: "person_3", name: "Ida Ruiz", role: "Director of photography", department: "Camera" },
  ],
};
const seed = { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) };
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;
const openPost = async (page: Page) => {
  await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Edit, sound and delivery" }).click();
  await page.locator(".post-screen").waitFor();
};
const tab = (page: Page, name: string) => page.getByRole("tab", { name, exact: true }).click();
async function download(page: Page, click: () => Promise<void>): Promise<string> {
  const [file] = await Promise.all([page.waitForEvent("download"), click()]);
  const path = join(out, file.suggestedFilename());
  await file.saveAs(path);
  return path;
}

describe("post-production", { timeout: 180_000 }, () => {
  it("holds the lists' edge cases", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await openPost(page);
    const cases: [string, () => Promise<void>][] = [
      [
        "a new note takes the latest timecode; an unreadable one is marked and kept",
        async () => {
          expect(await page.locator(".post-table tbody tr").getByLabel("Note").evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value))).toEqual([
            "Earlier",
            "Later",
          ]);
          await page.getByRole("button", { name: "Add note" }).click();
          const added = (await stored(app)).editNotes[2];
          expect(added).toMatchObject({ timecode: "01:02:00:00", text: "" });
          const cell = page.locator(".post-table tbody tr").nth(2).getByLabel("Timecode");
          await cell.fill("1:02");
          expect(await cell.getAttribute("aria-invalid")).toBe("true");
          expect((await stored(app)).editNotes[2].timecode).toBe("1:02");
          expect(await page.locator(".board-count").textContent()).toBe("3 open");
          // The scene choice builds its options once it is reached.
          const scene = page.locator(".post-table tbody tr").first().getByLabel("Scene");
          await scene.focus();
          await scene.selectOption({ label: "5. EXT. ROAD - NIGHT" });
          await page.keyboard.press("Tab");
          expect(await scene.locator("option").allTextContents()).toEqual(["No scene", "4. INT. HALL - DAY", "5. EXT. ROAD - NIGHT"]);
          expect((await stored(app)).editNotes.find((n) => n.id === "en_b")?.sceneId).toBeDefined();
          await scene.selectOption({ label: "No scene" });
          expect((await stored(app)).editNotes.find((n) => n.id === "en_b")).toEqual({ id: "en_b", timecode: "01:00:30:00", text: "Earlier" });
        },
      ],
      [
        "three shots propose VFX_004; frames keep their digits",
        async () => {
          await tab(page, "VFX shots");
          await page.getByRole("button", { name: "Add shot" }).click();
          const row = page.locator(".post-table tbody tr").nth(3);
          expect(await row.getByLabel("Shot").inputValue()).toBe("VFX_004");
          await row.getByLabel("Frames").pressSequentially("12a34");
          await page.locator(".post-table tbody tr").nth(0).getByLabel("Frames").fill("99999999");
          await row.getByLabel("Vendor").fill("Mill");
          await row.getByLabel("Vendor").fill("");
          const shots = (await stored(app)).vfxShots;
          expect(shots[3]).toEqual({ id: shots[3].id, code: "VFX_004", description: "", status: "not_started", frames: 1234, vendor: "" });
          expect(shots[0].frames).toBe(9_999_999);
          expect(await page.locator(".board-count").textContent()).toBe("0 of 4 final · 10,001,233 frames");
          await page.locator(".post-table tbody tr").nth(1).getByRole("button", { name: "Remove" }).click();
          await page.getByRole("button", { name: "Add shot" }).click();
          expect((await stored(app)).vfxShots.map((s) => s.code)).toEqual(["VFX_001", "VFX_003", "VFX_004", "VFX_005"]);
        },
      ],
      [
        "music cues number on and the clearance is removed when not started",
        async () => {
          await tab(page, "Music cues");
          expect(await page.getByText("No cues yet.").count()).toBe(1);
          await page.getByRole("button", { name: "Add cue" }).click();
          const row = page.locator(".post-table tbody tr").first();
          await row.getByLabel("In").fill("01:00:10:00");
          await row.getByLabel("Out").fill("01:01:40:12");
          await row.getByLabel("Clearance").selectOption({ label: "Cleared" });
          expect(await row.locator(".length").textContent()).toBe("1:31");
          expect(await page.locator(".board-count").textContent()).toBe("1 of 1 cleared");
          await row.getByLabel("Clearance").selectOption({ label: "Not started" });
          const [cue] = (await stored(app)).musicCues;
          expect(cue).toEqual({ id: cue.id, number: "1M1", title: "", timeIn: "01:00:10:00", timeOut: "01:01:40:12", use: "BI" });
        },
      ],
      [
        "ADR cues sort MAY 2 before MAY 10 and a speech is added once",
        async () => {
          await tab(page, "ADR");
          expect(await page.locator(".post-table tbody tr").getByLabel("Cue").evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value))).toEqual([
            "MAY 2",
            "MAY 10",
          ]);
          await page.getByLabel("Add lines from the script for").selectOption("MAYA");
          const speeches = page.locator(".adr-speeches li");
          expect(await speeches.allTextContents()).toEqual(["Sc. 4Where were you?Add", "Sc. 4All night? Say it.Add"]);
          await speeches.nth(1).getByRole("button", { name: "Add" }).click();
          expect(await speeches.nth(1).getByRole("button").textContent()).toBe("Added");
          expect(await speeches.nth(1).getByRole("button").isDisabled()).toBe(true);
          await page.getByRole("button", { name: "Add cue" }).click();
          const cues = (await stored(app)).adr!;
          expect(cues.slice(2).map((c) => [c.character, c.line, c.reason, c.sceneId !== undefined, c.blockId !== undefined])).toEqual([
            ["MAYA", "All night? Say it.", "noise", true, true],
            ["MAYA", "", "performance", false, false],
          ]);
          const first = page.locator(".post-table tbody tr").first();
          await first.getByLabel("In", { exact: true }).fill("01:00:00:00");
          await first.getByLabel("In", { exact: true }).fill("");
          await first.getByLabel("Line as shot").fill("");
          expect((await stored(app)).adr!.find((c) => c.number === "MAY 2")).toEqual({ ...adr("adr_b", "MAY 2"), line: "" });
        },
      ],
      [
        "captions start at 1:00:00, and 1:60:00 is invalid and starts at 0",
        async () => {
          await tab(page, "Captions");
          const start = page.getByLabel("First caption at");
          const firstTime = page.locator(".caption-time").first();
          expect(await page.locator(".board-count").textContent()).toMatch(/^4 captions · about 0:\d\d$/);
          await start.fill("1:00:00");
          expect(await firstTime.textContent()).toBe("60:00");
          await start.fill("1:60:00");
          expect(await start.getAttribute("aria-invalid")).toBe("true");
          expect(await firstTime.textContent()).toBe("0:00");
          expect(await page.locator(".caption-lines").first().textContent()).toBe("MAYA: Where were you?");
        },
      ],
      [
        "the usual deliverables are added once",
        async () => {
          await tab(page, "Deliverables");
          await page.getByRole("button", { name: "Add the usual list" }).click();
          const once = (await stored(app)).deliverables.length;
          await page.getByRole("button", { name: "Add the usual list" }).click();
          expect(once).toBe(12);
          expect((await stored(app)).deliverables).toHaveLength(12);
          await page.locator(".post-table tbody tr").first().getByLabel("Status").selectOption({ label: "Accepted" });
          expect(await page.locator(".board-count").textContent()).toBe("1 of 12 delivered");
        },
      ],
    ];
    for (const [i, [name, run]] of cases.entries()) {
      try {
        await run();
        await page.screenshot({ path: `/tmp/post-case-${i}.png`, fullPage: true });
      } catch (e) {
        throw new Error(`${name}: ${(e as Error).message}`);
      }
    }
    await page.screenshot({ path: "/tmp/post-deliverables.png", fullPage: true });
    await page.reload();
    await openPost(page);
    const after = await stored(app);
    expect([after.editNotes.length, after.vfxShots.length, after.musicCues.length, after.adr?.length, after.deliverables.length]).toEqual([3, 4, 1, 4, 12]);
  });

  it("drafts, types and swaps credits, and exports the files", async () => {
    const app = await openApp(site, seed);
    const { page } = app;
    await openPost(page);
    await tab(page, "Credits");
    await page.getByRole("button", { name: "Draft from cast and crew" }).click();
    expect(await page.getByLabel("Section heading").evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value))).toEqual(["Cast", "Camera", "Electric"]);
    const names = page.locator(".credit-section").nth(1).getByLabel("Names").first();
    await names.fill("");
    await names.pressSequentially("Ida Ruiz,  Lee Park, ");
    expect(await names.inputValue()).toBe("Ida Ruiz, Lee Park, ");
    expect((await stored(app)).credits![1].entries[0].names).toEqual(["Ida Ruiz", "Lee Park", ""]);
    await page.locator(".credit-section").nth(1).getByLabel("Role").first().focus();
    expect((await stored(app)).credits![1].entries[0].names).toEqual(["Ida Ruiz", "Lee Park"]);
    await page.locator(".credit-section").nth(2).getByRole("button", { name: "Move up" }).click();
    expect(await page.locator(".credit-section").first().getByRole("button", { name: "Move up" }).isDisabled()).toBe(true);
    expect(await page.locator(".credit-section").last().getByRole("button", { name: "Move down" }).isDisabled()).toBe(true);
    await page.getByRole("button", { name: "Add missing departments" }).click();
    await page.getByRole("button", { name: "Add a section" }).click();
    await page.screenshot({ path: "/tmp/post-credits.png", fullPage: true });
    const text = readFileSync(await download(page, () => page.getByRole("button", { name: "Text", exact: true }).click()), "utf8");
    expect(text.split("\n\n\n").map((s) => s.split("\n")[0])).toEqual(["CAST", "ELECTRIC", "CAMERA", "SPECIAL THANKS"]);
    const creditsPdf = await download(page, () => page.getByRole("button", { name: "PDF", exact: true }).click());
    expect(execFileSync("pdftotext", ["-layout", creditsPdf, "-"], { encoding: "utf8" })).toMatch(/Lee Park/);

    await tab(page, "Captions");
    const srt = readFileSync(await download(page, () => page.getByRole("button", { name: "Download .srt" }).click()), "utf8");
    const blocks = srt.trim().split(/\r\n\r\n/).map((b) => b.split("\r\n"));
    expect(blocks).toHaveLength(4);
    for (const [i, [n, times, ...lines]] of blocks.entries()) {
      expect(Number(n)).toBe(i + 1);
      expect(times).toMatch(/^\d\d:\d\d:\d\d,\d{3} --> \d\d:\d\d:\d\d,\d{3}$/);
      expect(lines.length).toBeGreaterThan(0);
    }
    expect(blocks[0][2]).toBe("MAYA: Where were you?");

    await tab(page, "Music cues");
    await page.getByRole("button", { name: "Add cue" }).click();
    const row = page.locator(".post-table tbody tr").first();
    await row.getByLabel("Title").fill("Night Drive");
    await row.getByLabel("Composer").fill("R. Vance");
    await row.getByLabel("In").fill("01:00:10:00");
    await row.getByLabel("Out").fill("01:01:40:12");
    const sheet = await download(page, () => page.getByRole("button", { name: "Cue sheet (PDF)" }).click());
    const sheetText = execFileSync("pdftotext", ["-layout", sheet, "-"], { encoding: "utf8" });
    expect(sheetText).toMatch(/1M1\s+Night Drive\s+R\. Vance/);
    const csv = readFileSync(await download(page, () => page.getByRole("button", { name: "Cue sheet (CSV)" }).click()), "utf8");
    expect(csv.split("\r\n")[1]).toContain("1M1,Night Drive,R. Vance");

    await page.reload();
    await openPost(page);
    await tab(page, "Credits");
    expect(await page.getByLabel("Section heading").evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value))).toEqual([
      "Cast",
      "Electric",
      "Camera",
      "Special thanks",
    ]);
  });
});
