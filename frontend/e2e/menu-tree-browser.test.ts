// The application's whole menu tree as the native bar receives it: the real application, with
// every feature's own commands, in app mode through a bridge of the test's own. Every row of the
// menu tables must be there with its keys and its enabled state; a feature whose handler is not
// wired leaves its row out, and this test says which.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { getFormat, scriptFormats, scriptTemplates, type FormatId } from "../model";
import { elementLabels, insertableElements } from "../app/appMenus";
import type { NativeMenuEntry } from "../app/menus";
import { openInStandInApp } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();

/** The app inside a bridge that records every menu bar the page sends. */
const openInApp = () => openInStandInApp(site);

const lastBar = (page: Page) => page.evaluate(() => ((window as unknown as { __bars: unknown[] }).__bars.at(-1) ?? null) as NativeMenuEntry[] | null);

/** Every entry by its path of labels ("File/Export/PDF…"); predefined ones by their kind. */
function byPath(bar: readonly NativeMenuEntry[]): Map<string, NativeMenuEntry> {
  const out = new Map<string, NativeMenuEntry>();
  const walk = (entries: readonly NativeMenuEntry[], path: string) => {
    for (const e of entries) {
      if (e.kind === "separator") continue;
      const name = e.kind === "predefined" ? `[${e.item}]${e.label ? ` ${e.label}` : ""}` : (e.label ?? "");
      const here = path ? `${path}/${name}` : name;
      out.set(here, e);
      if (e.items) walk(e.items, here);
    }
  };
  walk(bar, "");
  return out;
}

/** What the rows' enabled rules read. */
interface State {
  place: string;
  format: FormatId;
  native: boolean;
}
type Rule = (s: State) => boolean;
const always: Rule = () => true;
const kind = (s: State) => getFormat(s.format)?.kind ?? "screen";
const notCommercial: Rule = (s) => kind(s) !== "av";
const scriptPlace: Rule = (s) => s.place === "script" && notCommercial(s);
const screen: Rule = (s) => kind(s) === "screen";
const inApp: Rule = (s) => s.native;
const never: Rule = () => false;

/** One row: its path, its keys (none when absent) and its enabled rule in a fresh sample project. */
type Row = [path: string, keys: string | null, enabled: Rule];

