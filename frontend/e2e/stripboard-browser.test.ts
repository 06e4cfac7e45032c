// The stripboard in a browser, from the place tabs: drafting, dragging, keys, undo, days, redraft;
// every change read back from storage after a reload.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production, type Schedule } from "../production/production";
import { openApp, startAppSite, type AppPage, type AppSite, openPlace } from "./appPage";
import { board, doc, ids } from "./boardFixture";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const seeded = (production: Production) => ({
  "quillary.draft": JSON.stringify(doc),
  "quillary.production": JSON.stringify(production),
});

async function openBoard(production: Production): Promise<AppPage> {
  const app = await openApp(site, seeded(production));
  await openPlace(app.page, "Stripboard");
  return app;
}

// The board as stored: scene strips by letter, day breaks by label.
async function storedBoard(app: AppPage): Promise<string[]> {
  const p = JSON.parse((await app.storage())["quillary.production"]) as Production;
  const s = p.schedules[0];
  return s.strips.map((x) =>
    x.kind === "scene" ? "ABCD"[ids.indexOf(x.sceneId)] : x.kind === "day_break" ? s.days.find((d) => d.id === x.dayId)!.label : "banner",
  );
}
const shown = (app: AppPage) =>
  app.page.locator(".strips > li.strip").evaluateAll((els) =>
    els.map((e) => (e.classList.contains("strip-day-break") ? e.querySelector(".strip-day-end")!.textContent : e.querySelector(".strip-number")!.textContent)),
  );

