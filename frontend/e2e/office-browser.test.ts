// Casting, locations, releases and permits and gear in a browser, each opened from the place tabs,
// the records read back after a reload; the town look-up goes to a loopback weather stand-in.
import { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import type { Budget } from "../production/budget";
import { emptyProduction, type Production } from "../production/production";
import { openApp, startAppSiteWithWeather, startJsonStandIn, type AppPage, type AppSite, type StandIn, openPlace } from "./appPage";

let site: AppSite;
let standIn: StandIn;
const asked: string[] = [];
const towns = { results: [{ name: "Houston", admin1: "Texas", country: "United States", latitude: 29.760427, longitude: -95.369803 }, { name: "Houston", country: "Canada", latitude: 54.4, longitude: -126.67 }] };
beforeAll(async () => {
  standIn = await startJsonStandIn(towns, (req) => asked.push(req.url ?? ""));
  site = await startAppSiteWithWeather(standIn.origin);
}, 120_000);
afterAll(async () => {
  await site?.close();
  await standIn?.close();
});

const script =
  "Title: Office\n\nINT. DINER - DAY\n\nMAYA\nCoffee.\n\nJO\nSure.\n\nEXT. ROAD - NIGHT\n\nMAYA (V.O.)\nLater.\n\n" +
  "INT. DINER - NIGHT\n\nMAYA\nAgain.\n\nINT. MOTEL - NIGHT\n\nJO\nNo.\n";
const doc = parseFountain(script, "feature");
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;
const storedBudget = async (app: AppPage) => JSON.parse((await app.storage())["quillary.budget"] ?? "{}") as Budget;
const place = (app: AppPage, name: string) => openPlace(app.page, name);
const open = (production: Production, more: Record<string, string> = {}, options: { timezoneId?: string } = {}) =>
  openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production), ...more }, options as { bypassCSP?: boolean });

/** A PNG of noise, distinct per seed. */
function photo(seed: number, size = 64): Buffer {
  const png = new PNG({ width: size, height: size });
  let x = seed * 2654435761;
  for (let i = 0; i < png.data.length; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    png.data[i] = i % 4 === 3 ? 255 : x >>> 24;
  }
  return PNG.sync.write(png);
}

describe("casting", { timeout: 180_000 }, () => {
  it("lists the speaking parts, casts by status, and Undo takes back only the cast", async () => {
    const app = await open(emptyProduction());
    const { page } = app;
    await place(app, "Casting");
    const parts = page.getByRole("navigation", { name: "Parts" });
    expect(await parts.getByRole("listitem").allTextContents()).toEqual(["MAYA3 scenes", "JO2 scenes"]);
    await page.getByRole("button", { name: "Add someone" }).click();
    const card = page.locator(".candidate-card").first();
    await card.getByLabel("Name").fill("Ana Ruiz");
    await card.getByRole("button", { name: "3 of 5" }).click();
    expect((await stored(app)).candidates?.[0].rating).toBe(3);
    await card.getByRole("button", { name: "3 of 5" }).click();
    expect((await stored(app)).candidates?.[0].rating).toBeUndefined();
    await card.getByLabel("Audition", { exact: true }).fill("2026-03-05T14:30");
    await card.getByLabel("Agent").fill("Lee");
    await card.getByLabel("Agent").fill("");
    await card.getByLabel("Status").selectOption({ label: "Cast" });
    await page.getByText("Ana Ruiz cast as MAYA, and added to cast and crew.").waitFor();
    let p = await stored(app);
    expect(p.candidates?.[0]).toEqual({ id: p.candidates![0].id, role: "MAYA", name: "Ana Ruiz", status: "cast", audition: "2026-03-05T14:30" });
    expect(p.contacts.map((c) => [c.name, c.character])).toEqual([["Ana Ruiz", "MAYA"]]);
    expect(await parts.getByRole("listitem").first().textContent()).toBe("MAYAAna Ruiz");
    // An edit after the cast: a non-speaking part.
    await page.getByLabel("Another part (non-speaking)").fill("  waiter ");
    await page.getByRole("button", { name: "Add a part" }).click();
    await page.getByRole("heading", { name: "WAITER" }).waitFor();
    await page.getByText("Not speaking in the script").waitFor();
    await page.screenshot({ path: "/tmp/office-casting.png", fullPage: true });
    await page.getByRole("button", { name: "Undo" }).click();
    p = await stored(app);
    expect(p.contacts).toEqual([]);
    expect(p.candidates?.map((c) => [c.role, c.status])).toEqual([
      ["MAYA", "considering"],
      ["WAITER", "considering"],
    ]);
    await page.reload();
    await place(app, "Casting");
    await parts.getByRole("button", { name: /^MAYA/ }).click();
    await page.locator(".candidate-card").first().getByRole("button", { name: "Cast as MAYA" }).click();
    expect((await stored(app)).contacts).toHaveLength(1);
    await page.locator(".candidate-card").first().getByRole("button", { name: "Remove" }).click();
    await page.getByText("Ana Ruiz removed from MAYA.").waitFor();
    await page.getByRole("button", { name: "Undo" }).click();
    expect((await stored(app)).candidates?.filter((c) => c.role === "MAYA")).toHaveLength(1);
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Audition schedule" }).click()]);
    expect(download.suggestedFilename()).toBe("Office - Auditions.csv");
  });
});