function rows(s: State): Row[] {
  const formats = Object.keys(scriptFormats) as FormatId[];
  const format = getFormat(s.format)!;
  const family = kind(s) === "av" ? (["commercial"] as FormatId[]) : formats.filter((f) => f !== "commercial");
  const places: [string, string][] = [
    ["Script", "script"], ["Outline and beats", "outline"], ["Dialogue", "dialogue"], ["Pages", "pages"],
  ];
  const production = [
    "Breakdown", "Stripboard", "Shot list", "Casting", "Locations", "Storyboards", "Previs and references", "Gear", "Budget",
    "Call sheets", "On set: takes and reports", "Cast and crew", "Releases and permits", "Edit, sound and delivery",
  ];
  return [
    ["Framewick Studio/[Services]", null, always],
    ["Framewick Studio/Settings…", "CmdOrCtrl+,", always],
    ["Framewick Studio/[Hide] Hide Framewick Studio", null, always],
    ["Framewick Studio/[HideOthers]", null, always],
    ["Framewick Studio/[ShowAll]", null, always],
    ["Framewick Studio/[Quit] Quit Framewick Studio", null, always],

    ...formats.map((f, i): Row => [`File/New/${scriptFormats[f].name}`, i === 0 ? "CmdOrCtrl+N" : null, always]),
    ...scriptTemplates.map((t): Row => [`File/New from Template/${t.name}`, null, always]),
    ["File/New from Template/The Sample Script", null, always],
    ["File/New from Template/The Welcome Project", null, always], // no production work yet
    ["File/Open or Import…", "CmdOrCtrl+O", always],
    ["File/Earlier Versions", null, inApp],
    ["File/Earlier Versions/None yet: one is kept every ten minutes", null, never],
    ["File/Compare Drafts/With a File…", null, always],
    ["File/Save", "CmdOrCtrl+S", always],
    ["File/Save a Copy of the Project…", "CmdOrCtrl+Shift+S", always],
    ["File/Backups…", null, always],
    ["File/Back Up Now", null, never], // no backup folder yet
    ["File/Export/PDF…", "CmdOrCtrl+P", always],
    ["File/Export/PDF, Revised Pages Only…", null, never], // no revision open
    ["File/Export/Final Draft (.fdx)…", null, screen],
    ["File/Export/Fountain…", null, always],
    ["File/Export/Framewick Studio Project…", null, always],
    ["File/Share a Read-Only Link…", null, always],
    ["File/People and Devices…", null, always],
    ["File/Title Page…", "CmdOrCtrl+Shift+T", always],
    ...family.map((f): Row => [`File/Script Format/${scriptFormats[f].name}`, null, always]),
    ["File/[CloseWindow]", null, always],

    ["Edit/Undo", "CmdOrCtrl+Z", always],
    ["Edit/Redo", "CmdOrCtrl+Shift+Z", always],
    ["Edit/[Cut]", null, always],
    ["Edit/[Copy]", null, always],
    ["Edit/[Paste]", null, always],
    ["Edit/[SelectAll]", null, always],
    ["Edit/Find/Find…", "CmdOrCtrl+F", notCommercial],
    ["Edit/Find/Find and Replace…", "CmdOrCtrl+Alt+F", notCommercial],
    ["Edit/Find/Find Next", "CmdOrCtrl+G", scriptPlace],
    ["Edit/Find/Find Previous", "CmdOrCtrl+Shift+G", scriptPlace],
    ["Edit/Find/Use Selection for Find", "CmdOrCtrl+E", scriptPlace],
    ["Edit/Add Note", "CmdOrCtrl+Alt+M", scriptPlace],
    ["Edit/Show Notes", null, notCommercial],
    ["Edit/Spelling/Check Spelling…", "CmdOrCtrl+;", always],
    ["Edit/Spelling/Check Spelling While Typing", null, always],
    ["Edit/Go to Scene…", "CmdOrCtrl+J", always],
    ["Edit/Jump to Anything…", "CmdOrCtrl+K", always],
    ["Edit/Rename Character…", null, notCommercial], // the sample has cues

    ["Format/Element", null, notCommercial],
    ...format.palette.map((t, i): Row => [`Format/Element/${elementLabels[t] ?? t}`, i < 9 ? `CmdOrCtrl+${i + 1}` : null, notCommercial]),
    ["Format/Style", null, scriptPlace],
    ["Format/Style/Bold", "CmdOrCtrl+B", always],
    ["Format/Style/Italic", "CmdOrCtrl+I", always],
    ["Format/Style/Underline", "CmdOrCtrl+U", always],
    ["Format/Next Element Type", null, scriptPlace],
    ["Format/Previous Element Type", null, scriptPlace],
    ["Format/Dual Dialogue", "CmdOrCtrl+D", (st) => scriptPlace(st) && screen(st)],
    ["Format/Insert", null, notCommercial],
    ...insertableElements
      .filter((e) => e.type === "page_break" || format.elements[e.type] !== undefined)
      .map((e): Row => [`Format/Insert/${e.label}`, e.type === "page_break" ? "CmdOrCtrl+Enter" : null, always]),
    ["Format/Change Case", null, scriptPlace],
    ["Format/Change Case/UPPERCASE", "CmdOrCtrl+Shift+U", always],
    ["Format/Change Case/lowercase", null, always],
    ["Format/Change Case/Title Case", null, always],
    ["Format/Title Page…", null, always],

    ...places.map(([title], i): Row => [`View/${title}`, `CmdOrCtrl+Alt+${i + 1}`, always]),
    ["View/Table Read", "CmdOrCtrl+Shift+R", always],
    ["View/Table Read From the Top", null, always],
    ["View/Focus Mode", "CmdOrCtrl+Shift+F", always],
    ["View/Typewriter Scrolling", null, always],
    ["View/Scene List", null, always],
    ["View/Format Checks", null, always],
    ["View/Quiet Checks While Writing", null, always],
    ["View/Light/Day", null, always],
    ["View/Light/Night", null, always],
    ["View/Light/Follow the desktop", null, always],
    ["View/Zoom/Zoom In", "CmdOrCtrl+=", always],
    ["View/Zoom/Zoom Out", "CmdOrCtrl+-", always],
    ["View/Zoom/Actual Size", "CmdOrCtrl+0", always],
    ["View/[Fullscreen]", null, always],
    ["View/View Options…", null, always],

    ["Script/Scene Numbers", null, screen],
    ["Script/Scene Numbers/Number Scenes", null, always],
    ["Script/Scene Numbers/Renumber, Keeping Locked Numbers", null, never], // pages not locked
    ["Script/Scene Numbers/Omit Current Scene", null, never], // no caret reported yet
    ["Script/Characters and Dialogue", null, always],
    ["Script/Page View", null, always],
    ["Script/Show Format Checks", null, always],
    ["Script/Writing Goal and Sound…", null, always],
    ["Script/Park an Idea for Later…", "CmdOrCtrl+Shift+L", always],
    ["Script/Take a Breath", null, always],

    ["Revisions/Lock Pages and Scene Numbers", null, screen], // "Unlock Pages", once locked, in every format
    ["Revisions/Start Blue Revision", null, always], // the first revision is Blue
    ["Revisions/Clear Revision Marks", null, never], // no marks in the sample
    ["Revisions/Export Revised Pages…", null, never],

    ...production.map((title): Row => [`Production/${title}`, null, always]),

    ["Window/[Minimize]", null, always],
    ["Window/[Maximize] Zoom", null, always],
    ["Window/[BringAllToFront]", null, always],

    ["Help/Show the Tour", null, always],
    ["Help/Keyboard Shortcuts", "CmdOrCtrl+/", always],
    ["Help/Jump to Anything…", null, always],
    ["Help/What's New", null, always],
    ["Help/Tester Checklist", null, always],
    ["Help/Send Feedback…", null, never], // feedback is not set up in this build
    ["Help/Check for Updates…", null, inApp],
  ];
}

