// The look of the window in every theme: each bar, mark and pop-over a writer meets holds the
// contrast rule, pop-overs sit where the frame puts them, and the sidebar's places scroll while
// the light switch stays whole. LOOK_SHOTS=<folder> keeps a screenshot of each.
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ScriptDocument } from "../model";
import { openApp, runFromPalette } from "./appPage";
import { startEditorSite, type EditorSite } from "./editorPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const shots = process.env.LOOK_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** The elements under `scope` whose text is below the contrast rule, with the colours axe saw. */
async function lowContrast(page: Page, scope: string, exclude: string[] = []): Promise<string[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async ([sel, out]) => {
    type Node = { target: string[]; any: { data?: { fgColor?: string; bgColor?: string; contrastRatio?: number } }[] };
    const axe = (window as unknown as { axe: { run(ctx: unknown, opts: unknown): Promise<{ violations: { nodes: Node[] }[] }> } }).axe;
    const r = await axe.run({ include: [sel], exclude: out }, { runOnly: ["color-contrast"] });
    return r.violations.flatMap((v) =>
      v.nodes.map((n) => {
        const d = n.any[0]?.data;
        return `${n.target.join(" ")} (${d?.fgColor} on ${d?.bgColor}, ${d?.contrastRatio})`;
      }),
    );
  }, [scope, exclude] as const);
}

const doc: ScriptDocument = {
  id: "doc_look",
  format: "feature",
  titlePage: { title: "The Look" },
  blocks: [
    { id: "h1", type: "scene_heading", text: "INT. LIGHTHOUSE - NIGHT" },
    { id: "a1", type: "action", text: "The lamp turns. Teh keeper counts the ships.", revision: "pink" },
    { id: "c1", type: "character", text: "MARA" },
    { id: "d1", type: "dialogue", text: "Three tonight. One more than yesterday." },
    { id: "h2", type: "scene_heading", text: "EXT. HARBOUR - DAWN" },
    { id: "a2", type: "action", text: "Boats come in with the tide." },
  ],
  revisions: [{ color: "pink", date: "2026-03-01" }],
  comments: [{ id: "n1", blockId: "d1", start: 0, end: 5, quote: "Three", author: "Ed", at: "2026-03-01T10:00:00Z", text: "Say it slower?" }],
  beats: [
    { id: "bt1", text: "The lamp fails", x: 40, y: 40, color: "sand" },
    { id: "bt2", text: "A ship too close", x: 260, y: 40, color: "rose" },
    { id: "bt3", text: "Mara climbs", x: 480, y: 40, color: "lilac" },
  ],
};

const rewrite = "INT. LIGHTHOUSE - NIGHT\n\nThe lamp turns slowly.\n\nMARA\nFour tonight.\n\nEXT. QUAY - DAY\n\nNobody waits.\n";

const stored = (theme: string) => ({
  "quillary.prefs": JSON.stringify({ theme }),
  "quillary.draft": JSON.stringify(doc),
  "quillary.unseen.doc_look": JSON.stringify([{ id: "a2", start: 0, end: 5, by: "Ed", at: 1_772_000_000_000 }]),
});

/** The contrast of the breakdown's first not-started status mark against its button. */
function notStartedRing(page: Page): Promise<number> {
  return page.locator(".day-list .status-none").first().evaluate((dot) => {
    const rgb = (c: string) => (c.match(/[\d.]+/g) ?? []).slice(0, 3).map(Number);
    const lum = ([r, g, b]: number[]) => {
      const f = (v: number) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    // The ring when it has one, else its fill.
    const ring = getComputedStyle(dot).boxShadow.match(/rgba?\([^)]*\)/)?.[0] ?? getComputedStyle(dot).backgroundColor;
    const [a, b] = [lum(rgb(ring)), lum(rgb(getComputedStyle(dot.closest("button")!).backgroundColor))];
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  });
}

async function shot(page: Page, name: string): Promise<void> {
  if (shots) await page.screenshot({ path: `${shots}/${name}.png` });
}