describe("the stripboard", { timeout: 180_000 }, () => {
  it("drafts from the script, and the draft survives a reload", async () => {
    const app = await openBoard(emptyProduction());
    const { page } = app;
    await page.getByText("Start from a first pass built from the script").waitFor();
    await page.getByRole("button", { name: "Draft a schedule from the script" }).click();
    await page.locator(".strip-scene").first().waitFor();
    await page.screenshot({ path: "/tmp/stripboard-draft.png", fullPage: true });
    const stored = JSON.parse((await app.storage())["quillary.production"]) as Production;
    expect(stored.schedules).toHaveLength(1);
    expect(stored.schedules[0].name).toBe("Shooting schedule");
    expect(stored.callSheets).toEqual([]);
    await page.reload();
    await openPlace(page, "Stripboard");
    await expect.poll(() => page.locator(".strip-scene").count()).toBe(4);
    await app.context.close();
  });

  it("moves A onto C by mouse, undoes after a later edit, and keeps every change across a reload", async () => {
    const app = await openBoard({ ...emptyProduction(), schedules: [board] });
    const { page } = app;
    expect(await shown(app)).toEqual(["1", "2", "End of Day 1", "3", "4", "End of Day 2"]);
    await page.locator('[data-strip-index="0"]').dragTo(page.locator('[data-strip-index="3"]'));
    await expect.poll(() => storedBoard(app)).toEqual(["B", "Day 1", "A", "C", "D", "Day 2"]);
    expect(await page.locator(".toast-message").textContent()).toBe("Moved scene 1 to Day 2.");
    await page.screenshot({ path: "/tmp/stripboard-moved.png", fullPage: true });

    // A later edit, then Undo of the move: the kept board comes back whole.
    await page.locator('[data-strip-index="0"]').focus();
    await page.keyboard.press("Alt+ArrowDown");
    await expect.poll(() => storedBoard(app)).toEqual(["Day 1", "B", "A", "C", "D", "Day 2"]);
    await page.getByRole("button", { name: "Undo" }).click();
    await expect.poll(() => storedBoard(app)).toEqual(["B", "Day 1", "A", "C", "D", "Day 2"]);

    await page.reload();
    await openPlace(page, "Stripboard");
    await expect.poll(() => shown(app)).toEqual(["2", "End of Day 1", "1", "3", "4", "End of Day 2"]);
    await app.context.close();
  });

  it("moves by keys across a day break, not past the end, with focus on the moved strip", async () => {
    const app = await openBoard({ ...emptyProduction(), schedules: [board] });
    const { page } = app;
    await page.locator('[data-strip-index="1"]').focus();
    await page.keyboard.press("Alt+ArrowDown");
    await expect.poll(() => storedBoard(app)).toEqual(["A", "Day 1", "B", "C", "D", "Day 2"]);
    // Focus moves on the next frame; the page's clock only moves when the test moves it.
    await page.clock.runFor(50);
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("data-strip-index"))).toBe("2");
    expect(await page.locator(".toast-message").textContent()).toBe("Moved scene 2 to Day 2.");
    await page.locator('[data-strip-index="5"]').focus();
    await page.keyboard.press("Alt+ArrowDown");
    expect(await storedBoard(app)).toEqual(["A", "Day 1", "B", "C", "D", "Day 2"]);
    // Enter picks the scene for the inspector.
    await page.locator('[data-strip-index="0"]').focus();
    await page.keyboard.press("Enter");
    const inspector = page.getByRole("complementary", { name: "Picked scene" });
    expect(await inspector.locator("h3").textContent()).toBe("Scene 1 · Day 1");
    await app.context.close();
  });

  it.each([
    [1024, 640, false],
    [1100, 700, false],
    [1101, 700, true],
    [1280, 800, true],
  ])("at %i × %i shows each strip's place whole, the picked scene's needs beside the board: %s", async (width, height, beside) => {
    const app = await openBoard({ ...emptyProduction(), schedules: [board] });
    const { page } = app;
    await page.setViewportSize({ width, height });
    await page.locator('[data-strip-index="0"]').click();
    const place = page.locator('[data-strip-index="0"] .strip-location');
    expect(await place.textContent()).toBe("PLACE A");
    expect(await place.evaluate((e) => e.clientWidth > 0 && e.scrollWidth <= e.clientWidth)).toBe(true);
    // Up to 1,100 px the inspector hides and the board takes the room.
    const inspector = page.getByRole("complementary", { name: "Picked scene", includeHidden: true });
    expect(await inspector.locator("h3").isVisible()).toBe(beside);
    expect(await inspector.locator("h3").textContent()).toBe("Scene 1 · Day 1");
    const columns = await page.locator(".board-columns").evaluate((e) => e.getBoundingClientRect().width);
    const strip = await page.locator('[data-strip-index="0"]').evaluate((e) => e.getBoundingClientRect().width);
    if (!beside) expect(Math.abs(columns - strip)).toBeLessThan(2);
    await app.context.close();
  });

  it("colours each strip by setting and time, heads the unscheduled ones only after a day break, and shows a picked scene's needs", async () => {
    const long = Array.from({ length: 40 }, (_, i) => `The storm builds over the fields, line ${i + 1}.`).join("\n\n");
    const looks = parseFountain(
      "Title: Looks\n\nINT./EXT. CAR - DUSK\n\nMARA\nDrive.\n\nEXT. ROAD - EVENING\n\nQuiet.\n\n" +
        `EXT. FIELD - DAY\n\n${long}\n\nINT. HOUSE - NIGHT\n\nDark.\n`,
      "feature",
    );
    const [car] = looks.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
    const unscheduled: Schedule = { id: "sched_2", name: "Shooting schedule", days: [], strips: looks.blocks.filter((b) => b.type === "scene_heading").map((b) => ({ kind: "scene" as const, sceneId: b.id })) };
    const production: Production = {
      ...emptyProduction(),
      schedules: [unscheduled],
      tags: [
        { id: "t1", sceneId: car, category: "cast", name: "Mara" },
        { id: "t2", sceneId: car, category: "cast", name: "Joe" },
        { id: "t3", sceneId: car, category: "props", name: "Map" },
      ],
      shots: [
        { id: "shot_1", sceneId: car, number: "1", size: "WS", description: "" },
        { id: "shot_2", sceneId: car, number: "2", size: "CU", description: "" },
      ],
    };
    const app = await openApp(site, { "quillary.draft": JSON.stringify(looks), "quillary.production": JSON.stringify(production) });
    const { page } = app;
    await openPlace(page, "Stripboard");
    const strips = page.locator(".strips > li.strip-scene");
    await strips.first().waitFor();
    expect(await strips.evaluateAll((els) => els.map((e) => [...e.classList].find((c) => /^strip-(int|ext)-/.test(c))))).toEqual([
      "strip-int-night",
      "strip-ext-night",
      "strip-ext-day",
      "strip-int-night",
    ]);
    // Without a day break every scene is unscheduled, and no heading says so.
    expect(await page.locator(".board-count").textContent()).toBe("0 days · 4 not scheduled");
    expect(await page.getByText("Not scheduled yet").count()).toBe(0);
    await strips.nth(1).hover();
    await strips.nth(1).getByRole("button", { name: "End day here" }).click();
    const rows = page.locator(".strips > li:not(.strip-end-target)");
    expect(await rows.evaluateAll((els) => els.map((e) => (e.classList.contains("strip-heading") ? e : e.querySelector(".strip-number, .strip-day-end"))?.textContent))).toEqual([
      "1", "2", "End of Day 1", "Not scheduled yet", "3", "4",
    ]);

    await strips.first().click();
    const inspector = page.getByRole("complementary", { name: "Picked scene" });
    expect(await inspector.locator("h3").textContent()).toBe("Scene 1 · Day 1");
    expect(await inspector.locator(".strip-details-facts").textContent()).toMatch(/^\d\/8 page · page 1 · 2 shots planned$/);
    // The speaking cast once, then the tags by category, without the cast tag of a part that speaks.
    expect(await inspector.locator(".needs li").allTextContents()).toEqual(["MARA", "Cast · Joe", "Props · Map"]);
    await page.locator(`.strips > li[aria-label^="Scene 3:"]`).press("Enter");
    expect(await inspector.locator("h3").textContent()).toBe("Scene 3 · not scheduled");
    expect(await inspector.locator(".strip-details-facts").textContent()).toMatch(/ pages · page 1$/);
    expect(await inspector.getByText("Nothing tagged yet. Select words in the script and tag them.").count()).toBe(1);
    await app.context.close();
  });

  it("ends, merges and dates days, and redrafts only once confirmed", async () => {
    const app = await openBoard({ ...emptyProduction(), schedules: [board] });
    const { page } = app;
    await page.locator('[data-strip-index="3"]').hover();
    await page.locator('[data-strip-index="3"]').getByRole("button", { name: "End day here" }).click();
    await expect.poll(() => storedBoard(app)).toEqual(["A", "B", "Day 1", "C", "Day 2", "D", "Day 3"]);
    expect(await page.locator(".toast-message").textContent()).toBe("Added a day break.");
    await page.getByLabel("Date for Day 2").fill("2026-03-10");
    await page.locator('[data-strip-index="2"]').getByRole("button", { name: "Merge with next day" }).click();
    await expect.poll(() => storedBoard(app)).toEqual(["A", "B", "C", "Day 1", "D", "Day 2"]);
    expect(await page.locator(".toast-message").textContent()).toBe("Merged Day 1 with the next day.");
    const stored = JSON.parse((await app.storage())["quillary.production"]) as Production;
    expect(stored.schedules[0].days[0]).toMatchObject({ label: "Day 1", date: "2026-03-10" });
    expect(await page.getByRole("button", { name: /^Day 1/ }).getAttribute("title")).toBe("Day 1, 2026-03-10: 3/8 pages".replace("3/8", (await page.locator(".day-tile-pages").first().textContent())!));
    await page.screenshot({ path: "/tmp/stripboard-days.png", fullPage: true });

    await page.getByRole("button", { name: "Redraft from script" }).click();
    await page.getByText("This replaces the board and its call sheets.").waitFor();
    await page.getByRole("button", { name: "Keep mine" }).click();
    expect(await storedBoard(app)).toEqual(["A", "B", "C", "Day 1", "D", "Day 2"]);
    await page.getByRole("button", { name: "Redraft from script" }).click();
    await page.getByRole("button", { name: "Start over" }).click();
    await expect.poll(async () => JSON.parse((await app.storage())["quillary.production"]).schedules[0].id).not.toBe("sched_1");
    await app.context.close();
  });

  it("tells people of a change: copies the message, reads Copied for two seconds, drafts the mail to the plain addresses, and is done", async () => {
    const contacts = [
      { id: "person_1", name: "Mara Vell", role: "Actor", character: "MARA", email: "m@x" },
      { id: "person_2", name: "Mara Stand-in", role: "Actor", character: "MARA", email: "stand in@x.com" },
    ];
    const app = await openBoard({ ...emptyProduction(), contacts, schedules: [board], notified: board } as Production);
    const { page, context } = app;
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.locator('[data-strip-index="1"]').focus();
    await page.keyboard.press("Alt+ArrowDown");
    const notice = page.getByRole("region", { name: "Schedule changes" });
    await notice.getByRole("heading", { name: "1 change to tell people about" }).waitFor();
    const change = `Scene 2 (EXT. PLACE B - DAY) moved from Day 1 to Day 2.`;
    expect(await notice.locator("li").textContent()).toBe(`${change} Mara Vell, Mara Stand-in`);

    await notice.getByRole("button", { name: "Copy the message" }).click();
    await notice.getByRole("button", { name: "Copied" }).waitFor();
    const message = `Board Test: schedule changes\n\n• ${change}\n\nThe latest call sheet has the details.`;
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(message);
    await page.screenshot({ path: "/tmp/stripboard-change-notice.png", fullPage: true });
    await page.clock.runFor(1_900);
    expect(await notice.getByRole("button", { name: "Copied" }).count()).toBe(1);
    await page.clock.runFor(100);
    await notice.getByRole("button", { name: "Copy the message" }).waitFor();

    // Only the plain address is written to, in Bcc, with nobody in To.
    const mail = notice.getByRole("link", { name: "Write to 1 in Mail" });
    const href = (await mail.getAttribute("href"))!;
    expect(href.startsWith("mailto:?")).toBe(true);
    const query = new URLSearchParams(href.slice("mailto:?".length));
    expect([query.get("bcc"), query.get("subject"), query.get("body")]).toEqual(["m@x", "Board Test: schedule changes", message]);
    expect(href).toContain("subject=Board%20Test%3A%20schedule%20changes");

    await notice.getByRole("button", { name: "Done, they know" }).click();
    await expect.poll(() => notice.count()).toBe(0);
    const stored = JSON.parse((await app.storage())["quillary.production"]) as Production;
    expect(stored.alerts?.map((a) => [a.text, a.sent, a.contactIds])).toEqual([[change, true, ["person_1", "person_2"]]]);
    expect(stored.notified?.strips).toEqual(stored.schedules[0].strips);
    await app.context.close();
  });

  it("signs off, shows a change since, and hides it once the strip moves back; tracks what to tell people", async () => {
    const app = await openBoard({ ...emptyProduction(), schedules: [board] });
    const { page } = app;
    await page.getByRole("button", { name: "Sign off" }).click();
    await page.getByText(/^Approved by /).waitFor();
    expect(await page.getByRole("button", { name: "Sign off" }).count()).toBe(0);
    await page.getByRole("button", { name: "Track schedule changes from here" }).click();

    await page.locator('[data-strip-index="1"]').focus();
    await page.keyboard.press("Alt+ArrowDown");
    await page.getByText("· changed since").waitFor();
    await page.getByRole("button", { name: "Sign off" }).waitFor();
    await page.getByRole("heading", { name: "1 change to tell people about" }).waitFor();
    await page.screenshot({ path: "/tmp/stripboard-signoff.png", fullPage: true });
    await page.clock.runFor(50);
    await page.keyboard.press("Alt+ArrowUp");
    await expect.poll(() => page.getByText("· changed since").count()).toBe(0);
    expect(await page.getByRole("button", { name: "Sign off" }).count()).toBe(0);
    expect(await page.getByRole("region", { name: "Schedule changes" }).count()).toBe(0);

    await page.reload();
    await openPlace(page, "Stripboard");
    await page.getByText(/^Approved by Co-writer|^Approved by /).waitFor();
    const stored = JSON.parse((await app.storage())["quillary.production"]) as Production;
    expect(stored.approvals).toHaveLength(1);
    expect(stored.notified?.id).toBe("sched_1");
    await app.context.close();
  });
});