// Rows whose commands are not built yet. Each must still be missing: when its command lands, this
// test fails until the row is taken off the list.
const knownMissing = new Set<string>([]);

/** The differences between the bar and the rows, one line each; empty when they agree. */
function differences(bar: readonly NativeMenuEntry[], s: State): string[] {
  const entries = byPath(bar);
  const out: string[] = [];
  for (const [path, keys, enabled] of rows(s)) {
    const e = entries.get(path);
    if (knownMissing.has(path)) {
      if (e) out.push(`${path}: is there now; take it off the known-missing list`);
      continue;
    }
    if (!e) {
      out.push(`${path}: missing (is its command wired?)`);
      continue;
    }
    if (e.kind === "predefined") continue;
    if ((e.keys ?? null) !== keys) out.push(`${path}: keys ${e.keys ?? "none"}, expected ${keys ?? "none"}`);
    if ((e.enabled !== false) !== enabled(s)) out.push(`${path}: ${e.enabled !== false ? "enabled" : "disabled"}, expected the other`);
  }
  return out;
}

/** The bar's entry whose path starts with `prefix`. */
const find = (bar: readonly NativeMenuEntry[], prefix: string) => [...byPath(bar).entries()].find(([p]) => p.startsWith(prefix));

describe("the application's menu tree", { timeout: 180_000 }, () => {
  it("holds every row of the menu tables with its keys and enabled state, on the script and on another place", async () => {
    const page = await openInApp();
    await expect.poll(() => lastBar(page)).not.toBeNull();
    const onScript = (await lastBar(page))!;
    expect(differences(onScript, { place: "script", format: "feature", native: true })).toEqual([]);
    expect(onScript.map((m) => m.label)).toEqual(["Framewick Studio", "File", "Edit", "Format", "View", "Script", "Revisions", "Production", "Window", "Help"]);

    // The rows with a count or a length in their label.
    const [fixLabel, fix] = find(onScript, "Script/Fix ")!;
    const n = Number(/^Script\/Fix (\d+) Formatting Problems?$/.exec(fixLabel)?.[1] ?? 0);
    expect(fix.enabled !== false).toBe(n > 0);
    expect(find(onScript, "Script/Start a ")?.[0]).toMatch(/^Script\/Start a \d+ Minute Sprint$/);
    expect(byPath(onScript).get("View/Script")?.checked).toBe(true);
    expect(byPath(onScript).get(`File/Script Format/${scriptFormats.feature.name}`)?.checked).toBe(true);

    // Another place: the rows for the script place grey out, the others stay.
    await page.evaluate(() => (window as unknown as { __chooseMenu(id: string): void }).__chooseMenu("View/Pages"));
    await expect.poll(async () => byPath((await lastBar(page))!).get("View/Pages")?.checked).toBe(true);
    expect(differences((await lastBar(page))!, { place: "pages", format: "feature", native: true })).toEqual([]);
    await page.context().close();
  });

  it("runs its rows as the tables say: new, omit, the view's switches, places out of focus mode, the parked ideas, the tour", async () => {
    const page = await openInApp();
    await expect.poll(() => lastBar(page)).not.toBeNull();
    const choose = (id: string) => page.evaluate((i) => (window as unknown as { __chooseMenu(id: string): void }).__chooseMenu(i), id);
    const entry = async (path: string) => byPath((await lastBar(page))!).get(path);
    const app = page.locator(".app");
    const headings = () => page.locator(".pm-paper [data-type=scene_heading]").count();

    // Omit Current Scene: enabled once the caret is in a scene; the scene's blocks go, its heading stays.
    const before = await headings();
    await page.locator(".pm-paper [data-type=action]").nth(1).click();
    await expect.poll(async () => (await entry("Script/Scene Numbers/Omit Current Scene"))?.enabled !== false).toBe(true);
    const blocks = await page.locator(".pm-paper [data-block]").count();
    await choose("Script/Scene Numbers/Omit Current Scene");
    await page.getByText("Scene omitted: its pages are gone and its number stays reserved. Undo brings it back.").waitFor();
    expect(await page.locator(".pm-paper [data-block]").count()).toBeLessThan(blocks);
    expect(await headings()).toBe(before);

    // The view's switches.
    const cls = () => app.getAttribute("class");
    await choose("View/Scene List");
    await expect.poll(cls).toContain("no-cards");
    expect((await entry("View/Scene List"))?.checked).toBe(false);
    await choose("View/Scene List");
    await expect.poll(cls).not.toContain("no-cards");
    // Quiet by default; the entry switches it off and on again.
    expect(await cls()).toMatch(/\bquiet\b/);
    await choose("View/Quiet Checks While Writing");
    await expect.poll(cls).not.toMatch(/\bquiet\b/);
    expect((await entry("View/Quiet Checks While Writing"))?.checked).toBe(false);
    await choose("View/Quiet Checks While Writing");
    await expect.poll(cls).toMatch(/\bquiet\b/);

    // In focus mode, the format checks and the places leave it; the checks panel shows.
    for (const [id, shows] of [
      ["View/Format Checks", ".format-check"],
      ["Script/Show Format Checks", ".format-check"],
      ["View/Pages", ".statusbar"],
      ["Production/Stripboard", ".statusbar"],
    ] as const) {
      if (id === "Script/Show Format Checks") await choose("View/Format Checks"); // off again
      await choose("View/Script");
      await choose("View/Focus Mode");
      await expect.poll(cls).toMatch(/\bfocus\b/);
      await choose(id);
      await expect.poll(cls, { message: id }).not.toMatch(/\bfocus\b/);
      await page.locator(shows).first().waitFor();
    }
    await choose("View/Script");

    // The status bar's Checks in focus mode leaves it too.
    await choose("View/Format Checks"); // off
    await choose("View/Focus Mode");
    await expect.poll(cls).toMatch(/\bfocus\b/);
    await page.locator(".statusbar .status-checks").click();
    await expect.poll(cls).not.toMatch(/\bfocus\b/);

    // Park an Idea for Later… opens the list, and closes it when open.
    const later = page.getByRole("dialog", { name: "Later" });
    await choose("Script/Park an Idea for Later…");
    await later.waitFor();
    await choose("Script/Park an Idea for Later…");
    await expect.poll(() => later.count()).toBe(0);

    // Show the Tour closes the open panel and the palette first.
    await choose("Script/Writing Goal and Sound…");
    await page.getByRole("dialog", { name: "Today" }).waitFor();
    await choose("Help/Show the Tour");
    await page.getByRole("dialog", { name: "A quick tour of Framewick Studio" }).waitFor();
    expect(await page.getByRole("dialog", { name: "Today" }).count()).toBe(0);
    await page.keyboard.press("Escape");

    // New › a format: a blank script of that format on the script place, with undo.
    await choose("Production/Budget");
    await choose(`File/New/${scriptFormats["stage-play"].name}`);
    await page.getByText(`Started a new ${scriptFormats["stage-play"].name}.`).waitFor();
    expect((await entry("View/Script"))?.checked).toBe(true);
    expect((await entry(`File/Script Format/${scriptFormats["stage-play"].name}`))?.checked).toBe(true);

    // Locked pages can be unlocked in a format that could not lock them.
    await choose(`File/Script Format/${scriptFormats.feature.name}`);
    await choose("Revisions/Lock Pages and Scene Numbers");
    await expect.poll(async () => (await entry("Revisions/Unlock Pages")) !== undefined).toBe(true);
    await choose(`File/Script Format/${scriptFormats.novel.name}`);
    await expect.poll(async () => (await entry(`File/Script Format/${scriptFormats.novel.name}`))?.checked).toBe(true);
    expect((await entry("Revisions/Unlock Pages"))?.enabled).not.toBe(false);
    expect((await entry("Revisions/Unlock Pages"))?.enabled !== false).toBe(true);
    await page.context().close();
  });
});
