import { describe, expect, it } from "vitest";
import { defaultPrefs, type Prefs } from "../app/prefs";
import { checksSwitch } from "./viewCommands";

describe("the check panel's switch", () => {
  const prefs = (p: Partial<Prefs>): Prefs => ({ ...defaultPrefs, ...p });
  it.each([
    ["off, writing", { showChecks: false, focus: false }, { showChecks: true, focus: false }],
    ["on, writing", { showChecks: true, focus: false }, { showChecks: false, focus: false }],
    // In focus mode no panel shows, whatever the preference: the switch shows it.
    ["off, in focus mode", { showChecks: false, focus: true }, { showChecks: true, focus: false }],
    ["on but hidden in focus mode", { showChecks: true, focus: true }, { showChecks: true, focus: false }],
  ])("%s", (_name, given, expected) => {
    expect(checksSwitch(prefs(given))).toEqual(expected);
  });
});