// Auto is shown under a dark system appearance, where it is Dusk by another road.
const themes = [
  { theme: "linen", dark: false },
  { theme: "mist", dark: false },
  { theme: "dusk", dark: true },
  { theme: "night", dark: true },
  { theme: "auto", dark: true },
];

describe("the look in every theme", { timeout: 180_000 }, () => {
  it.each(themes)("$theme: every bar, mark and pop-over holds the contrast rule", async ({ theme, dark }) => {
    const app = await openApp(site, stored(theme), { bypassCSP: true });
    const { page } = app;
    await page.emulateMedia({ colorScheme: dark ? "dark" : "light" });
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.clock.resume();
    const low: Record<string, string[]> = {};
    const check = async (name: string, scope: string, exclude: string[] = []) => {
      await page.locator(scope).first().waitFor();
      // Pop-overs rise, tokens fade in and a theme's colours end their change (focus mode's dark comes
      // over 0.4 s): frames are drawn until none of these runs, however late a loaded machine starts them.
      await page.evaluate(async () => {
        const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        for (;;) {
          await frame();
          const running = document.getAnimations().filter((a) => a.playState === "running" && Number.isFinite(Number(a.effect?.getComputedTiming().endTime)));
          if (running.length === 0) return;
          await Promise.all(running.map((a) => a.finished.catch(() => undefined)));
        }
      });
      const found = await lowContrast(page, scope, exclude);
      if (found.length > 0) low[name] = found;
      await shot(page, `${theme}-${name}`);
    };

    // The frame with the page's marks: the note, the revision, the co-writer's change and its bar.
    await page.locator(".pm-paper .note-mark").waitFor();
    await page.locator(".unseen-bar").waitFor();
    await page.locator('.pm-paper [data-block="d1"]').click();
    await page.locator(".element-hint").waitFor();
    await check("frame", ".app");
    const paper = await page.locator(".pm-paper").evaluate((el) => getComputedStyle(el).backgroundColor);
    const revBar = await page.locator('[data-block="a1"] .rev-bar').evaluate((el) => getComputedStyle(el, "::after").backgroundColor);
    // The bar is drawn in the revision's colour (pink), never left out.
    expect(revBar).toBe("rgb(255, 214, 229)");
    expect(revBar).not.toBe(paper);

    // The spelling menu and the spelling dialog.
    await page.locator('.pm-paper .spell-miss[data-word="Teh"]').click({ button: "right" });
    await check("spelling menu", ".spell-menu");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+;");
    await check("spelling dialog", ".popover");
    await page.keyboard.press("Escape");

    // Pop-overs from the status bar and the menus.
    for (const [name, open] of [
      ["view", () => page.locator(".statusbar .view-btn").click()],
      ["today", () => page.locator(".statusbar .status-today").click()],
      ["later", () => page.locator(".statusbar .status-later").click()],
      ["shortcuts", () => page.keyboard.press("Control+/")],
    ] as const) {
      await open();
      await check(name, ".popover");
      await page.keyboard.press("Escape");
    }

    // The notes beside the page, the palette and a toast.
    await page.locator(".topbar .notes-btn").click();
    await check("notes", ".notes-panel");
    await page.locator(".topbar .notes-btn").click();
    await page.keyboard.press("Control+k");
    await check("palette", ".palette");
    await page.keyboard.press("Escape");
    await page.locator('.pm-paper [data-block="d1"]').click();
    await page.keyboard.press("Control+s");
    await check("toast", ".toast");

    // The table read's bar.
    await runFromPalette(page, "Table Read");
    await check("table read", ".table-read");
    await runFromPalette(page, "Stop Table Read");

    // The draft comparison.
    await page.locator('input[data-picker="compare-script"]').setInputFiles({ name: "rewrite.fountain", mimeType: "text/plain", buffer: Buffer.from(rewrite) });
    await check("comparison", ".compare-sheet");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Compare drafts" }).waitFor({ state: "detached" });

    // The beat board's cards, on their own fixed palette.
    await page.locator(".sidebar .side-link", { hasText: "Outline" }).click();
    await check("outline", ".outline-view");
    await page.getByRole("tab", { name: "Beat board" }).click();
    await check("beat board", ".outline-view");

    // The production screens' controls.
    for (const place of ["Breakdown", "Stripboard", "Shot list", "Call sheets"]) {
      await page.locator(".sidebar .side-link", { hasText: place }).first().click();
      // A shot's row brings the list's fields and selects.
      if (place === "Shot list") await page.getByRole("button", { name: "Add a shot" }).click();
      await check(place.toLowerCase(), ".production-screen");
      // A scene not started is an empty ring that stands out from its button as a mark must (3:1).
      if (place === "Breakdown") expect(await notStartedRing(page)).toBeGreaterThanOrEqual(3);
    }

    // The budget's tabs.
    await page.locator(".sidebar .side-link", { hasText: "Budget" }).click();
    await check("budget", ".production-screen");

    // Focus mode is always dark.
    await page.locator(".sidebar .side-link", { hasText: "Script" }).first().click();
    await page.locator('.pm-paper [data-block="d1"]').click();
    await page.keyboard.press("Control+Shift+F");
    await page.locator(".app.focus").waitFor();
    // The lines not being written recede on purpose; everything else holds the rule.
    await check("focus", ".app", [".pm-paper .block:not(.block-active)"]);

    // The tour's card.
    await page.keyboard.press("Escape");
    await page.locator(".app:not(.focus)").waitFor();
    await runFromPalette(page, "Show the Tour");
    await check("tour", ".tour-card");

    expect(low).toEqual({});
    await app.context.close();
  });
});

