// The long production tables drawn near the view, each over 2,000 records in Chromium: every row
// is counted and its words are in the page while out of view, Tab goes on past the drawn rows to the
// last one, typing in a row keeps every key, and a field changed elsewhere between the row's drawing
// and a key typed in it stays.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { emptyBudget, type Budget } from "../production/budget";
import { emptyProduction, type Production } from "../production/production";
import { scrollRowIntoView } from "./appPage";
import { bundle } from "./browserBundle";
import type { FieldWrite, Stored, TablesPlace } from "./longTablesEntry";
import { bundleSiteForFile } from "./siteFixture";

const here = dirname(fileURLToPath(import.meta.url));
const site = bundleSiteForFile(() => bundle([join(here, "longTablesEntry.ts")], {}, { oneFile: true }));
const styles = ["themes.css", "app.css", "production.css", "office.css"].map((f) => readFileSync(join(here, "../styles", f), "utf8")).join("\n");

const count = 2000;
const ids = (prefix: string) => Array.from({ length: count }, (_, i) => `${prefix}_${i}`);
const production: Production = {
  ...emptyProduction(),
  vfxShots: ids("vfx").map((id, i) => ({ id, code: `VFX_${i}`, description: `Sky ${i}`, status: "not_started" })),
  musicCues: ids("mc").map((id, i) => ({ id, number: `1M${i}`, title: `Cue ${i}`, timeIn: "", timeOut: "", use: "BI" })),
  adr: ids("adr").map((id, i) => ({ id, number: `A${i}`, character: "MARA", line: `Line ${i}`, reason: "noise", status: "to_record" })),
  deliverables: ids("dl").map((id, i) => ({ id, name: `Deliverable ${i}`, status: "to_do" })),
  festivals: ids("fs").map((id, i) => ({ id, festival: `Festival ${i}`, status: "planned" })),
  shots: ids("shot").map((id, i) => ({ id, sceneId: "s1", number: `1-${i}`, size: "WS", description: `Frame ${i}` })),
  // Two slates: the first two takes are drawn last, in a table of their own below the long one.
  takes: ids("tk").map((id, i) => ({ id, sceneId: "s1", slate: i < 2 ? "1A" : "1B", take: i + 1, dayId: "d1", note: `Note ${i}` })),
};
const budget: Budget = {
  ...emptyBudget(),
  // Half the lines under a detail account, which heads them with a row of its own.
  lines: ids("bl").map((id, i) => ({ id, account: "1100", description: `Budget line ${i}`, quantity: 1, units: "flat", rate: 100, ...(i >= count / 2 ? { detail: "1101" } : {}) })),
  expenses: ids("ex").map((id, i) => ({ id, kind: "receipt", date: "2026-04-01", account: "5200", vendor: `Vendor ${i}`, description: `Spend ${i}`, amount: 100, paid: true })),
};

interface Kind {
  name: string;
  place: TablesPlace;
  /** Opens the table once the place is up. */
  open: (page: Page) => Promise<void>;
  table: string;
  /** Rows of the head, counted in `aria-rowcount`. */
  head: number;
  /** Rows of the body: the records, and any rows heading them. */
  body: number;
  /** The text field typed in, and the record's field it stores. */
  label: string;
  key: string;
  /** Another field of the record, changed elsewhere, and the value it gets. */
  other: Omit<FieldWrite, "id">;
  words: string;
}

