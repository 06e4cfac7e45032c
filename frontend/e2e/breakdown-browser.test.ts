// The breakdown in a browser, from the place tabs: a scene's sheet, its fields, tags and suggestions,
// removal across scenes, the sheet's PDF; every edit read back after a reload.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production, type Tag } from "../production/production";
import { openApp, startAppSite, type AppPage, type AppSite } from "./appPage";

let site: AppSite;
const out = mkdtempSync(join(tmpdir(), "breakdown-"));
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
  rmSync(out, { recursive: true, force: true });
});

const props15 = "LAMP CHAIR TABLE RADIO CLOCK MIRROR BOTTLE CANDLE ROPE LADDER BUCKET SHOVEL HAMMER KETTLE BLANKET";
const doc = parseFountain(
  `Title: Breakdown Test

INT. FARMHOUSE - NIGHT

${props15.split(" ").map((x) => `She notices the ${x} resting quietly near the old window.`).join("\n\n")}

EXT. BARN - DAY

The gun lies in the hay.

INT. KITCHEN - DAY

Another gun on the table.
`,
  "feature",
);
const [S1, S2, S3] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const tag = (id: string, sceneId: string, category: string, name: string): Tag => ({ id, sceneId, category, name });
const production: Production = {
  ...emptyProduction(),
  tags: [
    tag("t1", S1, "props", "Gun"),
    tag("t2", S2, "props", "gun"),
    tag("t3", S3, "props", "GUN"),
    tag("t4", S1, "cast", "Cal"),
    tag("t5", S1, "cast", "Zed"),
    tag("t6", S1, "cast", "Ann"),
  ],
  elements: [
    { id: "e1", category: "cast", name: "Cal", number: "3" },
    { id: "e2", category: "cast", name: "Ann", number: "1" },
  ],
};

async function openBreakdown(): Promise<AppPage> {
  const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) });
  await app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
  return app;
}
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;

