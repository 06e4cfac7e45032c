// The long production tables in a browser: 300 people, releases and rentals, each table drawing the
// rows near the view while every row, the head's too, keeps its place, its words and its row number;
// Tab walks on past the drawn rows, a field holding focus stays when the table scrolls away, and a key
// typed in one row draws that row alone.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyBudget, type Budget } from "../production/budget";
import { emptyProduction, type Production } from "../production/production";
import { openApp, pageTasksRan, scrollRowIntoView, startAppSite, type AppPage, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 120_000);
afterAll(async () => {
  await site?.close();
});

const count = 300;
const doc = parseFountain("Title: Long\n\nINT. HALL - DAY\n\nMARA\nHello.\n", "feature");
const production: Production = {
  ...emptyProduction(),
  contacts: Array.from({ length: count }, (_, i) => ({ id: `person_${i}`, name: `Person ${i}`, role: "Crew", ...(i % 3 === 0 ? { unavailable: ["2026-04-03"] } : {}) })),
  gear: Array.from({ length: count }, (_, i) => ({ id: `gr_${i}`, department: "camera" as const, name: `Item ${i}`, qty: 1, status: "booked" as const })),
};
const budget: Budget = {
  ...emptyBudget(),
  paperwork: Array.from({ length: count }, (_, i) => ({ id: `pw_${i}`, kind: "permit" as const, title: `Release ${i}`, status: "needed" as const })),
};

/** Counts, per commit of the page's React tree, the table rows that were drawn again, by their row number. */
function watchRowRenders() {
  const seen = new WeakSet<object>();
  let drawn: string[] = [];
  type Fiber = { type: unknown; child: Fiber | null; sibling: Fiber | null; memoizedProps: object | null; stateNode: unknown };
  const walk = (first: Fiber | null) => {
    for (let f = first; f; f = f.sibling) {
      // A row component keeps its old props when it was skipped, and gets new ones when it is drawn.
      const host = f.child;
      if (typeof f.type !== "string" && host?.type === "tr" && f.memoizedProps && !seen.has(f.memoizedProps)) {
        seen.add(f.memoizedProps);
        const at = (host.stateNode as Element | null)?.getAttribute("aria-rowindex");
        if (at) drawn.push(at);
      }
      walk(f.child);
    }
  };
  const w = window as unknown as Record<string, unknown>;
  w.__rowsDrawn = () => {
    const out = drawn;
    drawn = [];
    return out;
  };
  w.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => {},
    onScheduleFiberRoot: () => {},
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    onCommitFiberRoot: (_: number, root: { current: Fiber }) => walk(root.current),
  };
}

const open = (): Promise<AppPage> =>
  openApp(
    site,
    { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production), "quillary.budget": JSON.stringify(budget) },
    { init: watchRowRenders },
  );

const tables = [
  { place: "Cast and crew", table: ".contacts", field: "Name", first: "Name", words: "Person 299", stored: (s: Record<string, string>, i: number) => (JSON.parse(s["quillary.production"]) as Production).contacts[i].name },
  { place: "Releases and permits", table: ".paperwork-table", field: "What or who", first: "Kind", words: "Release 299", stored: (s: Record<string, string>, i: number) => (JSON.parse(s["quillary.budget"]) as Budget).paperwork![i].title },
  { place: "Gear", table: ".gear-table", field: "Item", first: "Item", words: "Item 299", stored: (s: Record<string, string>, i: number) => (JSON.parse(s["quillary.production"]) as Production).gear![i].name },
];

/** The app on the place of a table, with the table's rows once its first row is drawn. */
async function openTable(place: string, table: string, field: string) {
  const app = await open();
  await app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: place, exact: true }).click();
  const rows = app.page.locator(`${table} > tbody > tr`);
  await rows.first().getByLabel(field, { exact: true }).waitFor();
  return { app, page: app.page, rows };
}