const tab = (name: string) => (page: Page) => page.getByRole("tab", { name, exact: true }).click();
const postList = (list: string, key: string, value: unknown) => ({ record: "production" as const, list, key, value });
const kinds: Kind[] = [
  { name: "VFX shots", place: "post", open: tab("VFX shots"), table: ".vfx-table", head: 1, body: count, label: "What", key: "description", other: postList("vfxShots", "vendor", "Mill"), words: "Sky 1999" },
  { name: "music cues", place: "post", open: tab("Music cues"), table: ".cues-table", head: 1, body: count, label: "Title", key: "title", other: postList("musicCues", "composer", "Vell"), words: "Cue 1999" },
  { name: "ADR", place: "post", open: tab("ADR"), table: ".adr-table", head: 1, body: count, label: "Line as shot", key: "line", other: postList("adr", "newLine", "Say it again"), words: "Line 1999" },
  { name: "deliverables", place: "post", open: tab("Deliverables"), table: ".deliverables-table", head: 1, body: count, label: "Item", key: "name", other: postList("deliverables", "spec", "ProRes 4444"), words: "Deliverable 1999" },
  { name: "festivals", place: "post", open: tab("Festivals"), table: ".festival-table", head: 1, body: count, label: "Festival or buyer", key: "festival", other: postList("festivals", "via", "FilmFreeway"), words: "Festival 1999" },
  {
    name: "budget lines",
    place: "budget",
    open: (page) => page.locator(".account-row button", { hasText: "1100" }).click(),
    table: ".account-lines table",
    head: 1,
    body: count + 1,
    label: "What it's for",
    key: "description",
    other: { record: "budget", list: "lines", key: "note", value: "Agreed" },
    words: "Budget line 1999",
  },
  {
    name: "purchase orders and receipts",
    place: "budget",
    open: tab("POs and receipts"),
    table: ".expenses-table",
    head: 1,
    body: count,
    label: "Vendor",
    key: "vendor",
    other: { record: "budget", list: "expenses", key: "description", value: "Dolly track" },
    words: "Spend 1999",
  },
  { name: "shots", place: "shots", open: async () => {}, table: ".shot-table", head: 1, body: count, label: "What we see", key: "description", other: postList("shots", "lens", "50mm"), words: "Frame 1999" },
  { name: "takes", place: "takes", open: async () => {}, table: ".takes", head: 0, body: count, label: "Note", key: "note", other: postList("takes", "camera", "B"), words: "Note 1000" },
];

type Record_ = { id: string } & Record<string, unknown>;
const records = (page: Page, k: Kind) => page.evaluate(({ record, list }) => (globalThis as unknown as { stored: Record<string, Record<string, Record_[]>> }).stored[record][list], k.other);

describe("long production tables of 2,000 rows", { timeout: 180_000 }, () => {
  it.each(kinds)("$name", async (k) => {
    const context = await site.browser.newContext({ viewport: { width: 1400, height: 800 } });
    const page = await context.newPage();
    await page.goto(site.address);
    await page.evaluate((css) => document.head.append(Object.assign(document.createElement("style"), { textContent: css })), styles);
    await page.waitForFunction(() => "mountTables" in globalThis);
    await page.evaluate(([place, start]) => (globalThis as unknown as { mountTables: (p: TablesPlace, s: Stored) => void }).mountTables(place, start), [k.place, { production, budget }] as const);
    await k.open(page);
    const rowsOf = `${k.table} > tbody > tr`;
    const rows = page.locator(rowsOf);
    await rows.first().getByLabel(k.label, { exact: true }).waitFor();

    // Every row is counted and numbered; one out of view holds its words; few rows are drawn.
    const tables = await page.locator(k.table).evaluateAll((ts) =>
      ts.map((t) => ({ count: Number(t.getAttribute("aria-rowcount")), last: Number([...t.querySelectorAll(":scope > tbody > tr")].at(-1)?.getAttribute("aria-rowindex")) })),
    );
    expect(tables.reduce((n, t) => n + t.count - k.head, 0)).toBe(k.body);
    expect(tables.every((t) => t.last === t.count)).toBe(true);
    expect(await rows.count()).toBe(k.body);
    const stubs = page.locator(`${rowsOf}[data-stub]`);
    expect(await stubs.filter({ hasText: k.words }).count()).toBe(1);
    expect(await page.locator(`${rowsOf}:not([data-stub])`).count()).toBeLessThan(k.body / 4);

    // A field taking focus keeps its place and size, and every other control of its row keeps its own.
    const field = rows.nth(2).getByLabel(k.label, { exact: true });
    const boxes = () => rows.nth(2).evaluate((tr) => [...tr.querySelectorAll("input, select, button")].map((c) => JSON.stringify(c.getBoundingClientRect())));
    const unfocused = await boxes();
    await field.focus();
    expect(await boxes()).toEqual(unfocused);

    // Every key typed in a row is kept.
    const before = await field.inputValue();
    const id = (await records(page, k)).find((r) => r[k.key] === before)!.id;
    const stored = async () => (await records(page, k)).find((r) => r.id === id)!;
    await field.press("End");
    await field.pressSequentially("xyz");
    expect((await stored())[k.key]).toBe(`${before}xyz`);
    expect(await field.inputValue()).toBe(`${before}xyz`);

    // A field changed elsewhere after the row was drawn, and a key typed before it is drawn again: both stay.
    await page.evaluate(
      ({ write, label, at, rowsOf }) => {
        (globalThis as unknown as { elsewhere: (w: FieldWrite) => void }).elsewhere(write);
        const input = document.querySelectorAll(rowsOf)[at].querySelector<HTMLInputElement>(`[aria-label="${label}"]`)!;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, input.value + "!");
        input.dispatchEvent(new Event("input", { bubbles: true }));
      },
      { write: { ...k.other, id }, label: k.label, at: 2, rowsOf },
    );
    await expect.poll(stored).toMatchObject({ [k.key]: `${before}xyz!`, [k.other.key]: k.other.value });

    // Tab from the last drawn row before the rows out of view goes on into the next one.
    const activeRow = () => page.evaluate((sel) => [...document.querySelectorAll(sel)].indexOf(document.activeElement?.closest("tr") as Element), rowsOf);
    const lastControl = (n: number) => page.evaluate(({ sel, n }) => [...document.querySelectorAll(sel)[n].querySelectorAll<HTMLElement>("input, select, button")].at(-1)!.focus(), { sel: rowsOf, n });
    const edge = await page.evaluate((sel) => [...document.querySelectorAll(sel)].findIndex((tr, i, all) => !tr.hasAttribute("data-stub") && all[i + 1]?.hasAttribute("data-stub")), rowsOf);
    expect(edge).toBeGreaterThan(2);
    await lastControl(edge);
    await page.keyboard.press("Tab");
    expect(await activeRow()).toBe(edge + 1);

    // Tab walks on from near the end to the last row.
    await scrollRowIntoView(rows.nth(k.body - 4));
    await rows.nth(k.body - 4).getByLabel(k.label, { exact: true }).waitFor();
    await lastControl(k.body - 4);
    for (let n = 0; n < 60 && (await activeRow()) < k.body - 1; n++) await page.keyboard.press("Tab");
    expect(await activeRow()).toBe(k.body - 1);
    await context.close();
  });
});

