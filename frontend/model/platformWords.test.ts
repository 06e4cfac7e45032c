import { afterEach, describe, expect, it, vi } from "vitest";
import type { MenuState } from "../app/appMenus";
import type { MenuSpec } from "../app/menus";
import { keyWords, onMac, platformWords } from "./platformWords";

const macintosh = { platform: "MacIntel", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15" };
const linux = { platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)" };

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("the platform", () => {
  it.each([
    ["a Mac", macintosh, true],
    ["a Mac whose browser gives no platform", { platform: "", userAgent: macintosh.userAgent }, true],
    ["Linux", linux, false],
    ["Windows", { platform: "Win32", userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64)" }, false],
    ["a page without a navigator", undefined, false],
  ])("is told from the browser on %s", (_, navigator, mac) => {
    vi.stubGlobal("navigator", navigator);
    expect(onMac()).toBe(mac);
    expect(platformWords().mac).toBe(mac);
  });

  it.each([
    [true, "Focus mode (Cmd+Shift+F)", "Focus mode (Cmd+Shift+F)"],
    [false, "Focus mode (Cmd+Shift+F)", "Focus mode (Ctrl+Shift+F)"],
    [false, "Ideas and to-dos parked for later (Cmd+Shift+L)", "Ideas and to-dos parked for later (Ctrl+Shift+L)"],
    [false, "Command keys stay as written", "Command keys stay as written"],
  ])("writes a fixed hint's keys in the platform's words (Mac: %s)", (mac, text, shown) => {
    expect(keyWords(text, mac)).toBe(shown);
  });
});

const browserMenuState: MenuState = {
  native: false, format: "feature", place: "script", offered: ["script"], revision: undefined, hasRevisionMarks: false, pagesLocked: false,
  versions: null, versionLabel: (f) => f, hasCue: true, caretInScene: true, issueCount: 0, productionEmpty: true, backupFolderSet: false,
  backupRunning: false, feedbackConfigured: false, spellingWhileTyping: true, tableReadOpen: false, theme: "auto", zoom: 1, focus: false,
  typewriter: false, showNavigator: true, showChecks: false, quietChecks: true, sprintMinutes: 25,
};

/** The fixed texts that name the computer, read from the app's modules as a page on `platform` loads them. */
async function textsOn(platform: typeof macintosh): Promise<string[]> {
  vi.resetModules();
  vi.stubGlobal("navigator", platform);
  const { hubOutsideApp } = await import("../collab/projectSync");
  const { needHost } = await import("../collab/coWriterSession");
  const { importMessages } = await import("../formats/importScript");
  const { unreadableCloudDevice } = await import("../sync/account");
  const { themes } = await import("../app/prefs");
  const { scanProgressMessage } = await import("../app/openFile");
  const { saveStatusHint } = await import("../frame/StatusBar");
  const { viewSwitches } = await import("../writer/ViewOptions");
  const { quickActions } = await import("../writer/paletteCommands");
  const { frameTourSteps } = await import("../writer/tourSteps");
  const { appMenus } = await import("../app/appMenus");
  const mac = platformWords().mac;
  const palette = quickActions({ focus: false, sprintMinutes: 25 }, { tableRead: () => {}, dialogs: { spelling: () => {} } });
  const tour = frameTourSteps({ showScript: () => {}, native: true, mac });
  const labels = (menus: readonly MenuSpec[]): string[] => menus.flatMap((m) => [m.label ?? "", ...labels(m.items ?? [])]);
  const menuRows = labels(appMenus({ ...browserMenuState, native: false }, { setTheme: () => {}, restoreVersion: () => {} })).filter((l) => /^(In the|Follow the)/.test(l));
  return [
    hubOutsideApp,
    needHost,
    importMessages.pdfInBrowser,
    unreadableCloudDevice,
    themes.find((t) => t.id === "auto")!.hint,
    scanProgressMessage(0, 3),
    saveStatusHint({ state: "saved", at: 0, where: "mac" }),
    viewSwitches.find((s) => s.field === "shield")!.hint,
    ...palette.flatMap((a) => (a.hint ? [a.hint] : [])).filter((h) => /own voices|names and places/.test(h)),
    tour.find((s) => s.title === "Open, revise, export")!.body.replace(/^.*\. (?=The same)/, ""),
    tour.find((s) => s.title === "Day and night")!.body,
    `press ${platformWords().optionKey} with the arrow keys`,
    ...menuRows,
  ];
}

describe("the fixed texts", () => {
  it("keep their own words on a Mac and name the computer and the desktop elsewhere", async () => {
    expect(await textsOn(macintosh)).toEqual([
      "On-set sync runs in the Framewick Studio Mac app.",
      "That code doesn't say where your co-writer's Mac is. Ask them to turn on on-set sync first, then make a new code.",
      "PDF scripts can be opened in the Mac app.",
      "This project's cloud registration on this Mac can't be read.",
      "Linen by day, Dusk at night (follows your Mac)",
      "This PDF is scanned pages. Reading them on this Mac: page 1 of 3\u2026",
      "Saved to your Mac, with earlier versions kept",
      "Focus mode fills the screen, hiding the menu bar and Dock, and holds app notices until you come back. For Mac notifications, turn on a Focus in Control Center too.",
      "Hear the script in the Mac's own voices",
      "On this Mac; names and places are left alone",
      "The same commands are in the Mac menu bar.",
      "Warm paper by day, a dim desk at night, or follow your Mac.",
      "press Option with the arrow keys",
      "In the Mac app",
      "Follow the Mac",
    ]);
    const elsewhere = await textsOn(linux);
    expect(elsewhere).toEqual([
      "On-set sync runs in the Framewick Studio desktop app.",
      "That code doesn't say where your co-writer's computer is. Ask them to turn on on-set sync first, then make a new code.",
      "PDF scripts can be opened in the desktop app.",
      "This project's cloud registration on this computer can't be read.",
      "Linen by day, Dusk at night (follows your desktop)",
      "This PDF is scanned pages. Reading them on this computer: page 1 of 3\u2026",
      "Saved to your computer, with earlier versions kept",
      "Focus mode fills the screen, hiding the desktop's panels, and holds app notices until you come back. For desktop notifications, turn on Do Not Disturb in your desktop's settings too.",
      "Hear the script in the computer's own voices",
      "On this computer; names and places are left alone",
      "The same commands are in the menu bar.",
      "Warm paper by day, a dim desk at night, or follow your desktop.",
      "press Alt with the arrow keys",
      "In the desktop app",
      "Follow the desktop",
    ]);
    expect(elsewhere.filter((t) => /\bMac\b|Dock|Control Center|Option/.test(t))).toEqual([]);
  });
});
