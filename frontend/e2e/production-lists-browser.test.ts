// The production's long lists in the app, reached from the place tabs with many rows each: the
// columns and controls each list shows, each fitting its column and legible in a light and a dark
// theme, rows out of view standing in unseen at the rows' height, and Tab through every row.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyBudget, type Budget } from "../production/budget";
import { emptyProduction, type Production, type Schedule } from "../production/production";
import { openApp, openPlace } from "./appPage";
import { appSiteForFile, scratchFolderForFile } from "./siteFixture";

const site = appSiteForFile();
const shots = process.env.FRAMEWICK_SHOTS ?? scratchFolderForFile("lists-");

const script = ["HALL", "ROOF", "YARD"].map((x) => `INT. ${x} - DAY\n\nAction in the ${x}.\n\nMARA\nLine in the ${x}.\n\nJO\nAnswer.\n`).join("\n");
const doc = parseFountain(`Title: Lists\n\n${script}`, "feature");
const [A, B, C] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const board: Schedule = {
  id: "sched_1",
  name: "Shooting schedule",
  days: [{ id: "d1", label: "Day 1", date: "2026-03-02" }, { id: "d2", label: "Day 2" }],
  strips: [{ kind: "scene", sceneId: A }, { kind: "scene", sceneId: B }, { kind: "day_break", dayId: "d1" }, { kind: "scene", sceneId: C }, { kind: "day_break", dayId: "d2" }],
};
const count = 120;
const many = <T,>(make: (i: number) => T) => Array.from({ length: count }, (_, i) => make(i));
const production: Production = {
  ...emptyProduction(),
  schedules: [board],
  shots: many((i) => ({ id: `shot_${i}`, sceneId: A, number: `1-${i}`, size: "WS", description: `Frame ${i}` })),
  contacts: many((i) => ({ id: `person_${i}`, name: `Person ${i}`, role: i === 0 ? "Actor" : "Grip", ...(i === 0 ? { character: "MARA" } : {}) })),
  gear: many((i) => ({ id: `gr_${i}`, department: "camera", name: `Lens ${i}`, qty: 1, status: "needed" })),
  festivals: many((i) => ({ id: `fs_${i}`, festival: `Festival ${i}`, status: "planned" })),
  takes: many((i) => ({ id: `tk_${i}`, dayId: "d1", sceneId: A, slate: i < 2 ? "1A" : "1B", take: i + 1, time: "09:00", note: `Note ${i}` })),
  editNotes: many((i) => ({ id: `en_${i}`, timecode: `01:00:${String(Math.floor(i / 25)).padStart(2, "0")}:${String(i % 25).padStart(2, "0")}`, text: `Edit ${i}` })),
  vfxShots: many((i) => ({ id: `vfx_${i}`, code: `VFX_${i}`, description: `Sky ${i}`, status: "not_started" })),
  musicCues: many((i) => ({ id: `mc_${i}`, number: `1M${i}`, title: `Cue ${i}`, timeIn: "", timeOut: "", use: "BI" })),
  adr: many((i) => ({ id: `adr_${i}`, number: `A${i}`, character: "MARA", line: `Line ${i}`, reason: "noise", status: "to_record" })),
  deliverables: many((i) => ({ id: `dl_${i}`, name: `Deliverable ${i}`, status: "to_do" })),
};
const budget: Budget = {
  ...emptyBudget(),
  lines: many((i) => ({ id: `bl_${i}`, account: "1100", description: `Budget line ${i}`, quantity: 1, units: "flat", rate: 100, ...(i >= count / 2 ? { detail: "1101" } : {}) })),
  expenses: many((i) => ({ id: `ex_${i}`, kind: "receipt", date: "2026-03-01", account: "5200", vendor: `Vendor ${i}`, description: `Spend ${i}`, amount: 100, paid: true })),
  paperwork: many((i) => ({ id: `pw_${i}`, kind: "talent_release", title: `Release ${i}`, status: "needed" })),
};

const stored = (theme: string) => ({
  "quillary.prefs": JSON.stringify({ theme }),
  "quillary.draft": JSON.stringify(doc),
  "quillary.production": JSON.stringify(production),
  "quillary.budget": JSON.stringify(budget),
});

const place = (page: Page, name: string) => openPlace(page, name);
const tab = (page: Page, name: string) => page.getByRole("tab", { name, exact: true }).click();