describe("a long cast list", { timeout: 180_000 }, () => {
  it("keeps a date someone can't work added elsewhere when one is added or taken off in their row", async () => {
    const contacts = Array.from({ length: count }, (_, i) => ({ id: `person_${i}`, name: `Person ${i}`, role: "Grip", unavailable: ["2026-04-10"] }));
    const context = await site.browser.newContext({ viewport: { width: 1400, height: 800 } });
    const page = await context.newPage();
    await page.goto(site.address);
    await page.evaluate((css) => document.head.append(Object.assign(document.createElement("style"), { textContent: css })), styles);
    await page.waitForFunction(() => "mountTables" in globalThis);
    await page.evaluate((start) => (globalThis as unknown as { mountTables: (p: TablesPlace, s: Stored) => void }).mountTables("people", start), { production: { ...production, contacts }, budget });
    const row = page.locator(".contacts > tbody > tr").nth(2);
    await row.getByLabel("Add a date they can't work").waitFor();
    const dates = () => page.evaluate(() => (globalThis as unknown as { stored: Stored }).stored.production.contacts[2].unavailable);
    // A date synced in from elsewhere after the row was drawn, and one chosen in the row before it is drawn again.
    const both = (act: string, synced: string) =>
      page.evaluate(
        ({ act, synced }) => {
          const g = globalThis as unknown as { elsewhere: (w: FieldWrite) => void; stored: Stored };
          const was = g.stored.production.contacts[2].unavailable ?? [];
          g.elsewhere({ record: "production", list: "contacts", id: "person_2", key: "unavailable", value: [...was, synced].sort() });
          const tr = document.querySelectorAll(".contacts > tbody > tr")[2];
          if (act === "add") {
            const input = tr.querySelector<HTMLInputElement>('input[type="date"]')!;
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, "2026-04-01");
            input.dispatchEvent(new Event("input", { bubbles: true }));
          } else tr.querySelector<HTMLButtonElement>("button.pill")!.click();
        },
        { act, synced },
      );
    await both("add", "2026-04-20");
    await expect.poll(dates).toEqual(["2026-04-01", "2026-04-10", "2026-04-20"]);
    await row.locator("button.pill").first().waitFor();
    await both("remove", "2026-04-25");
    await expect.poll(dates).toEqual(["2026-04-10", "2026-04-20", "2026-04-25"]);
    await context.close();
  });
});