describe("locations", { timeout: 180_000 }, () => {
  it("adds the script's places, keeps the coordinates rules and finds a town at the stand-in", async () => {
    const app = await open(emptyProduction());
    const { page } = app;
    await place(app, "Locations");
    await page.getByText("No places yet.").waitFor();
    await page.getByRole("button", { name: "Add 3 from the script" }).click();
    let p = await stored(app);
    expect(p.locations.map((l) => [l.name, l.scriptNames, l.status])).toEqual([
      ["", ["DINER"], "scouting"],
      ["", ["ROAD"], "scouting"],
      ["", ["MOTEL"], "scouting"],
    ]);
    expect(await page.locator(".place-head").allTextContents()).toEqual([
      "DINERPlays DINER · 2 scenesScouting",
      "ROADPlays ROAD · 1 sceneScouting",
      "MOTELPlays MOTEL · 1 sceneScouting",
    ]);
    expect(await page.locator(".location-details").count()).toBe(0);
    await page.getByRole("button", { name: "Add a place" }).click();
    const details = page.locator(".location-details");
    await details.getByLabel("Place").fill("Rosa's Diner");
    await details.getByLabel("Status").selectOption({ label: "Locked" });
    await details.getByRole("checkbox", { name: "DINER" }).check();
    await details.getByRole("checkbox", { name: "MOTEL" }).check();
    await details.getByRole("checkbox", { name: "MOTEL" }).uncheck();
    const spot = details.getByLabel("Latitude, longitude");
    const table: [string, { lat?: number; lon?: number }][] = [
      ["48.8566, 2.3522", { lat: 48.8566, lon: 2.3522 }],
      ["91, 10", { lat: 48.8566, lon: 2.3522 }],
      ["48.8566,", { lat: 48.8566, lon: 2.3522 }],
      ["", {}],
      [" -33.86 ,151.21", { lat: -33.86, lon: 151.21 }],
    ];
    for (const [text, want] of table) {
      await spot.fill(text);
      const l = (await stored(app)).locations[3];
      expect({ text, lat: l.lat, lon: l.lon }).toEqual({ text, ...want });
    }
    const town = details.getByLabel("Town");
    await town.fill("a");
    expect(await details.getByRole("button", { name: "Find" }).isDisabled()).toBe(true);
    asked.length = 0;
    await town.fill(" Houston ");
    await town.press("Enter");
    await details.getByRole("button", { name: "Houston, Texas, United States" }).click();
    expect(asked).toHaveLength(1);
    expect(asked[0]).toContain("name=Houston&");
    expect(await spot.inputValue()).toBe("29.7604, -95.3698");
    await details.getByRole("button", { name: /Add photos/ }).waitFor({ state: "attached" });
    await details.locator('input[type="file"]').setInputFiles([1, 2, 3].map((n) => ({ name: `p${n}.png`, mimeType: "image/png", buffer: photo(n) })));
    await details.locator(".place-photos img").nth(2).waitFor();
    await page.screenshot({ path: "/tmp/office-locations.png", fullPage: true });

    await page.reload();
    await place(app, "Locations");
    p = await stored(app);
    expect(p.locations[3]).toMatchObject({ name: "Rosa's Diner", status: "locked", scriptNames: ["DINER"], lat: 29.7604, lon: -95.3698 });
    expect(p.locations[3].images).toHaveLength(3);
    expect(await page.getByRole("button", { name: "Add 1 from the script" }).count()).toBe(0);
    await page.locator(".place-head").nth(3).click();
    expect(await page.getByLabel("Latitude, longitude").inputValue()).toBe("29.7604, -95.3698");
    await page.getByRole("button", { name: "Remove this place" }).click();
    await page.getByText("Rosa's Diner removed.").waitFor();
    expect((await stored(app)).locations).toHaveLength(3);
    await page.getByRole("button", { name: "Undo" }).click();
    expect((await stored(app)).locations[3].name).toBe("Rosa's Diner");
  });
});