describe("long production tables", () => {
  it.each(tables)("$place draws the rows in view and keeps every row reachable", async ({ place, table, field, first, words, stored }) => {
    const { app, page, rows } = await openTable(place, table, field);

    // Every row is there with its number and, drawn or not, its words; only those near the view have fields.
    expect(await page.locator(table).getAttribute("aria-rowcount")).toBe(String(count + 1));
    expect(await page.locator(`${table} > thead > tr`).getAttribute("aria-rowindex")).toBe("1");
    expect(await rows.evaluateAll((trs) => trs.map((tr) => tr.getAttribute("aria-rowindex")))).toEqual(Array.from({ length: count }, (_, i) => String(i + 2)));
    expect(await page.locator(table).textContent()).toContain(words);
    const drawn = await page.locator(`${table} > tbody > tr:not([data-stub])`).count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(count / 2);

    // A key typed in a row draws that row and no other.
    await page.evaluate(() => (window as unknown as { __rowsDrawn: () => string[] }).__rowsDrawn());
    await rows.nth(2).getByLabel(field, { exact: true }).press("End");
    await rows.nth(2).getByLabel(field, { exact: true }).press("x");
    expect(stored(await app.storage(), 2)).toMatch(/ 2x$/);
    expect(await page.evaluate(() => (window as unknown as { __rowsDrawn: () => string[] }).__rowsDrawn())).toEqual(["4"]);

    // Tab from the last drawn row goes on into the next one.
    const last = await page.locator(`${table} > tbody > tr:not([data-stub])`).last().getAttribute("aria-rowindex");
    await page.locator(`${table} > tbody > tr[aria-rowindex="${last}"]`).getByRole("button", { name: "Remove", exact: true }).focus();
    await page.keyboard.press("Tab");
    const reached = await page.evaluate(() => [document.activeElement?.closest("tr")?.getAttribute("aria-rowindex"), document.activeElement?.getAttribute("aria-label")]);
    expect(reached).toEqual([String(Number(last) + 1), first]);

    // A field holding focus stays while the table scrolls to its end, and keeps taking keys.
    await scrollRowIntoView(rows.nth(3));
    const kept = rows.nth(3).getByLabel(field, { exact: true });
    await kept.focus();
    await scrollRowIntoView(rows.last());
    await rows.last().getByLabel(field, { exact: true }).waitFor();
    expect(await kept.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await rows.nth(60).getByLabel(field, { exact: true }).count()).toBe(0);
    await page.keyboard.press("End");
    await page.keyboard.type("y");
    expect(stored(await app.storage(), 3)).toMatch(/ 3y$/);

    // A row out of view and drawn again takes its own value back.
    await scrollRowIntoView(rows.nth(2));
    expect(await rows.nth(2).getByLabel(field, { exact: true }).inputValue()).toMatch(/ 2x$/);
    await app.context.close();
  });

  it.each(tables)("$place stays where it is scrolled to, and a field scrolled away keeps its selection", async ({ place, table, field, stored }) => {
    const { app, page, rows } = await openTable(place, table, field);
    const kept = rows.nth(5).getByLabel(field, { exact: true });
    const before = await kept.inputValue();
    await kept.focus();
    await kept.evaluate((el: HTMLInputElement) => el.setSelectionRange(2, 5));

    // Scrolled to its middle, the table stays there frame after frame while rows are drawn around it.
    await scrollRowIntoView(rows.nth(150));
    await rows.nth(150).getByLabel(field, { exact: true }).waitFor();
    // Frames one after another (a screenshot draws one), each with the page's work that follows it.
    const frames = async (n: number) => {
      for (let i = 0; i < n; i++) {
        await page.screenshot();
        await pageTasksRan(page);
      }
    };
    const top = () => rows.nth(150).evaluate((tr) => Math.round(tr.getBoundingClientRect().top));
    await frames(2);
    const at = await top();
    await frames(8);
    expect(await top()).toBe(at);
    expect(at).toBeGreaterThanOrEqual(0);
    expect(at).toBeLessThan(page.viewportSize()!.height);
    expect(await rows.nth(150).getByLabel(field, { exact: true }).count()).toBe(1);

    // The field scrolled away holds focus and its selection, and a key replaces what is selected.
    expect(await kept.evaluate((el: HTMLInputElement) => [el === document.activeElement, el.selectionStart, el.selectionEnd])).toEqual([true, 2, 5]);
    await page.keyboard.type("Z");
    expect(stored(await app.storage(), 5)).toBe(`${before.slice(0, 2)}Z${before.slice(5)}`);
    await app.context.close();
  });

  it.each(tables)("$place: each drawn row's fields are a form of their own, which Enter does not submit", async ({ place, table, field, stored }) => {
    const { app, page, rows } = await openTable(place, table, field);
    /** For each drawn row, the forms its fields belong to; and the forms of the page. */
    const forms = () =>
      page.evaluate((sel) => {
        const drawn = [...document.querySelectorAll(`${sel} > tbody > tr:not([data-stub])`)];
        const ofRow = drawn.map((tr) => [...new Set([...tr.querySelectorAll<HTMLInputElement | HTMLSelectElement>("input, select, textarea")].map((f) => f.form?.id ?? ""))]);
        return { ofRow, all: document.forms.length };
      }, table);
    const check = async () => {
      const { ofRow, all } = await forms();
      expect(ofRow.every((ids) => ids.length === 1 && ids[0] !== "")).toBe(true);
      expect(new Set(ofRow.map((ids) => ids[0])).size).toBe(ofRow.length);
      // Rows that left the window took their forms with them.
      expect(all).toBeLessThanOrEqual(ofRow.length + 2);
    };
    await check();

    // Enter in a field keeps the page and what was typed.
    const url = page.url();
    const first = rows.nth(1).getByLabel(field, { exact: true });
    await first.press("End");
    await first.pressSequentially("q");
    await first.press("Enter");
    expect(stored(await app.storage(), 1)).toMatch(/ 1q$/);
    expect(page.url()).toBe(url);
    expect(await first.inputValue()).toMatch(/ 1q$/);

    // Rows drawn as the table scrolls get forms of their own too.
    await scrollRowIntoView(rows.last());
    await rows.last().getByLabel(field, { exact: true }).waitFor();
    await check();
    await app.context.close();
  });
});
