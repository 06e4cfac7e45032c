// Every production place with a feature-length script's production drafted, in a light and a dark
// theme: each opens without a page error and shows its heading; screenshots go to a scratch folder.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { welcomeProduction } from "../production/welcome";
import { openApp } from "./appPage";
import { appSiteForFile, scratchFolderForFile } from "./siteFixture";

const site = appSiteForFile();
const shots = process.env.FRAMEWICK_SHOTS ?? scratchFolderForFile("places-");
const doc = parseFountain(readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8"), "feature");
const { production, budget } = welcomeProduction(doc, "2026-03-02");
// One scene checked before a rewrite, so the breakdown has something to look at again.
const firstScene = doc.blocks.find((b) => b.type === "scene_heading")!.id;
const drafted = { ...production, sceneBreakdowns: [{ sceneId: firstScene, reviewed: "before the rewrite" }] };
const places = [
  "Breakdown", "Stripboard", "Shot list", "Casting", "Locations", "Storyboards", "Previs and references", "Gear", "Budget",
  "Call sheets", "On set: takes and reports", "Cast and crew", "Releases and permits", "Edit, sound and delivery",
];

describe("the production places with a feature-length production", { timeout: 180_000 }, () => {
  it.each(["light", "dark"] as const)("open in the %s theme", async (scheme) => {
    const app = await openApp(site, {
      "quillary.draft": JSON.stringify(doc),
      "quillary.production": JSON.stringify(drafted),
      "quillary.budget": JSON.stringify(budget),
    });
    const { page } = app;
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.emulateMedia({ colorScheme: scheme });
    const nav = page.getByRole("navigation", { name: "Project" });
    const shot = (name: string) => page.screenshot({ path: join(shots, `${name}-${scheme}.png`) });
    for (const place of places) {
      await nav.getByRole("button", { name: place, exact: true }).click();
      await page.locator("#workspace h2").first().waitFor();
      await shot(place.replace(/[^A-Za-z]+/g, "-").toLowerCase());
    }

    await nav.getByRole("button", { name: "Breakdown", exact: true }).click();
    const reports = page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: /^Reports/ });
    expect(await reports.textContent()).toBe("Reports 1");
    await reports.click();
    await shot("breakdown-reports");
    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Elements" }).click();
    await shot("breakdown-elements");

    await nav.getByRole("button", { name: "On set: takes and reports", exact: true }).click();
    await page.getByRole("tab", { name: "Daily report" }).click();
    await page.getByLabel("Crew call", { exact: true }).fill("06:30");
    await shot("onset-report");

    await nav.getByRole("button", { name: "Budget", exact: true }).click();
    await page.getByRole("button", { name: "Sign off" }).click();
    await page.getByText(/^Approved by /).waitFor();
    await shot("budget-signed");

    await nav.getByRole("button", { name: "Script", exact: true }).click();
    await page.getByRole("toolbar", { name: "Element type" }).waitFor();
    await shot("script");
    expect(errors).toEqual([]);
    await app.context.close();
  });
});
