// Cast and crew in a browser, from the place tabs: speaking parts from the script, people added,
// edited and removed, and the dates they can't work under two time zones; read back after a reload.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production } from "../production/production";
import { openApp, startAppSite, type AppPage, type AppSite, openPlace } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const doc = parseFountain(
  "Title: People\n\nINT. HALL - DAY\n\nMARA\nHello.\n\nJO (V.O.)\nHi.\n\nEXT. ROAD - NIGHT\n\nMARA (CONT'D)\nAgain.\n",
  "feature",
);
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;
const place = (app: AppPage) => openPlace(app.page, "Cast and crew", false);

describe("cast and crew", { timeout: 180_000 }, () => {
  it.each(["America/Los_Angeles", "Pacific/Auckland"])("adds, edits and removes people with their dates in %s", async (zone) => {
    const production = { ...emptyProduction(), contacts: [{ id: "person_0", name: "Old", role: "Grip", phone: "1" }] };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) }, { timezoneId: zone } as {
      bypassCSP?: boolean;
    });
    const { page } = app;
    await place(app);
    await page.getByRole("button", { name: "Add 2 speaking parts" }).click();
    let contacts = (await stored(app)).contacts;
    expect(contacts.slice(1).map((c) => [c.name, c.role, c.character])).toEqual([
      ["", "Cast", "MARA"],
      ["", "Cast", "JO"],
    ]);
    expect(await page.getByRole("button", { name: /speaking part/ }).count()).toBe(0);
    await page.getByRole("button", { name: "Add a person" }).click();
    const row = page.locator("tbody tr").nth(3);
    await row.getByLabel("Name").fill("Dee Lin");
    await row.getByLabel("Character").pressSequentially("nan");
    await row.getByLabel("Booking").selectOption({ label: "Booked" });
    await row.getByLabel("Add a date they can't work").fill("2026-03-20");
    await row.getByLabel("Add a date they can't work").fill("2026-03-09");
    await row.getByLabel("Add a date they can't work").fill("2026-03-20");
    await row.getByLabel("Minor").check();
    await page.locator("tbody tr").first().getByLabel("Phone").fill("");
    await page.locator("tbody tr").first().getByLabel("Role").fill("");
    await page.screenshot({ path: `/tmp/people-${zone.replace("/", "-")}.png`, fullPage: true });
    expect(await row.getByRole("button", { name: /^Remove Mar 9 for Dee Lin$/ }).textContent()).toBe("Mar 9 ×");

    await page.reload();
    await place(app);
    contacts = (await stored(app)).contacts;
    expect(contacts[0]).toEqual({ id: "person_0", name: "Old", role: "" });
    expect(contacts[3]).toMatchObject({ name: "Dee Lin", role: "", character: "NAN", booking: "booked", unavailable: ["2026-03-09", "2026-03-20"], minor: true });
    const again = page.locator("tbody tr").nth(3);
    await again.getByRole("button", { name: /^Remove Mar 9/ }).click();
    await again.getByRole("button", { name: /^Remove Mar 20/ }).click();
    await again.getByLabel("Minor").uncheck();
    await page.locator("tbody tr").nth(1).getByRole("button", { name: "Remove" }).click();
    contacts = (await stored(app)).contacts;
    expect(contacts).toHaveLength(3);
    expect(contacts[2]).toEqual({ id: contacts[2].id, name: "Dee Lin", role: "", character: "NAN", booking: "booked" });
    expect(await page.getByRole("button", { name: "Add 1 speaking part" }).count()).toBe(1);
  });
});
