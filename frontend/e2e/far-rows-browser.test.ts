// The long lists that draw only what is near the view, reached from the place tabs: a row far out of
// view is in the browser's accessibility tree with its words, as a screen reader reads it, and the
// browser's find reaches it. A far page of the page view keeps its name and carries its words as its
// description, which it drops once drawn.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production, type Schedule } from "../production/production";
import { openApp, openPlace as goTo, type AppPage } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const count = 200;
const doc = parseFountain(
  "Title: Far\n\n" + Array.from({ length: count }, (_, i) => `INT. ROOM ${i + 1} - DAY\n\nAction ${i + 1}.\n\nMARA\nLine ${i + 1}.\n`).join("\n"),
  "feature",
);
const headings = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const board: Schedule = {
  id: "sched_1",
  name: "Shooting schedule",
  days: [{ id: "d1", label: "Day 1", date: "2026-03-02" }],
  strips: [{ kind: "scene", sceneId: headings[0] }, { kind: "day_break", dayId: "d1" }, ...headings.slice(1).map((sceneId) => ({ kind: "scene" as const, sceneId }))],
};
const production: Production = {
  ...emptyProduction(),
  schedules: [board],
  contacts: Array.from({ length: 300 }, (_, i) => ({ id: `person_${i}`, name: `Person ${i}`, role: "Crew" })),
};

interface AxNode {
  role?: { value: string };
  name?: { value: string };
  description?: { value: string };
  ignored?: boolean;
}

/** The page's accessible nodes of one of `roles`, as the browser gives them to a screen reader. */
async function accessibleNodes(page: Page, roles: string[]): Promise<{ name: string; description: string }[]> {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = (await cdp.send("Accessibility.getFullAXTree")) as { nodes: AxNode[] };
  await cdp.detach();
  return nodes.filter((n) => !n.ignored && roles.includes(n.role?.value ?? "")).map((n) => ({ name: n.name?.value ?? "", description: n.description?.value ?? "" }));
}

/** The names of the page's accessible nodes of one of `roles`. */
const accessibleNames = async (page: Page, roles: string[]) => (await accessibleNodes(page, roles)).map((n) => n.name);

const lists = [
  { place: "Breakdown", items: "nav[aria-label=Scenes] li", roles: ["button"], far: "Not started 199. INT. ROOM 199 - DAY 0", find: "199. INT. ROOM 199" },
  { place: "Cast and crew", items: ".contacts > tbody > tr", roles: ["cell"], far: "Person 299, Crew", find: "Person 299" },
  { place: "Stripboard", items: ".strips > li[data-strip-index]", roles: ["listitem"], far: "Scene 199: INT. ROOM 199 - DAY", find: "ROOM 199 DAY" },
  { place: "Outline and beats", items: ".outline-rows > li", roles: ["StaticText"], far: "199 INT. ROOM 199 - DAY 2/8 pg · MARA", find: "INT. ROOM 199 - DAY 2/8" },
];

/** The app over the far rows' script and production at 1,440 × 900, on the place titled `place`. */
async function openPlace(place: string): Promise<AppPage> {
  const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) });
  await app.page.setViewportSize({ width: 1440, height: 900 });
  await app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: place, exact: true }).click();
  return app;
}

/** Whether the browser's find, from no selection, goes to `words`. */
const finds = (page: Page, words: string) =>
  page.evaluate((w) => {
    window.getSelection()?.removeAllRanges();
    return (window as unknown as { find: (s: string) => boolean }).find(w);
  }, words);

// Lists that draw their items whole, a screenful with the place and the rest in goes after it.
const inGoes = [
  { place: "Script", items: ".scene-cards .scene-card", last: "ROOM 200", find: null },
  { place: "Shot list", items: "nav[aria-label=Scenes] li button", last: "200. INT. ROOM 200 - DAY", find: "200. INT. ROOM 200" },
];

