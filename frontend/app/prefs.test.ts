import { describe, expect, it } from "vitest";
import { clampZoom, defaultPrefs, readPrefs, rootAttributes, stepZoom } from "./prefs";

describe("readPrefs", () => {
  it.each<[string, string | null, Record<string, unknown>]>([
    ["nothing stored", null, { ...defaultPrefs }],
    ["unparseable text", "{not json", { ...defaultPrefs }],
    ["a stored array", "[1,2]", { ...defaultPrefs }],
    ["an unknown theme and sound", '{"theme":"neon","sound":"jazz"}', { theme: "auto", sound: "off" }],
    ["a known theme and sound", '{"theme":"night","sound":"rain"}', { theme: "night", sound: "rain" }],
    ["sprint 3", '{"sprintMinutes":3}', { sprintMinutes: 5 }],
    ["sprint 200", '{"sprintMinutes":200}', { sprintMinutes: 120 }],
    ["sprint 24.6", '{"sprintMinutes":24.6}', { sprintMinutes: 25 }],
    ["sprint as text", '{"sprintMinutes":"30"}', { sprintMinutes: 25 }],
    ["zoom 0", '{"zoom":0}', { zoom: 1 }],
    ["zoom as text", '{"zoom":"big"}', { zoom: 1 }],
    ["zoom 5", '{"zoom":5}', { zoom: 2 }],
    ["zoom 0.1", '{"zoom":0.1}', { zoom: 0.6 }],
    ["a goal of 0", '{"goal":{"amount":0,"unit":"pages"}}', { goal: { amount: 500, unit: "words" } }],
    ["a goal in hours", '{"goal":{"amount":3,"unit":"hours"}}', { goal: { amount: 500, unit: "words" } }],
    ["a goal of 3 pages", '{"goal":{"amount":3,"unit":"pages"}}', { goal: { amount: 3, unit: "pages" } }],
    ["no goal", '{"goal":null}', { goal: null }],
    ["shield as text", '{"shield":"no"}', { shield: true }],
    ["shield false", '{"shield":false}', { shield: false }],
    ["check-ins as text", '{"checkIns":"yes"}', { checkIns: false }],
    ["check-ins true", '{"checkIns":true}', { checkIns: true }],
    ["volume 3 and contrast more", '{"volume":3,"contrast":"more","motion":"reduce"}', { volume: 1, contrast: "more", motion: "reduce" }],
    ["volume as text", '{"volume":"loud","contrast":"less","motion":"fast"}', { volume: 0, contrast: "system", motion: "system" }],
    ["switches as text", '{"focus":"yes","quietChecks":"no"}', { focus: false, quietChecks: true }],
    ["an unknown value", '{"later":42}', { later: 42 }],
  ])("%s", (_name, text, expected) => {
    expect(readPrefs(text)).toMatchObject(expected);
  });
});

describe("zoom and root attributes", () => {
  it.each([
    [2, 0.1, 2],
    [0.65, -0.1, 0.6],
    [1, 0.1, 1.1],
    [1.1, 0.1, 1.2],
    [0.7, -0.1, 0.6],
  ])("%s stepped by %s is %s", (z, step, want) => expect(stepZoom(z, step)).toBe(want));

  it("rounds to tenths", () => expect(clampZoom(1.26)).toBe(1.3));

  it("sets contrast and motion only while chosen", () => {
    expect(rootAttributes({ theme: "mist", contrast: "system", motion: "system" })).toEqual({ "data-theme": "mist", "data-contrast": null, "data-motion": null });
    expect(rootAttributes({ theme: "auto", contrast: "more", motion: "reduce" })).toEqual({ "data-theme": "auto", "data-contrast": "more", "data-motion": "reduce" });
  });
});