describe("where the frame puts things", { timeout: 180_000 }, () => {
  it("puts pop-overs 16 px from the right and 44 px above the bottom, rising into place", async () => {
    const app = await openApp(site, stored("linen"));
    const { page } = app;
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.clock.resume();
    for (const [open, width] of [
      [() => page.locator(".statusbar .view-btn").click(), 360],
      [() => page.keyboard.press("Control+/"), 420],
    ] as const) {
      await open();
      const panel = page.locator(".popover");
      await panel.waitFor();
      const look = await panel.evaluate(async (el) => {
        await Promise.all(el.getAnimations().map((a) => a.finished));
        const s = getComputedStyle(el);
        const r = el.getBoundingClientRect();
        return { right: innerWidth - r.right, bottom: innerHeight - r.bottom, width: r.width, radius: s.borderTopLeftRadius, rise: s.animationName, maxHeight: s.maxHeight };
      });
      expect(look).toEqual({ right: 16, bottom: 44, width, radius: "16px", rise: "popover-rise", maxHeight: "780px" });
      await page.keyboard.press("Escape");
    }
    await app.context.close();
  });

  it("draws a revised line's bar 4 px wide, 22 px left of its text, in the revision's colour, on the page and in the page view", async () => {
    const app = await openApp(site, stored("linen"));
    const { page } = app;
    const text = await page.locator('.pm-paper [data-block="a1"]').evaluate((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return Math.min(...[...range.getClientRects()].map((r) => r.left));
    });
    const bar = await page.locator('.pm-paper [data-block="a1"] .rev-bar').evaluate((el) => {
      const s = getComputedStyle(el, "::after");
      return { width: s.width, colour: s.backgroundColor, right: el.getBoundingClientRect().left + parseFloat(s.marginLeft) + parseFloat(s.width) };
    });
    expect(bar.width).toBe("4px");
    expect(bar.colour).toBe("rgb(255, 214, 229)");
    expect(text - bar.right).toBeCloseTo(22, 0);
    await page.locator(".sidebar .side-link", { hasText: "Pages" }).click();
    const line = page.locator(".page-line", { has: page.locator(".page-rev-bar") });
    await expect.poll(() => line.count()).toBe(1);
    const [barBox, textBox] = await Promise.all([line.locator(".page-rev-bar").boundingBox(), line.locator(".page-text").boundingBox()]);
    expect(barBox!.width).toBe(4);
    expect(textBox!.x - (barBox!.x + barBox!.width)).toBeCloseTo(22, 0);
    expect(await line.locator(".page-rev-bar").evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(255, 214, 229)");
    await app.context.close();
  });

  // A heading with an error and a warning, a "We see" suggestion, a note, a synopsis, and pages enough for page starts.
  const marked: ScriptDocument = {
    id: "doc_marked",
    format: "feature",
    titlePage: { title: "Marks" },
    blocks: [
      { id: "h1", type: "scene_heading", text: "int barn -- day" },
      { id: "a1", type: "action", text: "We see the hay fall." },
      { id: "n1", type: "note", text: "Check the barn's light." },
      { id: "s1", type: "synopsis", text: "The hay falls." },
      { id: "c1", type: "character", text: "LENA" },
      { id: "p1", type: "parenthetical", text: "(Not looking up.)" },
      { id: "d1", type: "dialogue", text: "Here." },
      ...Array.from({ length: 70 }, (_, i) => ({ id: `x${i}`, type: "action" as const, text: `Line ${i + 1}.` })),
    ],
  };
  // rgb() in 0-255, or color(srgb ...) in 0-1 as a mixed colour computes
  const luminance = (colour: string) =>
    (colour.match(/[\d.]+/g) ?? [])
      .slice(0, 3)
      .map((v) => (colour.startsWith("color(") ? Number(v) : Number(v) / 255))
      .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
      .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const contrast = (a: string, b: string) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };

  it("draws check markers as 8 px dots 32 px left of their block, page starts a little past the text, notes and synopses in their own ink", async () => {
    for (const { theme, dark } of [{ theme: "linen", dark: false }, { theme: "dusk", dark: true }]) {
      const app = await openApp(site, { "quillary.prefs": JSON.stringify({ theme, quietChecks: false }), "quillary.draft": JSON.stringify(marked) });
      const { page } = app;
      await page.clock.runFor(1_000);
      await page.locator(".pm-paper .marker.warning").waitFor({ state: "attached" });
      await page.locator(".pm-paper .page-start").first().waitFor({ state: "attached" });
      const look = await page.evaluate(() => {
        const paper = document.querySelector<HTMLElement>(".pm-paper")!;
        const p = getComputedStyle(paper);
        const box = paper.getBoundingClientRect();
        const markers = [...paper.querySelectorAll<HTMLElement>(".marker")].map((m) => {
          const dot = getComputedStyle(m, "::before");
          return { kind: m.classList[1], size: `${dot.width} ${dot.height}`, left: m.closest(".block")!.getBoundingClientRect().left - (m.getBoundingClientRect().left + parseFloat(dot.marginLeft)) };
        });
        const rule = paper.querySelector(".page-start")!.getBoundingClientRect();
        const ink = (type: string) => getComputedStyle(paper.querySelector(`.block-${type}`)!).color;
        return {
          markers,
          ruleLeft: box.left + parseFloat(p.paddingLeft) - rule.left,
          ruleRight: rule.right - (box.right - parseFloat(p.paddingRight)),
          note: ink("note"),
          synopsis: ink("synopsis"),
          paper: p.backgroundColor,
          paperInk: p.color,
        };
      });
      expect(new Set(look.markers.map((m) => m.kind))).toEqual(new Set(["error", "warning", "suggestion"]));
      for (const m of look.markers) {
        expect(m.size).toBe("8px 8px");
        expect(m.left).toBeCloseTo(32, 0);
      }
      for (const past of [look.ruleLeft, look.ruleRight]) expect(past > 0 && past <= 24).toBe(true);
      expect(look.synopsis).toBe(look.note);
      if (!dark) expect(look.note).toBe("rgb(107, 90, 30)");
      expect(look.note).not.toBe(look.paperInk);
      // the notes' ink reads on the paper in a dark theme too
      expect(contrast(look.note, look.paper)).toBeGreaterThan(4.5);
      await app.context.close();
    }
  });

  it("keeps more contrast in focus mode's own palette", async () => {
    const app = await openApp(site, { ...stored("mist"), "quillary.prefs": JSON.stringify({ theme: "mist", contrast: "more" }) });
    const { page } = app;
    await page.locator('.pm-paper [data-block="d1"]').click();
    await page.keyboard.press("Control+Shift+F");
    await page.locator(".app.focus").waitFor();
    const [muted, text, bg] = await page.locator(".app").evaluate((app) =>
      ["--muted", "--text", "--bg"].map((token) => {
        const probe = app.appendChild(document.createElement("span"));
        probe.style.color = `var(${token})`;
        const colour = getComputedStyle(probe).color;
        probe.remove();
        return colour;
      }),
    );
    expect(text).toBe("rgb(237, 231, 218)");
    // the muted text is the text colour mixed 82 % into the focus desk, not the plain focus palette's
    expect(muted).not.toBe("rgb(163, 155, 140)");
    expect(contrast(muted, bg)).toBeGreaterThan(contrast("rgb(163, 155, 140)", bg));
    await app.context.close();
  });

  it.each([
    [1024, 640],
    [1440, 900],
    [1920, 1080],
  ])("at %i × %i keeps every place reachable above a whole light switch, in every theme", async (width, height) => {
    for (const { theme, dark } of themes) {
      const app = await openApp(site, stored(theme));
      const { page } = app;
      await page.emulateMedia({ colorScheme: dark ? "dark" : "light" });
      await page.setViewportSize({ width, height });
      await page.clock.runFor(100); // what the page does on a resize, in its frames and timers
      await shot(page, `frame-${theme}-${width}x${height}`);
      const last = page.locator(".sidebar .side-link").last();
      await last.scrollIntoViewIfNeeded();
      const [place, light, side, status] = await Promise.all(
        [last, page.locator(".light-switch"), page.locator(".sidebar"), page.locator(".statusbar")].map((l) => l.boundingBox()),
      );
      // The last place ends above the switch, the switch lies whole inside the sidebar, the status bar in the window.
      expect(place!.y + place!.height).toBeLessThanOrEqual(light!.y);
      expect(light!.y + light!.height).toBeLessThanOrEqual(side!.y + side!.height);
      expect(status!.y + status!.height).toBeLessThanOrEqual(height);
      await last.click();
      expect(await last.getAttribute("aria-current")).toBe("page");
      await app.context.close();
    }
  });
});

