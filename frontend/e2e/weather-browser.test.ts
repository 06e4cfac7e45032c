// The call sheet's sun and weather fill in Chromium, from a test-only build whose weather addresses
// point at a loopback stand-in that only that build's policy lists; the release build leaves it out.
import type { IncomingHttpHeaders } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production, type Schedule } from "../production/production";
import { forecastAnswer } from "../production-ui/weather/weatherFixtures";
import { openApp, startAppSite, startAppSiteWithWeather, startJsonStandIn, type AppPage, type AppSite, type StandIn } from "./appPage";

let site: AppSite;
let release: AppSite;
let standIn: StandIn;
let origin = "";
const asked: { url: string; headers: IncomingHttpHeaders }[] = [];
beforeAll(async () => {
  standIn = await startJsonStandIn(forecastAnswer, (req) => asked.push({ url: req.url ?? "", headers: req.headers }));
  origin = standIn.origin;
  site = await startAppSiteWithWeather(origin);
  release = await startAppSite();
}, 120_000);
afterAll(async () => {
  await site?.close();
  await release?.close();
  await standIn?.close();
});

const doc = parseFountain("Title: Weather Test\n\nEXT. FIELD - DAY\n\nWind in the grass.\n", "feature");
const [A] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const board = (date: string): Schedule => ({
  id: "sched_1",
  name: "Shooting schedule",
  days: [{ id: "d1", label: "Day 1", date }],
  strips: [{ kind: "scene", sceneId: A }, { kind: "day_break", dayId: "d1" }],
});

async function openSheet(on: AppSite, date: string): Promise<AppPage> {
  const production: Production = {
    ...emptyProduction(),
    schedules: [board(date)],
    locations: [{ id: "loc_1", name: "Bayou Field", scriptNames: ["FIELD"], lat: 29.7604, lon: -95.3698 }],
  };
  const app = await openApp(on, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) });
  await app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Call sheets" }).click();
  await app.page.getByRole("button", { name: "Draft the call sheet" }).click();
  await app.page.getByLabel("General call").waitFor();
  await app.page.screenshot({ path: "/tmp/weather-drafted.png", fullPage: true });
  return app;
}
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;
const policyOf = (app: AppPage) => app.page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute("content");

describe("the sun and weather fill", { timeout: 180_000 }, () => {
  it("fills the sheet from the stand-in, sends no cookie or referrer, and keeps it across a reload", async () => {
    asked.length = 0;
    const app = await openSheet(site, "2026-03-10");
    const { page } = app;
    expect(await policyOf(app)).toContain(origin);
    await page.getByLabel("Notes").fill("Typed before the fill.");
    await page.getByRole("button", { name: "Sun and weather" }).click();
    await page.getByText(/^Filled in from Bayou Field\./).waitFor();
    await page.screenshot({ path: "/tmp/weather-fill.png", fullPage: true });
    expect(asked).toHaveLength(1);
    expect(asked[0].url).toMatch(/^\/v1\/forecast\?latitude=29\.7604&longitude=-95\.3698&/);
    expect(asked[0].headers.cookie).toBeUndefined();
    expect(asked[0].headers.referer).toBeUndefined();
    await page.reload();
    const sheet = (await stored(app)).callSheets[0];
    expect(sheet.weather).toMatch(/Partly cloudy/);
    expect(sheet.sunrise).toBe("7:31 AM");
    expect(sheet.sunset).toBe("7:20 PM");
    expect(sheet.notes).toBe("Typed before the fill.");
    await app.context.close();
  });

  it("asks nothing 20 days out, and the release build's policy leaves the stand-in out", async () => {
    asked.length = 0;
    const app = await openSheet(site, "2026-03-22");
    await app.page.getByRole("button", { name: "Sun and weather" }).click();
    await app.page.getByText(/The forecast reaches 16 days ahead/).waitFor();
    expect(asked).toHaveLength(0);
    await app.context.close();

    const plain = await openSheet(release, "2026-03-10");
    const policy = (await policyOf(plain)) ?? "";
    expect(policy).toContain("https://api.open-meteo.com");
    expect(policy).not.toContain(origin);
    await plain.context.close();
  });
});