describe("a long stripboard", { timeout: 180_000 }, () => {
  // 120 scenes in 12 days of 10: only the strips near the view are drawn.
  const long = parseFountain(
    "Title: Long Board\n\n" + Array.from({ length: 120 }, (_, i) => `INT. ROOM ${i + 1} - DAY\n\nAction ${i + 1}.\n\nMARA\nLine.\n`).join("\n"),
    "feature",
  );
  const heads = long.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
  const days = Array.from({ length: 12 }, (_, d) => ({ id: `d${d + 1}`, label: `Day ${d + 1}` }));
  const strips: Schedule["strips"] = heads.flatMap((sceneId, i) => [
    { kind: "scene" as const, sceneId },
    ...(i % 10 === 9 ? [{ kind: "day_break" as const, dayId: `d${(i + 1) / 10}` }] : []),
  ]);
  const longBoard: Schedule = { id: "sched_long", name: "Shooting schedule", days, strips };
  // The board opened; the stubs past the first screenful come in goes, and with `whole` the page's
  // clock runs until every strip is in.
  const open = async (whole = true) => {
    const app = await openApp(site, { "quillary.draft": JSON.stringify(long), "quillary.production": JSON.stringify({ ...emptyProduction(), schedules: [longBoard] }) });
    const { page } = app;
    await openPlace(page, "Stripboard");
    await page.locator(".strip-scene").first().waitFor();
    if (whole) await expect.poll(async () => (await page.clock.runFor(50), page.locator(".strips > [data-strip-index]").count())).toBe(strips.length);
    return app;
  };
  const storedScenes = async (app: AppPage) => {
    const s = (JSON.parse((await app.storage())["quillary.production"]) as Production).schedules[0];
    return s.strips.map((x) => (x.kind === "scene" ? String(heads.indexOf(x.sceneId) + 1) : x.kind === "day_break" ? x.dayId : "banner"));
  };
  const focusedStrip = (app: AppPage) =>
    app.page.evaluate(() => {
      const e = document.activeElement as HTMLElement | null;
      return [e?.dataset.stripIndex, e?.querySelector(".strip-number")?.textContent ?? null];
    });

  it("draws the strips near the view; the others keep their place, their words and their names", async () => {
    const app = await open();
    const { page } = app;
    const last = page.locator('.strips > [data-strip-index="130"]');
    expect(await last.getAttribute("data-stub")).toBe("1");
    expect(await last.getAttribute("aria-label")).toBe("Scene 120: INT. ROOM 120 - DAY");
    expect(await last.textContent()).toMatch(/^120 INT ROOM 120 DAY [\d/ ]+ MARA End day here$/);
    expect(await page.locator('.strips > [data-strip-index="131"]').textContent()).toMatch(/^End of Day 12 [\d/ ]+ pgs Merge with next day$/);
    const drawn = await page.locator(".strips > li.strip").count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(80);
    // A stub is as tall as the strip it stands for, so the board keeps its length.
    const heights = await page.locator(".strips").evaluate((ol) => {
      const h = (sel: string) => [...ol.querySelectorAll(sel)].map((e) => e.getBoundingClientRect().height);
      return [...new Set(h(":scope > .strip-scene")), ...new Set(h(":scope > .strip-stub:not(.strip-stub-break)"))];
    });
    expect(heights).toHaveLength(2);
    expect(heights[0]).toBeCloseTo(heights[1], 0);
    // Scrolled down, the strips there are drawn.
    await last.scrollIntoViewIfNeeded();
    await expect.poll(() => last.locator(".strip-number").textContent()).toBe("120");
    expect(await page.locator('.strips > [data-strip-index="0"]').getAttribute("data-stub")).toBe("1");
    await app.context.close();
  });

  it("moves a strip far down by keys from its day's tile, and by mouse onto another", async () => {
    // The tile is pressed before the far strips' stubs are in: it draws its day's first strip.
    const app = await open(false);
    const { page } = app;
    expect(await page.locator('.strips > [data-strip-index="121"]').count()).toBe(0);
    await page.getByRole("button", { name: /^Day 12/ }).click();
    await page.clock.runFor(50);
    // The tile puts focus on the day's first strip, drawn where it stands.
    await expect.poll(() => focusedStrip(app)).toEqual(["121", "111"]);
    await page.keyboard.press("Alt+ArrowDown");
    await expect.poll(async () => (await storedScenes(app)).slice(119, 124)).toEqual(["110", "d11", "112", "111", "113"]);
    await page.clock.runFor(50);
    await expect.poll(() => focusedStrip(app)).toEqual(["122", "111"]);
    expect(await page.locator(".toast-message").textContent()).toBe("Moved scene 111 to Day 12.");
    for (const _ of [1, 2]) {
      await page.keyboard.press("Alt+ArrowUp");
      await page.clock.runFor(50);
    }
    await expect.poll(async () => (await storedScenes(app)).slice(119, 123)).toEqual(["110", "111", "d11", "112"]);
    expect(await focusedStrip(app)).toEqual(["120", "111"]);

    const from = page.locator('.strips > [data-strip-index="100"]');
    await from.scrollIntoViewIfNeeded();
    await expect.poll(() => from.locator(".strip-number").textContent()).toBe("92");
    await from.dragTo(page.locator('.strips > [data-strip-index="104"]'));
    await expect.poll(async () => (await storedScenes(app)).slice(100, 105)).toEqual(["93", "94", "95", "92", "96"]);
    await app.context.close();
  });
  it("puts the board's end target after the last strip once every strip is in, and a strip dropped there goes to the end", async () => {
    const app = await open(false);
    const { page } = app;
    const end = page.locator(".strips > .strip-end-target");
    // While the far strips are still coming, the board has no end to drop on.
    expect(await page.locator('.strips > [data-strip-index="131"]').count()).toBe(0);
    expect(await end.count()).toBe(0);
    await expect.poll(async () => (await page.clock.runFor(50), page.locator(".strips > [data-strip-index]").count())).toBe(strips.length);
    expect(await page.locator(".strips > li").last().evaluate((li) => li.classList.contains("strip-end-target"))).toBe(true);
    await page.locator(".strips").evaluate((ol) => {
      const data = new DataTransfer();
      const first = ol.querySelector<HTMLElement>(':scope > [data-strip-index="0"]')!;
      const target = ol.querySelector<HTMLElement>(":scope > .strip-end-target")!;
      first.dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: data }));
      target.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data }));
      target.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data }));
      first.dispatchEvent(new DragEvent("dragend", { bubbles: true }));
    });
    await expect.poll(async () => (await storedScenes(app)).slice(-3)).toEqual(["120", "d12", "1"]);
    expect(await page.locator(".toast-message").textContent()).toBe("Moved scene 1.");
    await app.context.close();
  });
  it("keeps a strip moved by keys in view, past the window's foot and back past its head", async () => {
    const app = await open();
    const { page } = app;
    // The focused strip's place in the scrolled workspace: above, in or below the view.
    const where = () =>
      page.evaluate(() => {
        const e = document.activeElement as HTMLElement;
        const r = e.getBoundingClientRect();
        const v = e.closest(".workspace")!.getBoundingClientRect();
        return [e.querySelector(".strip-number")?.textContent, r.top < v.top ? "above" : r.bottom > v.bottom ? "below" : "in view"];
      });
    await page.locator('.strips > [data-strip-index="0"]').focus();
    for (const key of ["Alt+ArrowDown", "Alt+ArrowUp"]) {
      for (let i = 0; i < 30; i++) {
        await page.keyboard.press(key);
        await page.clock.runFor(50);
      }
      expect(await where()).toEqual(["1", "in view"]);
    }
    expect((await storedScenes(app)).slice(0, 3)).toEqual(["1", "2", "3"]);
    await app.context.close();
  });
  it("clears the drop mark when a drag whose strip has left the window ends without a drop", async () => {
    const app = await open();
    const { page } = app;
    const board = page.locator(".strips");
    // A drag from the first strip over another, the board then scrolled far on, as a drag near the
    // window's edge scrolls it, and the drag let go outside the board.
    await board.evaluate((ol) => {
      const data = new DataTransfer();
      const at = (i: number) => ol.querySelector<HTMLElement>(`:scope > [data-strip-index="${i}"]`)!;
      (window as unknown as { dragged_: HTMLElement }).dragged_ = at(0);
      at(0).dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: data }));
      at(3).dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data }));
    });
    await expect.poll(() => page.locator(".strips > .drop-before").count()).toBe(1);
    const last = page.locator('.strips > [data-strip-index="130"]');
    await last.scrollIntoViewIfNeeded();
    await expect.poll(() => last.locator(".strip-number").textContent()).toBe("120");
    // The strip being dragged stays drawn meanwhile.
    expect(await page.locator('.strips > [data-strip-index="0"]').getAttribute("data-stub")).toBeNull();
    await page.evaluate(() => (window as unknown as { dragged_: HTMLElement }).dragged_.dispatchEvent(new DragEvent("dragend", { bubbles: true })));
    await page.locator('.strips > [data-strip-index="3"]').scrollIntoViewIfNeeded();
    await expect.poll(() => page.locator(".strips > .drop-before").count()).toBe(0);
    await app.context.close();
  });
});
