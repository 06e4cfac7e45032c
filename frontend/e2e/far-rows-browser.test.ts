// The long lists that draw only what is near the view, reached from the place tabs: a row far out of
// view is in the browser's accessibility tree with its words, as a screen reader reads it, and the
// browser's find reaches it.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production, type Schedule } from "../production/production";
import { openApp } from "./appPage";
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
  ignored?: boolean;
}

/** The names of the page's accessible nodes of one of `roles`, as the browser gives them to a screen reader. */
async function accessibleNames(page: Page, roles: string[]): Promise<string[]> {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = (await cdp.send("Accessibility.getFullAXTree")) as { nodes: AxNode[] };
  await cdp.detach();
  return nodes.filter((n) => !n.ignored && roles.includes(n.role?.value ?? "")).map((n) => n.name?.value ?? "");
}

const lists = [
  { place: "Breakdown", items: "nav[aria-label=Scenes] li", roles: ["button"], far: "Not started 199. INT. ROOM 199 - DAY 0", find: "199. INT. ROOM 199" },
  { place: "Cast and crew", items: ".contacts > tbody > tr", roles: ["cell"], far: "Person 299, Crew", find: "Person 299" },
  { place: "Stripboard", items: ".strips > li[data-strip-index]", roles: ["listitem"], far: "Scene 199: INT. ROOM 199 - DAY", find: "ROOM 199 DAY" },
  { place: "Outline and beats", items: ".outline-rows > li", roles: ["StaticText"], far: "199 INT. ROOM 199 - DAY 2/8 pg · MARA", find: "INT. ROOM 199 - DAY 2/8" },
];

describe("rows far out of view", { timeout: 300_000 }, () => {
  it.each(lists)("$place: a far row stands in, and a screen reader and find reach its words", async ({ place, items, roles, far, find }) => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) });
    const { page } = app;
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: place, exact: true }).click();
    // The stand-ins past the first screenful come in goes, on the page's clock.
    const rows = page.locator(items);
    await rows.first().waitFor();
    await expect.poll(async () => (await page.clock.runFor(100), rows.count())).toBeGreaterThanOrEqual(count);
    expect(await rows.last().getAttribute("data-stub")).toBe("1");
    await expect.poll(() => accessibleNames(page, roles)).toContain(far);
    // The browser's find goes to the far row's words.
    const found = await page.evaluate((words) => {
      window.getSelection()?.removeAllRanges();
      return (window as unknown as { find: (s: string) => boolean }).find(words);
    }, find);
    expect(found).toBe(true);
    await app.context.close();
  });
});