describe("a co-writer's caret", { timeout: 180_000 }, () => {
  let editor: EditorSite;
  beforeAll(async () => {
    editor = await startEditorSite();
  }, 120_000);
  afterAll(async () => {
    await editor?.close();
  });

  it("glides over 0.15 s to its new place, and jumps when motion is reduced", async () => {
    const page = await editor.open();
    const script = { id: "doc_caret", format: "feature", titlePage: {}, blocks: [{ id: "b0", type: "action", text: "The lamp turns and turns again." }] };
    await page.evaluate((d) => window.editorDemo!.load(d as never), script);
    const at = (offset: number) => page.evaluate((o) => window.editorDemo!.setProps({ cowriters: [{ id: "dev1", name: "Ed", color: "#3f7fbf", blockId: "b0", offset: o }] } as never), offset);
    // The page's animations are held at their start, so a glide is read whole however slow the frames.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Animation.enable");
    await cdp.send("Animation.setPlaybackRate", { playbackRate: 0 });
    const caret = page.locator(".pm-paper .cowriter-caret");
    const glide = () =>
      caret.evaluate(async (el) => {
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return el.getAnimations().map((a) => (a.effect as KeyframeEffect).getTiming().duration);
      });
    await at(0);
    expect(await glide()).toEqual([]);
    await at(9);
    await expect.poll(glide).toEqual([150]);
    // Let the glide run to its end.
    await cdp.send("Animation.setPlaybackRate", { playbackRate: 1 });
    await caret.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
    await cdp.send("Animation.setPlaybackRate", { playbackRate: 0 });
    await page.evaluate(() => document.documentElement.setAttribute("data-motion", "reduce"));
    await at(20);
    expect(await glide()).toEqual([]);
    await page.close();
  });
});