describe("the breakdown", { timeout: 180_000 }, () => {
  it("shows a scene's sheet and keeps its fields, tags and status across a reload", async () => {
    const app = await openBreakdown();
    const { page } = app;
    const sheet = page.getByRole("article");
    await sheet.getByText("Not tagged yet:").waitFor();
    // The heading's own time leads and is not offered again.
    const times = await sheet.getByLabel("Time of day").locator("option").allTextContents();
    expect(times[0]).toBe("NIGHT (from the heading)");
    expect(times.filter((t) => t === "NIGHT")).toEqual([]);
    // Cast in cast-number order, with the number the sheets' PDF and CSV assign to the unnumbered.
    expect(await sheet.getByRole("region", { name: "Cast" }).locator(".tag-name").allTextContents()).toEqual(["1 Ann", "2 Zed", "3 Cal"]);
    expect(await sheet.locator(".sheet-fields .sheet-field > span").allTextContents()).toEqual([
      "Script day", "Time of day", "Prep time", "Shoot time", "Screen time", "Episode", "Location", "Unit", "Sequence", "Synopsis",
    ]);
    // At most 12 chips, but "Add all" counts every suggestion.
    const all = Number((await sheet.getByRole("button", { name: /^Add all \d+$/ }).textContent())!.replace("Add all ", ""));
    expect(all).toBeGreaterThanOrEqual(15);
    expect(await sheet.locator(".suggested-tags .chip").count()).toBe(12);
    await page.screenshot({ path: "/tmp/breakdown.png", fullPage: true });

    await sheet.getByLabel("Breakdown status").selectOption("doing");
    await sheet.getByLabel("Script day").fill("Night 1");
    await sheet.getByLabel("Name").fill("Old lantern");
    await sheet.getByRole("button", { name: "Add", exact: true }).click();
    await sheet.getByLabel("How many Old lantern").fill("2");
    await sheet.getByRole("button", { name: "Remove Gun from this scene" }).click();
    await sheet.getByText("Removed Gun from this scene. It's also in 2 other scenes.").waitFor();
    await sheet.getByRole("button", { name: "Keep the others" }).click();

    await page.reload();
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
    expect(await page.getByLabel("Script day").inputValue()).toBe("Night 1");
    const p = await stored(app);
    expect(p.sceneBreakdowns.find((b) => b.sceneId === S1)).toMatchObject({ status: "doing", scriptDay: "Night 1" });
    expect(p.tags.filter((t) => t.sceneId === S1 && t.category === "props").map((t) => [t.name, t.quantity])).toEqual([["Old lantern", 2]]);
    expect(p.tags.filter((t) => t.name.toLowerCase() === "gun")).toHaveLength(2);
    expect(await page.getByText("0 of 3 scenes done").count()).toBe(1);
    await app.context.close();
  });

  it("keeps the scene list, the flags and the tags in step with the sheet while its synopsis is typed", async () => {
    const app = await openBreakdown();
    const { page } = app;
    const sheet = page.getByRole("article");
    const scenes = page.getByRole("navigation", { name: "Scenes" });
    const row = (n: number) => scenes.getByRole("listitem").nth(n);
    await sheet.getByPlaceholder("One line: what happens").pressSequentially("She waits by the window.");
    // Written within the 400 ms of the first key, the whole line.
    await expect.poll(async () => (await stored(app)).sceneBreakdowns.find((b) => b.sceneId === S1)?.synopsis).toBe("She waits by the window.");

    await sheet.getByLabel("Breakdown status").selectOption("done");
    await row(0).getByLabel("Done").waitFor();
    await page.getByText("1 of 3 scenes done").waitFor();
    expect(await row(0).locator(".day-list-date").textContent()).toBe("4");
    await sheet.getByLabel("Name").fill("Old lantern");
    await sheet.getByRole("button", { name: "Add", exact: true }).click();
    await expect.poll(() => row(0).locator(".day-list-date").textContent()).toBe("5");
    await sheet.getByLabel("Add a flag").selectOption("stunts");
    await sheet.getByRole("group", { name: "Safety and permit flags" }).getByRole("button", { name: "Stunts" }).click();
    await expect.poll(() => sheet.getByRole("group", { name: "Safety and permit flags" }).getByRole("button", { name: "Stunts" }).count()).toBe(0);

    // Another scene's sheet starts empty; back on the first, its synopsis is there.
    await row(1).getByRole("button").click();
    await sheet.getByRole("heading", { name: /BARN/ }).waitFor();
    expect(await sheet.getByPlaceholder("One line: what happens").inputValue()).toBe("");
    await row(0).getByRole("button").click();
    expect(await sheet.getByPlaceholder("One line: what happens").inputValue()).toBe("She waits by the window.");
    expect(await row(0).getByRole("button").getAttribute("aria-current")).toBe("true");
    const p = await stored(app);
    expect(p.sceneBreakdowns.find((b) => b.sceneId === S1)).toMatchObject({ status: "done", synopsis: "She waits by the window." });
    await app.context.close();
  });

  it("removes a tag from every scene on request, and downloads the sheet as a PDF", async () => {
    const app = await openBreakdown();
    const { page } = app;
    const sheet = page.getByRole("article");
    await sheet.getByRole("button", { name: "Remove Gun from this scene" }).click();
    await sheet.getByRole("button", { name: "Remove it from every scene" }).click();
    await expect.poll(async () => (await stored(app)).tags.filter((t) => t.name.toLowerCase() === "gun").length).toBe(0);
    const [pdf] = await Promise.all([page.waitForEvent("download"), sheet.getByRole("button", { name: "This sheet as PDF" }).click()]);
    expect(pdf.suggestedFilename()).toBe("Breakdown Test breakdown sc 1.pdf");
    await pdf.saveAs(join(out, "sheet.pdf"));
    const text = execFileSync("pdftotext", [join(out, "sheet.pdf"), "-"]).toString();
    expect(text).toContain("FARMHOUSE");
    // The same cast numbers as the sheet on screen.
    expect(text.match(/\d\. (Ann|Zed|Cal)/g)).toEqual(["1. Ann", "2. Zed", "3. Cal"]);
    await app.context.close();
  });

  it("offers a scene's suggestions on its sheet at once, and the script's count once the sheet is shown", async () => {
    const app = await openBreakdown();
    const { page } = app;
    const sheet = page.getByRole("article");
    const chips = () => sheet.locator(".suggested-tags .chip").allTextContents();
    const offered = await chips();
    expect(offered.slice(0, 3)).toEqual(["Lamp", "Chair", "Table"]);
    const all = (await sheet.getByRole("button", { name: /^Add all \d+$/ }).textContent())!;
    // The page's clock moves past the first frame: the script's list is worked out and counted.
    const views = page.getByRole("group", { name: "Breakdown view" });
    const suggestions = views.getByRole("button", { name: /^Suggestions/ });
    await page.clock.runFor(1_000);
    await expect.poll(() => suggestions.textContent()).toMatch(/^Suggestions \d+$/);
    const count = Number((await suggestions.textContent())!.replace("Suggestions ", ""));
    expect(count).toBeGreaterThanOrEqual(Number(all.replace("Add all ", "")));
    expect([await chips(), await sheet.getByRole("button", { name: /^Add all \d+$/ }).textContent()]).toEqual([offered, all]);
    await suggestions.click();
    await page.getByText(`${count} suggestions across the script.`).waitFor();
    const farmhouse = page.getByRole("region", { name: "1. INT. FARMHOUSE - NIGHT" }).locator(".tag-name");
    expect(`Add all ${await farmhouse.count()}`).toBe(all);
    expect((await farmhouse.allTextContents()).slice(0, 12)).toEqual(offered);
    await app.context.close();
  });

  it("lists every scene of a long script, the picked one at once, and opens the sheet of the last", async () => {
    const long = parseFountain("Title: Long\n\n" + Array.from({ length: 130 }, (_, i) => `INT. ROOM ${i + 1} - DAY\n\nA LAMP in room ${i + 1}.\n`).join("\n"), "feature");
    const app = await openApp(site, { "quillary.draft": JSON.stringify(long) });
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
    const list = page.getByRole("navigation", { name: "Scenes" });
    const scenes = list.getByRole("button");
    expect(await scenes.first().getAttribute("aria-current")).toBe("true");
    await page.clock.runFor(1_000);
    await expect.poll(() => scenes.count()).toBe(130);
    // Only the scenes near the view are drawn; the others stand in with their words and their height.
    const items = list.getByRole("listitem");
    const drawn = await items.locator(":scope:not([data-stub])").count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(80);
    expect(await items.nth(119).getAttribute("data-stub")).toBe("1");
    expect(await scenes.nth(119).textContent()).toBe("Not started 120. INT. ROOM 120 - DAY 0");
    const heights = await list.evaluate((nav) => [...new Set([...nav.querySelectorAll("li")].map((li) => Math.round(li.getBoundingClientRect().height)))]);
    expect(heights).toHaveLength(1);
    // Focus on a stand-in draws it in place, and Tab goes on to the next.
    await scenes.nth(119).evaluate((b: HTMLElement) => b.focus({ preventScroll: true }));
    await expect.poll(() => items.nth(119).getAttribute("data-stub")).toBe(null);
    const focused = () => page.evaluate(() => document.activeElement?.querySelector(".scene-label")?.textContent);
    expect(await focused()).toBe("120. INT. ROOM 120 - DAY");
    await page.keyboard.press("Tab");
    await expect.poll(focused).toBe("121. INT. ROOM 121 - DAY");
    await scenes.last().click();
    const sheet = page.getByRole("article");
    await sheet.getByText("ROOM 130").first().waitFor();
    expect(await sheet.locator(".suggested-tags .chip").allTextContents()).toEqual(["Lamp"]);
    expect(await scenes.last().getAttribute("aria-current")).toBe("true");
    // Each key typed in the far scene's synopsis is kept, and its row stays drawn.
    await sheet.getByPlaceholder("One line: what happens").pressSequentially("Lights out.");
    const last = long.blocks.filter((b) => b.type === "scene_heading").at(-1)!.id;
    await expect.poll(async () => (await stored(app)).sceneBreakdowns.find((b) => b.sceneId === last)?.synopsis).toBe("Lights out.");
    expect(await items.last().getAttribute("data-stub")).toBe(null);
    await app.context.close();
  });

  it("adds suggestions from the suggestions view with a changed category, and skips others", async () => {
    const app = await openBreakdown();
    const { page } = app;
    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: /^Suggestions/ }).click();
    await page.getByText(/^\d+ suggestions across the script\./).waitFor();
    const scene = page.getByRole("region", { name: "1. INT. FARMHOUSE - NIGHT" });
    await scene.getByLabel("Category for Lamp").selectOption("set_dressing");
    await scene.getByRole("listitem").filter({ hasText: "Lamp" }).getByRole("button", { name: "Add" }).click();
    await scene.getByRole("listitem").filter({ hasText: "Chair" }).getByRole("button", { name: "Skip" }).click();
    await expect.poll(async () => (await stored(app)).tags.find((t) => t.name === "Lamp")?.category).toBe("set_dressing");
    expect(await scene.getByText("Chair", { exact: true }).count()).toBe(0);
    // What was added stops being suggested once the list is recomputed.
    await expect.poll(() => scene.getByText("Lamp", { exact: true }).count()).toBe(0);
    await page.screenshot({ path: "/tmp/breakdown-suggestions.png", fullPage: true });
    await app.context.close();
  });

  it("shows a commercial row's length, and no time of day from a heading it does not have", async () => {
    const spot = {
      id: "doc_spot",
      format: "commercial",
      titlePage: { title: "A spot" },
      spot: { length: 30 },
      blocks: [{ id: "a0", type: "av_row", text: "OPEN ON: a kitchen at dawn.", audio: "ANNCR (V.O.): Mornings.", seconds: 20 }],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(spot) });
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
    const sheet = page.getByRole("article");
    const facts = await sheet.locator(".facts > div").evaluateAll((els) => els.map((e) => [e.querySelector("dt")!.textContent, e.querySelector("dd")!.textContent]));
    expect(facts).toEqual([["Sheet", "1"], ["Scene", "1"], ["Int / Ext", "–"], ["Day / Night", "–"], ["Length", ":20"], ["Set", "OPEN ON: a kitchen at dawn."]]);
    expect((await sheet.getByLabel("Time of day").locator("option").allTextContents())[0]).toBe("From the heading");
    await sheet.getByLabel("Time of day").selectOption("DAWN");
    expect(await sheet.locator(".facts > div").nth(3).locator("dd").textContent()).toBe("DAWN");
    await app.context.close();
  });
});
