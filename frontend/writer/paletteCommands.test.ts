import { describe, expect, it } from "vitest";
import { appMenus, type MenuHandlers, type MenuState } from "../app/appMenus";
import { paletteCommands, quickActions } from "./paletteCommands";

const noop = () => {};
// Every handler present, every dialog too.
const handlers = new Proxy({}, { get: (_t, key) => (key === "dialogs" ? new Proxy({}, { get: () => noop }) : noop) }) as MenuHandlers;
const state: MenuState = {
  native: false, format: "feature", place: "script", offered: ["script", "outline", "dialogue", "pages"],
  revision: undefined, hasRevisionMarks: false, pagesLocked: false, versions: [], versionLabel: (f) => f,
  hasCue: true, caretInScene: true, issueCount: 2, productionEmpty: true, backupFolderSet: false, backupRunning: false,
  feedbackConfigured: false, spellingWhileTyping: true, tableReadOpen: false, theme: "auto", zoom: 1, focus: false,
  typewriter: false, showNavigator: true, showChecks: false, quietChecks: false, sprintMinutes: 25,
};

describe("the palette's commands", () => {
  it("lists the quick actions in order, with Linux key text, and the focus label by the mode", () => {
    const quick = quickActions(state, handlers, false);
    expect(quick.map((a) => a.label)).toEqual([
      "Focus mode", "Start a 25 minute sprint", "Open a script", "Export a PDF", "Share a read-only link", "Title page",
      "People and devices", "Save a copy of the project", "Backups", "Park an idea for later", "Notes", "Table read",
      "Check spelling", "Today's goal and sound", "Take a breath",
    ]);
    expect(quick.map((a) => a.keys).filter(Boolean)).toEqual(["Ctrl+Shift+F", "or drop it on the window", "Ctrl+Shift+L", "Ctrl+Shift+R", "Ctrl+;"]);
    expect(quickActions(state, handlers, true)[0]).toMatchObject({ label: "Focus mode", keys: "⇧⌘F", hint: "The Night desk" });
    expect(quickActions({ focus: true, sprintMinutes: 10 }, handlers, false).slice(0, 2).map((a) => a.label)).toEqual(["Leave focus mode", "Start a 10 minute sprint"]);
  });

  it("leaves out a quick action without its handler", () => {
    expect(quickActions(state, { dialogs: { title: noop } }, false).map((a) => a.label)).toEqual(["Title page"]);
  });

  it("adds the menus' commands only while open, without those the quick actions offer", () => {
    const menus = appMenus(state, handlers);
    expect(paletteCommands(menus, state, handlers, false)).toHaveLength(15);
    const open = paletteCommands(menus, state, handlers, true, false);
    const commands = open.slice(15).map((a) => a.label);
    for (const gone of ["Take a Breath", "Focus Mode", "Open or Import", "Share a Read-Only Link", "Title Page", "People and Devices", "Park an Idea for Later", "Jump to Anything", "Go to Scene"])
      expect(commands).not.toContain(gone);
    expect(commands).toContain("Save a Copy of the Project");
    expect(open.find((a) => a.label === "Save a Copy of the Project")).toMatchObject({ hint: "File", keys: "Ctrl+Shift+S" });
    // Disabled entries stay out: nothing to fix here means no "Fix" row when the count is 0.
    const none = paletteCommands(appMenus({ ...state, issueCount: 0 }, handlers), state, handlers, true, false);
    expect(none.some((a) => a.label.startsWith("Fix "))).toBe(false);
  });
});