interface Screen {
  name: string;
  open: (page: Page) => Promise<void>;
  table: string;
  /** The head's columns, as read; none for a table without a head. */
  heads: string[];
  /** The labels of each cell's controls in a row. */
  controls: string[][];
}
const post = (name: string) => async (p: Page) => {
  await place(p, "Edit, sound and delivery");
  await tab(p, name);
};
const screens: Screen[] = [
  {
    name: "shots",
    open: (p) => place(p, "Shot list"),
    table: ".shot-table",
    heads: ["Done", "Shot", "Size", "Move", "Lens", "What we see", "Remove"],
    controls: [["Shot 1-0 done"], ["Shot number"], ["Shot size"], ["Camera move"], ["Lens"], ["What we see"], ["Remove shot 1-0"]],
  },
  {
    name: "people",
    open: (p) => place(p, "Cast and crew"),
    table: ".contacts",
    heads: ["Name", "Role", "Character", "Phone", "Email", "Booking", "Can't work", "Minor", ""],
    controls: [["Name"], ["Role"], ["Character"], ["Phone"], ["Email"], ["Booking"], ["Add a date they can't work"], ["Minor"], ["Remove"]],
  },
  {
    name: "paperwork",
    open: (p) => place(p, "Releases and permits"),
    table: ".paperwork-table",
    heads: ["Kind", "What or who", "Status", "Due", "Expires", "Signed copy", "Notes", ""],
    controls: [["Kind"], ["What or who"], ["Status"], ["Due"], ["Expires"], ["Add photo"], ["Notes"], ["Remove"]],
  },
  {
    name: "gear",
    open: (p) => place(p, "Gear"),
    table: ".gear-table",
    heads: ["Item", "Qty", "Vendor", "Day rate", "Days", "Status", "Why", ""],
    controls: [["Item", "Department"], ["Qty"], ["Vendor"], ["Day rate"], ["Days"], ["Status"], [], ["Remove"]],
  },
  {
    name: "takes",
    open: (p) => place(p, "On set: takes and reports"),
    table: ".takes",
    heads: [],
    controls: [[], ["Circle this take"], [], [], ["How it went"], ["Note"], ["Remove take 120"]],
  },
  {
    name: "notes",
    open: post("Editorial notes"),
    table: ".notes-table",
    heads: [],
    controls: [["Done"], ["Timecode"], ["Note"], ["Cut"], ["From"], ["Scene"], ["Remove"]],
  },
  {
    name: "vfx",
    open: post("VFX shots"),
    table: ".vfx-table",
    heads: ["Shot", "What", "Scene", "Vendor", "Due", "Frames", "Status", ""],
    controls: [["Shot"], ["What"], ["Scene"], ["Vendor"], ["Due"], ["Frames"], ["Status"], ["Remove"]],
  },
  {
    name: "music",
    open: post("Music cues"),
    table: ".cues-table",
    heads: ["Cue", "Title", "Composer", "Publisher", "PRO", "Use", "In", "Out", "Length", "Clearance", ""],
    controls: [["Cue"], ["Title"], ["Composer"], ["Publisher"], ["PRO"], ["Use"], ["In"], ["Out"], [], ["Clearance"], ["Remove"]],
  },
  {
    name: "adr",
    open: post("ADR"),
    table: ".adr-table",
    heads: ["Cue", "Character", "Sc.", "In", "Out", "Line as shot", "Line to record", "Why", "Status", ""],
    controls: [["Cue"], ["Character"], [], ["In"], ["Out"], ["Line as shot"], ["Line to record"], ["Why"], ["Status"], ["Remove"]],
  },
  {
    name: "deliverables",
    open: post("Deliverables"),
    table: ".deliverables-table",
    heads: ["Item", "Spec", "Due", "Status", ""],
    controls: [["Item"], ["Spec"], ["Due"], ["Status"], ["Remove"]],
  },
  {
    name: "festivals",
    open: post("Festivals"),
    table: ".festival-table",
    heads: ["Festival or buyer", "Deadline", "Fee", "Via", "Status", "Hear by", "If accepted", ""],
    controls: [["Festival or buyer"], ["Deadline"], ["Fee"], ["Via"], ["Status"], ["Notification date"], ["If accepted"], ["Remove"]],
  },
  {
    name: "budget lines",
    open: async (p) => {
      await place(p, "Budget");
      await p.locator(".account-row button", { hasText: "1100" }).click();
    },
    table: ".account-lines table",
    heads: ["Detail", "Description", "Qty", "Units", "×", "Rate", "Fringe %", "Total", "Actual", ""],
    controls: [["Detail account"], ["What it's for"], ["Qty"], ["Units"], ["×"], ["Amount in USD"], ["Fringe %"], [], ["Amount in USD"], ["Remove line"]],
  },
  {
    name: "receipts",
    open: async (p) => {
      await place(p, "Budget");
      await tab(p, "POs and receipts");
    },
    table: ".expenses-table",
    heads: ["Date", "Kind", "No.", "Vendor", "What", "Account", "Line", "Amount", "Paid", "Receipt", ""],
    controls: [["Date"], ["Kind"], ["No."], ["Vendor"], ["What"], ["Account"], ["Line"], ["Amount"], ["Paid"], ["Add"], ["Remove"]],
  },
];

