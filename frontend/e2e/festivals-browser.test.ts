// The festival list in Chromium (mounted alone: the post-production tabs that show it are built apart): deadline order with undated last, the summary and next deadline by the
// local calendar in two zones, and the rows' cleaning.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { emptyProduction, type Festival, type Production } from "../production/production";
import { bundle } from "./browserBundle";
import { bundleSiteForFile } from "./siteFixture";

const here = dirname(fileURLToPath(import.meta.url));
const site = bundleSiteForFile(() => bundle([join(here, "festivalsEntry.ts")]));

const festivals: Festival[] = [
  { id: "fs_a", festival: "Alpine", status: "planned", deadline: "2026-03-03" },
  { id: "fs_b", festival: "Bayou", status: "submitted", fee: 4500 },
  { id: "fs_c", festival: "Coast", status: "planned", deadline: "2026-03-02" },
  { id: "fs_d", festival: "", status: "accepted", deadline: "2026-03-02", fee: 2000 },
];

describe("festivals", { timeout: 180_000 }, () => {
  it.each([
    ["America/Los_Angeles", "Next deadline: Coast on March 2"],
    ["Pacific/Auckland", "Next deadline: Alpine on March 3"],
  ])("orders by deadline and takes the next one from the local calendar in %s", async (zone, next) => {
    const context = await site.browser.newContext({ timezoneId: zone, locale: "en-US" });
    const page = await context.newPage();
    // 04:00 UTC on 3 March: still 2 March in Los Angeles, already 3 March in Auckland.
    await page.clock.setFixedTime(new Date("2026-03-03T04:00:00Z"));
    await page.goto(site.address);
    await page.waitForFunction(() => "mountFestivals" in globalThis);
    await page.evaluate((p) => (globalThis as unknown as { mountFestivals: (p: Production) => void }).mountFestivals(p), { ...emptyProduction(), festivals });
    await page.getByRole("heading", { name: "Festivals and distribution" }).waitFor();
    const names = await page.getByLabel("Festival or buyer").evaluateAll((inputs) => inputs.map((i) => (i as HTMLInputElement).value));
    expect(names).toEqual(["Coast", "", "Alpine", "Bayou"]);
    expect(await page.locator(".next-deadline").textContent()).toBe(next);
    expect(await page.locator(".board-count").textContent()).toBe("1 waiting · 1 in · $65.00 in fees");

    const row = page.locator("tbody tr").nth(3);
    await row.getByLabel("Via").fill("FilmFreeway");
    await row.getByLabel("Via").fill("");
    await row.getByLabel("Festival or buyer").fill("");
    await row.getByLabel("Deadline").fill("2026-02-20");
    const stored = () => page.evaluate(() => (globalThis as unknown as { production: Production }).production.festivals);
    expect((await stored())?.find((f) => f.id === "fs_b")).toEqual({ id: "fs_b", festival: "", status: "submitted", fee: 4500, deadline: "2026-02-20" });
    expect(await page.getByLabel("Festival or buyer").first().inputValue()).toBe("");
    await page.getByRole("button", { name: "Add" }).click();
    expect((await stored())?.at(-1)).toMatchObject({ festival: "", status: "planned" });
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "CSV" }).click()]);
    expect(download.suggestedFilename()).toBe("Rain - Festivals.csv");
    await page.screenshot({ path: `/tmp/office-festivals-${zone.replace("/", "-")}.png`, fullPage: true });
    await context.close();
  });
});
