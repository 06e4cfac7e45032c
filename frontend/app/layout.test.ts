import { describe, expect, it } from "vitest";
import { dragDepth, type DragKind } from "../frame/DropZone";
import { frameClass, frameLayout, frameSizes, layoutSwitches, sceneIdOf, stageOfPlace } from "./layout";
import { offeredPlaces, stages } from "./places";
import { sceneCardText } from "../frame/SceneCards";
import { projectMark } from "../frame/Sidebar";
import { tourKeyText } from "../writer/tourSteps";
import { lengthText, taggedInScene } from "../frame/SceneInspector";
import { crumbText } from "../frame/TopBar";
import { emptyProduction } from "../production/production";
import type { SceneSummary } from "../production/sceneSummary";

const prefs = { showChecks: false, showNavigator: true, quietChecks: true };

describe("layout switches", () => {
  it.each([
    // showChecks, focus, place → checks, cards, inspector, quiet
    [false, false, "script", false, true, true, true],
    [true, false, "script", true, true, false, false],
    [true, false, "pages", true, false, false, false],
    [true, false, "dialogue", true, false, false, false],
    [true, false, "outline", false, false, false, false],
    [false, true, "script", false, false, false, true],
    [false, false, "budget", false, false, false, true],
  ] as const)("checks %s, focus %s on %s", (showChecks, focus, place, checks, cards, inspector, quiet) => {
    expect(layoutSwitches({ ...prefs, showChecks }, focus, place)).toEqual({ checks, cards, inspector, quiet });
  });

  it("gives the root its classes: with the checks panel on there is no inspector and no no-side", () => {
    const withChecks = frameLayout(layoutSwitches({ ...prefs, showChecks: true }, false, "script"), false, 1600);
    expect(withChecks.inspector).toBe(false);
    expect(frameClass(withChecks)).toBe("app");
    expect(frameClass(frameLayout(layoutSwitches({ ...prefs, showNavigator: false }, false, "budget"), false, 1600))).toBe("app no-cards no-side quiet");
    expect(frameClass(frameLayout(layoutSwitches(prefs, true, "script"), true, 1600))).toBe("app no-cards no-side no-sidebar focus quiet");
  });
});

describe("the frame at a window width", () => {
  // width, checks on → sidebar, cards, details, checks, inch
  it.each([
    [800, false, false, false, false, false, 84],
    [860, false, false, false, false, false, 84],
    [861, false, true, false, false, false, 84],
    [1024, false, true, false, false, false, 84],
    [1100, false, true, false, false, false, 84],
    [1101, false, true, true, true, false, 76],
    [1200, false, true, true, true, false, 76],
    [1280, false, true, true, true, false, 76],
    [1440, false, true, true, true, false, 76],
    [1463, false, true, true, true, false, 76],
    [1599, false, true, true, true, false, 76],
    [1600, false, true, true, true, false, 84],
    [1024, true, true, false, false, true, 84],
    [1200, true, true, true, false, true, 76],
    [1440, true, true, true, false, true, 76],
    [1600, true, true, true, false, true, 84],
    [1700, true, true, true, false, true, 84],
  ] as const)("%i px, checks %s", (width, showChecks, sidebar, cards, inspector, checks, inch) => {
    const l = frameLayout(layoutSwitches({ ...prefs, showChecks }, false, "script"), false, width);
    expect([l.sidebar, l.cards, l.inspector, l.checks, l.inch]).toEqual([sidebar, cards, inspector, checks, inch]);
  });

  it("shows the details panel beside sidebar and cards in the default 1,440-px window with the page whole", () => {
    const l = frameLayout(layoutSwitches(prefs, false, "script"), false, 1440);
    const s = frameSizes;
    expect([l.sidebar, l.cards, l.inspector]).toEqual([true, true, true]);
    expect(1440 - s.sidebar - s.cards - s.details - s.gutter).toBeGreaterThanOrEqual(s.paper * l.inch);
  });

  it("hides the details panel off the script, in focus mode and beside the checks panel, whatever the width", () => {
    for (const [showChecks, focus, place] of [[false, false, "pages"], [false, true, "script"], [true, false, "script"]] as const)
      expect(frameLayout(layoutSwitches({ ...prefs, showChecks }, focus, place), focus, 1800).inspector).toBe(false);
  });

  it("draws the page 646 px wide at 1,200 px beside sidebar and cards, 714 px at 1,600", () => {
    const at = (w: number) => 8.5 * frameLayout(layoutSwitches(prefs, false, "script"), false, w).inch;
    expect([at(1200), at(1600)]).toEqual([646, 714]);
  });

  it("sets the page's type at a 5.4th of an inch in focus mode, the page shrinking only where the window cannot hold it", () => {
    const focusInch = (w: number) => frameLayout(layoutSwitches(prefs, true, "script"), true, w).inch;
    expect(focusInch(1600) / 6).toBeCloseTo(84 / 5.4, 6);
    expect(focusInch(1024)).toBeCloseTo(84 / 0.9, 6);
    expect(focusInch(800)).toBe(Math.floor((800 - 48 - 16) / 8.5));
    expect(focusInch(400)).toBe(48);
  });

  it("lets no panel give way to the zoom", () => {
    expect(frameLayout(layoutSwitches(prefs, false, "script"), false, 1600, 2)).toMatchObject({ cards: true, inspector: true, inch: 84 });
    expect(frameLayout(layoutSwitches(prefs, false, "script"), false, 1200, 0.6)).toMatchObject({ cards: true, inspector: true, inch: 76 });
  });
});