describe("releases and permits", { timeout: 180_000 }, () => {
  const production: Production = {
    ...emptyProduction(),
    contacts: [
      { id: "person_1", name: "Ana", role: "Cast", character: "MAYA" },
      { id: "person_2", name: "Jo", role: "Cast", character: "JO", minor: true },
    ],
    locations: [{ id: "place_1", name: "Rosa's", scriptNames: ["DINER"] }],
  };

  it("proposes what the cast and places need, filters by kind, keeps six photos with an Undo, and opens one", async () => {
    const app = await open(production);
    const { page, context } = app;
    await place(app, "Releases and permits");
    await page.getByText("Nothing yet. Start with what the cast and locations need.").waitFor();
    await page.getByRole("button", { name: "Add 5 the cast and locations need" }).click();
    let list = (await storedBudget(app)).paperwork ?? [];
    expect(list.map((p) => p.kind)).toEqual(["talent_release", "talent_release", "minor_release", "location_release", "permit"]);
    const chips = page.getByRole("group", { name: "Show" }).getByRole("button");
    expect(await chips.allTextContents()).toEqual(["All", "Talent release", "Minor release", "Location release", "Filming permit"]);
    await chips.getByText("Talent release").click();
    expect(await page.locator("tbody tr").count()).toBe(2);
    await chips.getByText("All").click();
    const row = page.locator("tbody tr").first();
    await row.getByLabel("Status").selectOption({ label: "Signed" });
    await row.getByLabel("What or who").fill("");
    expect(await row.getByLabel("What or who").getAttribute("placeholder")).toBe("Ana");
    await page.getByText("1 of 5 signed").waitFor();
    const input = row.locator('input[type="file"]');
    for (let n = 1; n <= 7; n++) {
      await input.setInputFiles({ name: `s${n}.png`, mimeType: "image/png", buffer: photo(n) });
      await row.locator(".signed-copy img").nth(Math.min(n, 6) - 1).waitFor();
      if (n === 7) await page.getByText(/^Only the last 6 photos are kept/).waitFor();
    }
    list = (await storedBudget(app)).paperwork ?? [];
    const six = list[0].images!.map((i) => i.id);
    expect(six).toHaveLength(6);
    expect(list[0].title).toBe("");
    await page.screenshot({ path: "/tmp/office-paperwork.png", fullPage: true });
    await page.getByRole("button", { name: "Undo" }).click();
    const back = (await storedBudget(app)).paperwork![0].images!.map((i) => i.id);
    expect(back).toHaveLength(6);
    expect(back.slice(1)).toEqual(six.slice(0, 5));
    const [popup] = await Promise.all([context.waitForEvent("page"), row.getByTitle("Open").first().click()]);
    expect(popup.url()).toMatch(/^blob:http:\/\/127\.0\.0\.1:\d+\//);
    await popup.close();

    await page.reload();
    await place(app, "Releases and permits");
    list = (await storedBudget(app)).paperwork ?? [];
    expect(list).toHaveLength(5);
    expect(list[0]).toMatchObject({ kind: "talent_release", title: "", status: "signed" });
    expect(await page.locator("tbody tr").first().locator(".signed-copy img").count()).toBe(6);
    await page.locator("tbody tr").nth(4).getByRole("button", { name: "Remove" }).click();
    expect(await chips.allTextContents()).toEqual(["All", "Talent release", "Minor release", "Location release"]);
  });

  it("draws a long list whole as it scrolls, a screenful first", async () => {
    const paperwork = Array.from({ length: 90 }, (_, i) => ({ id: `pw_${i}`, kind: "permit", title: `Permit ${i}`, status: "needed" }));
    const app = await open(emptyProduction(), { "quillary.budget": JSON.stringify({ paperwork }) });
    await place(app, "Releases and permits");
    await app.page.getByLabel("What or who").first().waitFor();
    const rows = app.page.locator(".paperwork-table > tbody > tr");
    expect(await rows.count()).toBe(90);
    await rows.last().scrollIntoViewIfNeeded();
    expect(await rows.last().getByLabel("What or who").inputValue()).toBe("Permit 89");
  });

  it.each(["linen", "mist", "dusk", "night"])("shows every status legibly in the %s theme, on its tint and on the panel", async (theme) => {
    const statuses = ["needed", "sent", "signed", "approved", "expired"];
    const paperwork = statuses.map((status, i) => ({ id: `pw_${i}`, kind: "permit", title: `Permit ${i}`, status }));
    const app = await open(emptyProduction(), { "quillary.budget": JSON.stringify({ paperwork }), "quillary.prefs": JSON.stringify({ theme }) });
    await place(app, "Releases and permits");
    await app.page.getByLabel("Status").nth(statuses.length - 1).waitFor();
    // Where the toolkit draws a choice itself (the desktop app's web view), only its text colour is
    // the page's, so the text must read on the panel behind it as well as on its own tint.
    const low = await app.page.locator(".paperwork-table").evaluate((table) => {
      const ctx = document.createElement("canvas").getContext("2d", { willReadFrequently: true })!;
      const rgb = (css: string) => {
        ctx.clearRect(0, 0, 1, 1);
        ctx.fillStyle = css;
        ctx.fillRect(0, 0, 1, 1);
        return [...ctx.getImageData(0, 0, 1, 1).data.slice(0, 3)];
      };
      const lum = (c: number[]) => {
        const [r, g, b] = c.map((v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const ratio = (a: number[], b: number[]) => {
        const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
        return (x + 0.05) / (y + 0.05);
      };
      const panel = rgb(getComputedStyle(table.closest(".app")!).getPropertyValue("--panel"));
      return [...table.querySelectorAll<HTMLSelectElement>(":scope > tbody select.paperwork-status")].flatMap((select) => {
        const style = getComputedStyle(select);
        const text = rgb(style.color);
        const worst = Math.min(ratio(text, rgb(style.backgroundColor)), ratio(text, panel));
        return worst < 4.5 ? [`${select.value}: ${worst.toFixed(2)}`] : [];
      });
    });
    expect(low).toEqual([]);
    await app.context.close();
  });

  it.each([
    ["America/Los_Angeles", ["Due today due today", "Past was due 2026-03-01"]],
    ["Pacific/Auckland", ["Due today was due 2026-03-02", "Tomorrow due today", "Past was due 2026-03-01"]],
  ])("takes today from the local calendar in %s", async (zone, lines) => {
    // 04:00 UTC on 3 March: the evening of 2 March in Los Angeles, the afternoon of 3 March in Auckland.
    const budget = {
      paperwork: [
        { id: "pw_1", kind: "permit", title: "Due today", status: "needed", due: "2026-03-02" },
        { id: "pw_2", kind: "permit", title: "Tomorrow", status: "needed", due: "2026-03-03" },
        { id: "pw_3", kind: "permit", title: "Past", status: "sent", due: "2026-03-01" },
      ],
    };
    const app = await open(emptyProduction(), { "quillary.budget": JSON.stringify(budget) }, { timezoneId: zone });
    await app.page.clock.setFixedTime(new Date("2026-03-03T04:00:00Z"));
    await place(app, "Releases and permits");
    expect(await app.page.locator(".due-list li").allTextContents()).toEqual(lines);
  });
});

describe("gear", { timeout: 180_000 }, () => {
  it("suggests from the shots with the board's days, reads quantities and days, and names the CSV", async () => {
    const title = "A".repeat(120);
    const titled = parseFountain(script.replace("Title: Office", `Title: ${title}`), "feature");
    const production: Production = {
      ...emptyProduction(),
      shots: [{ id: "shot_1", sceneId: titled.blocks[0].id, number: "1", size: "WS", description: "", lens: "35mm", movement: "dolly" }],
      schedules: [{ id: "sched_1", name: "Shooting schedule", days: [{ id: "d1", label: "Day 1" }, { id: "d2", label: "Day 2" }], strips: [{ kind: "day_break", dayId: "d1" }, { kind: "day_break", dayId: "d2" }] }],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(titled), "quillary.production": JSON.stringify(production) });
    const { page } = app;
    await place(app, "Gear");
    await page.getByText("Nothing yet.").waitFor();
    const suggest = page.getByRole("button", { name: /^Suggest \d+ from the shots and breakdown$/ });
    await suggest.click();
    let gear = (await stored(app)).gear ?? [];
    expect(gear.map((g) => g.name)).toEqual(expect.arrayContaining(["Camera body and media", "35mm", "Dolly and track"]));
    expect(gear.every((g) => g.days === 2)).toBe(true);
    expect(await suggest.count()).toBe(0);
    await page.getByRole("button", { name: "Add", exact: true }).click();
    const row = page.getByRole("region", { name: "Camera" }).locator("tbody tr").last();
    await row.getByLabel("Item").fill("Monitor");
    const cases: [string, string, number, number | undefined][] = [
      ["2.6", "2.6", 3, 3],
      ["abc", "abc", 1, undefined],
      ["12000", "0", 9999, undefined],
      ["0", "1500", 1, 999],
    ];
    for (const [qty, days, wantQty, wantDays] of cases) {
      await row.getByLabel("Qty").fill(qty);
      await row.getByLabel("Days").fill(days);
      const item = (await stored(app)).gear!.find((g) => g.name === "Monitor")!;
      expect({ qty, days, got: [item.qty, item.days] }).toEqual({ qty, days, got: [wantQty, wantDays] });
    }
    await row.getByLabel("Qty").fill("2");
    await row.getByLabel("Days").fill("3");
    await row.getByLabel("Day rate").fill("150");
    await row.getByLabel("Vendor").focus();
    await page.getByText("$900.00 in rentals").waitFor();
    await row.getByLabel("Department").selectOption({ label: "Electric" });
    await page.getByRole("region", { name: "Electric" }).getByLabel("Item").first().waitFor();
    await page.screenshot({ path: "/tmp/office-gear.png", fullPage: true });
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Gear list (CSV)" }).click()]);
    // The name is cut at 100 with its ".csv" kept whole.
    expect(download.suggestedFilename()).toBe("A".repeat(96) + ".csv");
    await page.reload();
    await place(app, "Gear");
    gear = (await stored(app)).gear ?? [];
    expect(gear.find((g) => g.name === "Monitor")).toMatchObject({ department: "electric", qty: 2, days: 3, dayRate: 15000, status: "needed" });
  });

  it("stores a money cell's amount only when it is left: what reads above 0, else nothing", async () => {
    const app = await open({ ...emptyProduction(), gear: [{ id: "gr_1", department: "camera", name: "Dolly", qty: 1, status: "needed", dayRate: 500 }] });
    const { page } = app;
    await place(app, "Gear");
    const cell = page.getByLabel("Day rate");
    expect(await cell.inputValue()).toBe("5.00");
    await cell.fill("7");
    expect((await stored(app)).gear?.[0].dayRate).toBe(500);
    // [typed, stored after leaving, shown after leaving]
    const cases: [string, number | undefined, string][] = [
      ["12.50", 1250, "12.50"],
      ["abc", undefined, ""],
      ["$1,000", 100_000, "1000.00"],
      ["0", undefined, ""],
      ["", undefined, ""],
    ];
    for (const [typed, want, shown] of cases) {
      await cell.fill(typed);
      await cell.press("Tab");
      expect({ typed, got: [(await stored(app)).gear?.[0].dayRate, await cell.inputValue()] }).toEqual({ typed, got: [want, shown] });
    }
    await app.context.close();
  });
});