interface Look {
  heads: string[];
  controls: string[][];
  /** Controls wider than their cell, or cut off by a box that does not scroll sideways to them. */
  cut: string[];
  /** Controls whose text reads below 4.5:1 on what is behind it. */
  faint: string[];
  drawn: number[];
  stubs: { height: number; color: string; words: string }[];
}

/** How the table's first drawn row, its drawn rows and its stand-ins are laid out and coloured. */
const lookOf = (page: Page, table: string) =>
  page.locator(table).first().evaluate((t): Look => {
    const rows = [...t.querySelectorAll<HTMLElement>(":scope > tbody > tr")];
    const row = rows.find((r) => !r.dataset.stub)!;
    const luminance = (c: string) => {
      const [r, g, b] = (c.match(/[\d.]+/g) ?? []).slice(0, 3).map((v) => Number(v) / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const opaque = (c: string) => !/rgba\(.*,\s*0\)$/.test(c) && c !== "transparent";
    const behind = (el: Element | null): string => {
      for (; el; el = el.parentElement) {
        const bg = getComputedStyle(el).backgroundColor;
        if (opaque(bg)) return bg;
      }
      return "rgb(255, 255, 255)";
    };
    const cut: string[] = [];
    const faint: string[] = [];
    const controls = [...row.children].map((td) => {
      const cell = td.getBoundingClientRect();
      const shown = [...td.querySelectorAll<HTMLElement>("input, select, button, label.button-like, label.file-button")].filter((el) => !el.closest(".visually-hidden, label input"));
      for (const el of shown) {
        const r = el.getBoundingClientRect();
        const name = el.getAttribute("aria-label") ?? el.textContent ?? "";
        if (r.right > cell.right + 1 || r.left < cell.left - 1) cut.push(`${name} is wider than its cell`);
        let clip = el.parentElement;
        while (clip && getComputedStyle(clip).overflowX === "visible") clip = clip.parentElement;
        const scrolls = clip && ["auto", "scroll"].includes(getComputedStyle(clip).overflowX);
        if (clip && !scrolls && r.right > clip.getBoundingClientRect().right + 1) cut.push(`${name} is cut off`);
        const style = getComputedStyle(el);
        if (el.tagName !== "INPUT" || !["checkbox", "date"].includes((el as HTMLInputElement).type)) {
          const [a, b] = [luminance(style.color), luminance(behind(el))];
          if ((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) < 4.5) faint.push(name);
        }
      }
      return shown.map((el) => (el.tagName === "LABEL" ? el.firstChild?.textContent?.trim() ?? "" : el.getAttribute("aria-label") ?? el.textContent ?? ""));
    });
    return {
      heads: [...t.querySelectorAll(":scope > thead th")].map((h) => h.textContent ?? ""),
      controls,
      cut,
      faint,
      drawn: rows.filter((r) => !r.dataset.stub).map((r) => Math.round(r.getBoundingClientRect().height)),
      stubs: rows
        .filter((r) => r.dataset.stub)
        .map((r) => ({ height: Math.round(r.getBoundingClientRect().height), color: getComputedStyle(r).color, words: r.textContent ?? "" })),
    };
  });

/** The most common of the numbers. */
const mode = (ns: number[]) => [...new Set(ns)].sort((a, b) => ns.filter((n) => n === b).length - ns.filter((n) => n === a).length)[0];

/**
 * From the focus, over and over: moves it to the last control of its row (the first, going back) and
 * presses `key`, until the focus leaves the rows of the first `table`; the rows it was in, in turn.
 */
async function walk(page: Page, table: string, key: "Tab" | "Shift+Tab"): Promise<number[]> {
  const seen: number[] = [];
  for (let n = 0; n <= count * 2; n++) {
    const at = await page.evaluate(
      ({ sel, back }) => {
        const row = document.activeElement?.closest("tr");
        const at = [...document.querySelector(sel)!.querySelectorAll(":scope > tbody > tr")].indexOf(row as Element);
        const controls = row ? [...row.querySelectorAll<HTMLElement>("input:not([type=file]), select, button")] : [];
        if (at >= 0) (back ? controls[0] : controls.at(-1))!.focus();
        return at;
      },
      { sel: table, back: key === "Shift+Tab" },
    );
    if (at < 0) return seen;
    seen.push(at);
    await page.keyboard.press(key);
  }
  throw new Error(`${key} never left the rows`);
}

/** Focuses the first or the last control of the row at `at`, drawing it first. */
async function focusIn(page: Page, table: string, at: number, end: "first" | "last") {
  const row = page.locator(table).first().locator(":scope > tbody > tr").nth(at);
  await row.scrollIntoViewIfNeeded();
  await expect.poll(() => row.getAttribute("data-stub")).toBe(null);
  const controls = row.locator("input:not([type=file]), select, button");
  await (end === "first" ? controls.first() : controls.last()).focus();
}

describe("the production's lists", { timeout: 300_000 }, () => {
  it("Tab goes through every row of each list, and Shift+Tab back through the shots and the budget lines", async () => {
    const app = await openApp(site, stored("linen"));
    const { page } = app;
    for (const s of screens) {
      await s.open(page);
      await page.locator(s.table).first().waitFor();
      const all = await page.locator(s.table).first().locator(":scope > tbody > tr").count();
      // The budget's detail account heads its lines with a row of its own, which holds nothing to focus.
      const heading = s.name === "budget lines" ? [count / 2] : [];
      const every = Array.from({ length: all }, (_, i) => i).filter((i) => !heading.includes(i));
      // Through each control of the first row, on into the second.
      await focusIn(page, s.table, 0, "first");
      const rowOfFocus = () =>
        page.evaluate((sel) => [...document.querySelector(sel)!.querySelectorAll(":scope > tbody > tr")].indexOf(document.activeElement?.closest("tr") as Element), s.table);
      for (let n = 0; n < 40 && (await rowOfFocus()) === 0; n++) await page.keyboard.press("Tab");
      expect({ screen: s.name, after: await rowOfFocus() }).toEqual({ screen: s.name, after: 1 });
      await focusIn(page, s.table, 0, "first");
      expect({ screen: s.name, rows: await walk(page, s.table, "Tab") }).toEqual({ screen: s.name, rows: every });
      if (s.name === "shots" || s.name === "budget lines") {
        await focusIn(page, s.table, all - 1, "last");
        expect({ screen: s.name, rows: await walk(page, s.table, "Shift+Tab") }).toEqual({ screen: s.name, rows: every.toReversed() });
      }
    }
    await app.context.close();
  });


  it.each(["linen", "night"])("%s: each list's columns and controls fit, and its rows out of view stand in unseen at their height", async (theme) => {
    const app = await openApp(site, stored(theme));
    const { page } = app;
    for (const s of screens) {
      await s.open(page);
      const table = page.locator(s.table).first();
      await table.locator(":scope > tbody > tr:not([data-stub])").first().waitFor();
      await page.screenshot({ path: `${shots}/${theme}-${s.name}.png` });
      const look = await lookOf(page, s.table);
      expect({ screen: s.name, heads: look.heads, controls: look.controls }).toEqual({ screen: s.name, heads: s.heads, controls: s.controls });
      expect({ screen: s.name, cut: look.cut, faint: look.faint }).toEqual({ screen: s.name, cut: [], faint: [] });
      // Rows out of view are there, unseen, as tall as the rows drawn.
      expect(look.stubs.length).toBeGreaterThan(0);
      const height = mode(look.drawn);
      for (const stub of look.stubs) {
        expect(stub.color, s.name).toBe("rgba(0, 0, 0, 0)");
        // The budget's detail heading is a shorter row of its own.
        if (!/^\d{4} /.test(stub.words)) expect(Math.abs(stub.height - height), `${s.name}: a stand-in of ${stub.height} px among rows of ${height} px`).toBeLessThanOrEqual(1);
      }
      // Halfway down, the rows there are drawn and the stand-ins still unseen.
      await table.locator(":scope > tbody > tr").nth(count / 2).scrollIntoViewIfNeeded();
      await expect.poll(() => table.locator(":scope > tbody > tr").nth(count / 2).getAttribute("data-stub")).toBe(null);
      await page.screenshot({ path: `${shots}/${theme}-${s.name}-mid.png` });
    }
    await app.context.close();
  });
});