describe("the sidebar and cards", () => {
  it("shows a prose document only the Write group with Script, Outline and beats, and Pages", () => {
    const offered = offeredPlaces("novel");
    expect(stages.filter((s) => s.places.some((p) => offered.includes(p))).map((s) => s.name)).toEqual(["Write"]);
    expect(offered).toEqual(["script", "outline", "pages"]);
    expect([stageOfPlace("stripboard"), stageOfPlace("post")]).toEqual(["Plan", "Post"]);
  });

  it("marks the project with the title's first character, S when empty", () => {
    expect([projectMark("the long night"), projectMark("  "), projectMark("😀x")]).toEqual(["T", "S", "😀"]);
  });

  const scene = (over: Partial<SceneSummary>): SceneSummary => ({
    id: "s", heading: "INT. KITCHEN - NIGHT", setting: "INT", location: "KITCHEN", time: "NIGHT", page: 1, eighths: 11, speaking: [], omitted: false, ...over,
  });
  it("numbers a scene without a number by position, and gives a shot its time", () => {
    expect(sceneCardText(scene({}), 2, false)).toEqual({ title: "Scene 3", length: "1 3/8", where: "KITCHEN", when: "INT · NIGHT" });
    expect(sceneCardText(scene({ number: "4A", setting: "UNKNOWN", location: null }), 0, false)).toMatchObject({ title: "Scene 4A", where: "INT. KITCHEN - NIGHT", when: "NIGHT" });
    expect(sceneCardText(scene({ number: "2", time: "0:15" }), 1, true)).toEqual({ title: "Shot 2", length: "0:15", where: "KITCHEN", when: null });
  });

  it("writes the details panel's facts and the breadcrumbs", () => {
    expect([lengthText(3), lengthText(8), lengthText(11)]).toEqual(["3/8 page", "1 page", "1 3/8 pages"]);
    const production = {
      ...emptyProduction(),
      tags: [
        { id: "t1", sceneId: "s", category: "props", name: "Lantern" },
        { id: "t2", sceneId: "s", category: "props", name: "LANTERN" },
        { id: "t3", sceneId: "other", category: "props", name: "Rope" },
        { id: "t4", sceneId: "s", category: "wardrobe", name: "Raincoat" },
      ],
    };
    expect(taggedInScene(production, "s")).toEqual(["Props · Lantern", "Wardrobe · Raincoat"]);
    expect([crumbText("script", scene({})), crumbText("script", scene({ location: null })), crumbText("script", null), crumbText("budget", scene({}))]).toEqual([
      "Script · KITCHEN", "Script · INT. KITCHEN - NIGHT", "Script", "Budget",
    ]);
  });

  it("finds the scene of a block", () => {
    const blocks = [{ id: "a", type: "action" }, { id: "h1", type: "scene_heading" }, { id: "b", type: "action" }, { id: "h2", type: "scene_heading" }];
    expect([sceneIdOf(blocks, "a"), sceneIdOf(blocks, "b"), sceneIdOf(blocks, "h2"), sceneIdOf(blocks, "gone")]).toEqual([null, "h1", "h2", null]);
  });
});

describe("the drop zone's count", () => {
  const run = (events: [DragKind, boolean][]) => events.reduce((d, [k, f]) => dragDepth(d, k, f), 0);
  it("shows while a file drag is inside, through the elements it crosses", () => {
    expect(run([["enter", true], ["enter", true], ["leave", true]])).toBe(1);
    expect(run([["enter", true], ["enter", true], ["leave", true], ["leave", true]])).toBe(0);
    expect(run([["enter", true], ["enter", true], ["drop", true]])).toBe(0);
    expect(run([["enter", false], ["enter", false]])).toBe(0);
    expect(run([["leave", true], ["enter", true]])).toBe(1);
  });
});

it("writes the tour's keys in this platform's words", () => {
  expect(["⌘1 to ⌘7", "⇧⌘F", "⇧ Enter for a new line", "⌘O open", "Tab"].map((k) => tourKeyText(k, false))).toEqual([
    "Ctrl+1 to Ctrl+7", "Ctrl+Shift+F", "Shift+Enter for a new line", "Ctrl+O open", "Tab",
  ]);
  expect(tourKeyText("⇧⌘F", true)).toBe("⇧⌘F");
});