describe("rows far out of view", { timeout: 300_000 }, () => {
  it("Script: a far scene opened from its card, left for another place and come back to keeps the page unshifted, the caret in its scene and its card in view", async () => {
    const { page, context } = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) });
    const cards = page.locator(".scene-cards .scene-card");
    await expect.poll(async () => (await page.clock.runFor(100), cards.count())).toBe(count);
    const current = page.locator(".scene-cards .scene-card[aria-current]");
    const heading = page.locator(".ProseMirror").getByText("INT. ROOM 151 - DAY", { exact: true });
    const workspace = page.locator("main.workspace");
    // The heading stands in the middle third of the work area, the scroll there ended.
    const centred = async () => {
      const [box, area] = await Promise.all([heading.boundingBox(), workspace.boundingBox()]);
      return box !== null && area !== null && Math.abs(box.y + box.height / 2 - (area.y + area.height / 2)) < area.height / 6;
    };
    await cards.nth(150).click();
    await expect.poll(async () => (await page.clock.runFor(50), centred())).toBe(true);
    expect(await current.textContent()).toContain("ROOM 151");
    expect(await workspace.evaluate((e) => e.scrollLeft)).toBe(0);
    for (const place of ["Stripboard", "Outline and beats"]) {
      await goTo(page, place);
      await goTo(page, "Script");
      await expect.poll(async () => (await page.clock.runFor(50), centred())).toBe(true);
      expect(await current.textContent()).toContain("ROOM 151");
      expect(await workspace.evaluate((e) => e.scrollLeft)).toBe(0);
      // the card list comes back with its current card in view
      const [card, list] = await Promise.all([current.boundingBox(), page.locator(".scene-cards").boundingBox()]);
      expect(card!.y).toBeGreaterThanOrEqual(list!.y);
      expect(card!.y + card!.height).toBeLessThanOrEqual(list!.y + list!.height);
    }
    await context.close();
  });

  it.each(inGoes)("$place: the far items come after the first screenful, and the far one does what a near one does", async ({ place, items, last, find }) => {
    const app = await openPlace(place);
    const { page } = app;
    const rows = page.locator(items);
    await rows.first().waitFor();
    await expect.poll(async () => (await page.clock.runFor(100), rows.count())).toBe(count);
    expect(await rows.last().textContent()).toContain(last);
    // The browser's find reaches a far scene of the list (the script's cards repeat the page's words).
    if (find !== null) expect(await finds(page, find)).toBe(true);
    await rows.last().click();
    await expect.poll(() => rows.last().getAttribute("aria-current")).toBe("true");
    await app.context.close();
  });

  it("Pages: a far page stands in, named by its number, its words its description, and find reaches them", async () => {
    const app = await openPlace("Pages");
    const { page } = app;
    await page.getByRole("region", { name: "Page 1" }).locator(".page-line").first().waitFor();
    const far = page.locator(".page-view > .page-sheet", { hasText: "Line 199." });
    // The stand-ins take their words once the first frame is shown, on the page's clock.
    await expect.poll(async () => (await page.clock.runFor(100), far.count())).toBe(1);
    expect(await far.getAttribute("data-stub")).toBe("1");
    const name = (await far.getAttribute("aria-label"))!;
    expect(name).toMatch(/^Page \d+$/);
    expect(Number(name.slice(5))).toBeGreaterThan(10);
    const node = async () => (await accessibleNodes(page, ["region"])).find((n) => n.name === name);
    await expect.poll(async () => (await node())?.description ?? "").toContain("INT. ROOM 199 - DAY");
    expect((await node())!.description).toContain("Line 199.");
    // A page drawn in full is read from its lines, with no description.
    expect((await accessibleNodes(page, ["region"])).find((n) => n.name === "Page 1")?.description).toBe("");
    expect(await page.getByRole("region", { name: "Page 1", exact: true }).getAttribute("aria-description")).toBeNull();
    expect(await finds(page, "Line 199.")).toBe(true);
    // Drawn where it stood, the far page drops the description.
    await far.evaluate((s) => s.scrollIntoView({ block: "start" }));
    await expect.poll(() => far.getAttribute("data-stub")).toBeNull();
    expect(await far.getAttribute("aria-description")).toBeNull();
    await expect.poll(async () => (await node())?.description).toBe("");
    await app.context.close();
  });

  it.each(lists)("$place: a far row stands in, and a screen reader and find reach its words", async ({ place, items, roles, far, find }) => {
    const app = await openPlace(place);
    const { page } = app;
    // The stand-ins past the first screenful come in goes, on the page's clock.
    const rows = page.locator(items);
    await rows.first().waitFor();
    await expect.poll(async () => (await page.clock.runFor(100), rows.count())).toBeGreaterThanOrEqual(count);
    expect(await rows.last().getAttribute("data-stub")).toBe("1");
    await expect.poll(() => accessibleNames(page, roles)).toContain(far);
    // The browser's find goes to the far row's words.
    expect(await finds(page, find)).toBe(true);
    await app.context.close();
  });
});
