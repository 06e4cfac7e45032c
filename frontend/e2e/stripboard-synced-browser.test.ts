// The stripboard over the project store, in Chromium: a change synced in from a co-writer after the
// board was drawn and before a key, a drop or a click on it stays, whatever the board change, and
// focus stays on its strip when strips come in above it.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { emptyProduction, type Production } from "../production/production";
import { applyBoardChange, type BoardChange } from "../production/stripboard";
import { board, doc, ids } from "./boardFixture";
import { bundle } from "./browserBundle";
import { bundleSiteForFile } from "./siteFixture";

const here = dirname(fileURLToPath(import.meta.url));
const site = bundleSiteForFile(() => bundle([join(here, "stripboardEntry.tsx")], {}, { oneFile: true }));
const styles = ["themes.css", "app.css", "production.css"].map((f) => readFileSync(join(here, "../styles", f), "utf8")).join("\n");

const [A, B, , D] = ids;

type Board = { stored: () => Production; elsewhere: (p: Production) => void; mountBoard: (doc: unknown, p: Production) => void };

async function openBoard(): Promise<Page> {
  const context = await site.browser.newContext({ viewport: { width: 1400, height: 800 } });
  const page = await context.newPage();
  await page.goto(site.address);
  await page.evaluate((css) => document.head.append(Object.assign(document.createElement("style"), { textContent: css })), styles);
  await page.waitForFunction(() => "mountBoard" in globalThis);
  await page.evaluate(([d, p]) => (globalThis as unknown as Board).mountBoard(d, p), [doc, { ...emptyProduction(), schedules: [board] } as Production] as const);
  await page.locator(".strip-scene").first().waitFor();
  return page;
}

const stored = (page: Page) => page.evaluate(() => (globalThis as unknown as Board).stored());
/** The board as stored: scene strips by letter, day breaks by label and date. */
async function storedBoard(page: Page): Promise<string[]> {
  const s = (await stored(page)).schedules[0];
  return s.strips.map((x) => {
    if (x.kind !== "day_break") return x.kind === "scene" ? "ABCD"[ids.indexOf(x.sceneId)] : "banner";
    const day = s.days.find((d) => d.id === x.dayId)!;
    return day.date ? `${day.label} ${day.date}` : day.label;
  });
}

/** What a person does to the strip at `at`, run at once in the page after the synced change. */
type Act = { kind: "key"; key: "ArrowUp" | "ArrowDown" } | { kind: "drop"; from: number } | { kind: "click"; button: string } | { kind: "date"; value: string };

/** The co-writer's change, put in the store, and the person's act on the board still drawn before it, in one go. */
async function syncedThen(page: Page, synced: BoardChange, at: number, act: Act) {
  const now = await stored(page);
  const next: Production = { ...now, schedules: [applyBoardChange(now.schedules[0], synced)] };
  if (act.kind === "drop") {
    await page.evaluate((from) => {
      const w = globalThis as unknown as { dragData_: DataTransfer };
      w.dragData_ = new DataTransfer();
      document.querySelector(`.strips > [data-strip-index="${from}"]`)!.dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: w.dragData_ }));
    }, act.from);
  }
  await page.evaluate(
    ({ next, at, act }) => {
      const g = globalThis as unknown as Board & { dragData_: DataTransfer };
      const row = document.querySelector<HTMLElement>(`.strips > [data-strip-index="${at}"]`)!;
      g.elsewhere(next);
      if (act.kind === "key") row.dispatchEvent(new KeyboardEvent("keydown", { key: act.key, altKey: true, bubbles: true, cancelable: true }));
      else if (act.kind === "drop") {
        row.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: g.dragData_ }));
        row.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: g.dragData_ }));
      } else if (act.kind === "click") [...row.querySelectorAll("button")].find((b) => b.textContent === act.button)!.click();
      else {
        const input = row.querySelector<HTMLInputElement>('input[type="date"]')!;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, act.value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      }
    },
    { next, at, act },
  );
}

