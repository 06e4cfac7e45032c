// The production's writes to browser storage while a person types in a production screen: one
// write for a run of keys, once they rest, and every key kept when the page is left or the window
// closed at once, also in a field still being typed in that stores what it holds when it is left.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyBudget } from "../production/budget";
import { emptyProduction, type Production } from "../production/production";
import { openApp, openInStandInApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const doc = parseFountain("Title: Writes\n\nINT. HALL - DAY\n\nMARA\nHello.\n", "feature");
const production: Production = { ...emptyProduction(), contacts: [{ id: "person_0", name: "Mara", role: "Actor" }] };

describe("production writes", { timeout: 180_000 }, () => {
  it("writes a run of keys once after they rest, and keeps the last keys when the page is left at once", async () => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) });
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Cast and crew" }).click();
    await page.evaluate(() => {
      const w = window as unknown as { writes_: string[] };
      w.writes_ = [];
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key: string, value: string) {
        if (key === "quillary.production") w.writes_.push(value);
        return set.call(this, key, value);
      };
    });
    const writes = () => page.evaluate(() => (window as unknown as { writes_: string[] }).writes_.map((v) => (JSON.parse(v) as Production).contacts[0].name));
    const name = page.locator("tbody tr").first().getByLabel("Name");
    await name.press("End");
    await name.pressSequentially(" Vell");
    // Keys that keep coming put the write off: nothing is written while they do.
    await page.clock.runFor(300);
    await name.pressSequentially("-Ok");
    await page.clock.runFor(349);
    expect(await writes()).toEqual([]);
    // Written in an idle moment of the rest's last 150 ms, and by its end at the latest.
    await page.clock.runFor(151);
    await expect.poll(writes).toEqual(["Mara Vell-Ok"]);
    await page.clock.runFor(10_000);
    expect(await writes()).toHaveLength(1);

    // Keys typed just before the page goes are written as it goes.
    await name.press("End");
    await name.pressSequentially("afor");
    await page.reload();
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Cast and crew" }).click();
    await expect.poll(() => page.locator("tbody tr").first().getByLabel("Name").inputValue()).toBe("Mara Vell-Okafor");
    await app.context.close();
  });

  it("writes nothing back at start when storage holds every part, and then only the part edited", async () => {
    const parts = {
      "quillary.draft": JSON.stringify(doc),
      "quillary.production": JSON.stringify(production),
      "quillary.budget": JSON.stringify(emptyBudget()),
      "quillary.previs": JSON.stringify({ media: [], frames: [] }),
      "quillary.later": "[]",
    };
    const app = await openApp(site, parts, {
      // The page's own writes, from once its scripts run (the stored parts are put in before).
      init: () => {
        const w = window as unknown as { writes_: string[] };
        w.writes_ = [];
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key: string, value: string) {
          if (document.readyState !== "loading" && /^quillary\.(draft|production|budget|previs|later)$/.test(key)) w.writes_.push(key);
          return set.call(this, key, value);
        };
      },
    });
    const { page } = app;
    const writes = () => page.evaluate(() => (window as unknown as { writes_: string[] }).writes_);
    await page.clock.runFor(10_000);
    expect(await writes()).toEqual([]);
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Cast and crew" }).click();
    await page.locator("tbody tr").first().getByLabel("Name").fill("Mara Vell");
    await page.clock.runFor(10_000);
    await expect.poll(writes).toEqual(["quillary.production"]);
    await app.context.close();
  });

  // A money cell stores what it holds when it is left; leaving the page leaves it first.
  const gear: Production = { ...emptyProduction(), gear: [{ id: "gr_1", department: "camera", name: "Dolly", qty: 1, status: "needed" }] };
  const dayRate = async (page: Page) => {
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Gear" }).click();
    return page.getByLabel("Day rate");
  };
  const typeRate = async (page: Page) => {
    const rate = await dayRate(page);
    await rate.click();
    await rate.pressSequentially("45");
  };

  it("keeps an amount typed into a money cell when the page is reloaded from inside the field", async () => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(gear) });
    const { page } = app;
    await typeRate(page);
    await page.reload();
    expect(await (await dayRate(page)).inputValue()).toBe("45.00");
    expect((JSON.parse((await app.storage())["quillary.production"]) as Production).gear?.[0].dayRate).toBe(4500);
    await app.context.close();
  });

  it("keeps an amount typed into a money cell when the desktop window is closed from inside the field", async () => {
    const page = await openInStandInApp(site);
    await dayRate(page);
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await typeRate(page);
    await page.evaluate(() => (window as unknown as { __emit(event: string): void }).__emit("close-requested"));
    await page.waitForFunction(() => (window as unknown as { __calls: string[] }).__calls.includes("plugin:menu|close_ready"));
    const saved = await page.evaluate(() => (window as unknown as { __saved?: string }).__saved);
    expect((JSON.parse(saved ?? "{}") as { production?: Production }).production?.gear?.[0].dayRate).toBe(4500);
    // The window's browser storage holds it too (the stand-in's keychain gives no key: stored as text).
    const stored = await page.evaluate(() => localStorage.getItem("quillary.production"));
    expect((JSON.parse(stored ?? "{}") as Production).gear?.[0].dayRate).toBe(4500);
    await page.context().close();
  });

  // Fields of the breakdown that store their text when they are left.
  const tagged: Production = { ...emptyProduction(), tags: [{ id: "t1", sceneId: doc.blocks[0].id, category: "props", name: "Lamp" }] };
  const breakdownView = async (page: Page, view: string) => {
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: view }).click();
  };
  // [what, how to reach the field, its label, what is typed, what the stored production then holds]
  it.each<[string, (page: Page) => Promise<unknown>, string, string, (p: Production) => unknown]>([
    ["an element's vendor", (page) => breakdownView(page, "Elements").then(() => page.getByRole("button", { name: /^Props/ }).click()), "Vendor for Lamp", "Prop House", (p) => p.elements.find((e) => e.name === "Lamp")?.vendor],
    ["a category's name", (page) => breakdownView(page, "Categories"), "Name of Props", "Hand props", (p) => p.categories?.find((c) => c.id === "props")?.label],
  ])("keeps %s typed when the page is reloaded from inside its field", async (_, open, label, text, read) => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(tagged) });
    const { page } = app;
    await open(page);
    await page.getByLabel(label, { exact: true }).fill(text);
    await page.reload();
    await page.locator(".app").waitFor();
    expect(read(JSON.parse((await app.storage())["quillary.production"]) as Production)).toBe(text);
    await app.context.close();
  });
});