const moveD: BoardChange = { kind: "move", strip: `s:${D}`, to: { before: `s:${A}` } };
const moveB: BoardChange = { kind: "move", strip: `s:${B}`, to: "end" };
const dateDay2: BoardChange = { kind: "date", dayId: "d2", date: "2026-03-10" };

describe("a change synced in between the board's drawing and a change on it", { timeout: 180_000 }, () => {
  it.each<[string, BoardChange, number, Act, string[]]>([
    ["a strip moved down by keys, another moved elsewhere", moveD, 1, { kind: "key", key: "ArrowDown" }, ["D", "A", "Day 1", "B", "C", "Day 2"]],
    ["a strip moved up by keys, a day dated elsewhere", dateDay2, 3, { kind: "key", key: "ArrowUp" }, ["A", "B", "C", "Day 1", "D", "Day 2 2026-03-10"]],
    ["a strip dropped on another, a day dated elsewhere", dateDay2, 3, { kind: "drop", from: 0 }, ["B", "Day 1", "A", "C", "D", "Day 2 2026-03-10"]],
    ["a day ended after a strip, another moved elsewhere", moveB, 3, { kind: "click", button: "End day here" }, ["A", "Day 1", "C", "Day 2", "D", "Day 3", "B"]],
    ["a day merged with the next, that one dated elsewhere", dateDay2, 2, { kind: "click", button: "Merge with next day" }, ["A", "B", "C", "D", "Day 1 2026-03-10"]],
    ["a day dated, a strip moved elsewhere", moveD, 2, { kind: "date", value: "2026-03-02" }, ["D", "A", "B", "Day 1 2026-03-02", "C", "Day 2"]],
  ])("%s: both stay", async (_name, synced, at, act, want) => {
    const page = await openBoard();
    await syncedThen(page, synced, at, act);
    await expect.poll(() => storedBoard(page)).toEqual(want);
    await page.context().close();
  });

  it("undoes a move on the board as it is then, keeping what came in since", async () => {
    const page = await openBoard();
    await page.locator('.strips > [data-strip-index="1"]').focus();
    await page.keyboard.press("Alt+ArrowDown");
    await expect.poll(() => storedBoard(page)).toEqual(["A", "Day 1", "B", "C", "D", "Day 2"]);
    const now = await stored(page);
    await page.evaluate((next) => {
      (globalThis as unknown as Board).elsewhere(next);
      [...document.querySelectorAll<HTMLButtonElement>(".toast button")].find((b) => b.textContent === "Undo")!.click();
    }, { ...now, schedules: [applyBoardChange(applyBoardChange(now.schedules[0], dateDay2), moveD)] });
    await expect.poll(() => storedBoard(page)).toEqual(["D", "A", "B", "Day 1", "C", "Day 2 2026-03-10"]);
    await page.context().close();
  });

  it("keeps focus on its strip when a strip comes in above it, and a key moves that strip", async () => {
    const page = await openBoard();
    await page.locator('.strips > [data-strip-index="3"]').focus();
    const focused = () => page.evaluate(() => [document.activeElement?.getAttribute("data-strip-index"), document.activeElement?.getAttribute("aria-label")]);
    const now = await stored(page);
    const dayAfterA: BoardChange = { kind: "end_day", after: `s:${A}`, day: { id: "d0", label: "" } };
    await page.evaluate((next) => (globalThis as unknown as Board).elsewhere(next), { ...now, schedules: [applyBoardChange(now.schedules[0], dayAfterA)] });
    await expect.poll(() => storedBoard(page)).toEqual(["A", "Day 1", "B", "Day 2", "C", "D", "Day 3"]);
    await expect.poll(focused).toEqual(["4", "Scene 3: INT. PLACE C - DAY"]);
    await page.keyboard.press("Alt+ArrowDown");
    await expect.poll(() => storedBoard(page)).toEqual(["A", "Day 1", "B", "Day 2", "D", "C", "Day 3"]);
    await page.context().close();
  });
});
