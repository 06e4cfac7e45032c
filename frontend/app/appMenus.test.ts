import { describe, expect, it, vi } from "vitest";
import type { FormatId } from "../model";
import { appMenus, type MenuHandlers, type MenuState, type DialogName } from "./appMenus";
import { menuActions, menuCommands, type MenuSpec } from "./menus";
import type { PlaceId } from "./places";

const dialogNames: DialogName[] = ["view", "backups", "share", "devices", "title", "rename", "spelling", "session", "later", "keys", "whatsnew", "checklist", "feedback"];

/** Every handler, each a spy that records what it was called with. */
function allHandlers() {
  const calls: unknown[][] = [];
  const spy = (name: string) => (...args: unknown[]) => void calls.push([name, ...args]);
  const names = [
    "newDocument", "newFromTemplate", "openSample", "openWelcome", "openFile", "restoreVersion", "compareFile", "compareVersion", "save",
    "exportAs", "backUpNow", "setFormat", "undo", "redo", "editor", "showNotes", "toggleSpellingWhileTyping", "openPalette", "togglePalette",
    "go", "tableRead", "stopTableRead", "toggleFocus", "toggleTypewriter", "toggleSceneList", "toggleChecks", "toggleQuietChecks", "setTheme",
    "setZoom", "numberScenes", "omitScene", "fixAll", "showChecks", "startSprint", "toggleLater", "breathe", "unlockPages", "lockPages", "startRevision",
    "clearRevisionMarks", "startTour", "checkForUpdates",
  ];
  const handlers = Object.fromEntries(names.map((n) => [n, spy(n)])) as MenuHandlers;
  handlers.dialogs = Object.fromEntries(dialogNames.map((d) => [d, spy(`dialog:${d}`)]));
  return { handlers, calls };
}

const base: MenuState = {
  native: true,
  format: "feature",
  place: "script",
  offered: ["script", "outline", "dialogue", "pages", "breakdown", "stripboard", "shots", "casting", "locations", "storyboards", "previs", "gear", "budget", "callsheets", "onset", "people", "paperwork", "post"],
  revision: undefined,
  hasRevisionMarks: false,
  pagesLocked: false,
  versions: [],
  versionLabel: (f) => f,
  hasCue: true,
  caretInScene: true,
  issueCount: 0,
  productionEmpty: true,
  backupFolderSet: true,
  backupRunning: false,
  feedbackConfigured: true,
  spellingWhileTyping: true,
  tableReadOpen: false,
  theme: "auto",
  zoom: 1,
  focus: false,
  typewriter: false,
  showNavigator: true,
  showChecks: false,
  quietChecks: true,
  sprintMinutes: 25,
};

const menusFor = (state: Partial<MenuState> = {}, handlers = allHandlers().handlers) => appMenus({ ...base, ...state }, handlers);
const entry = (menus: MenuSpec[], id: string) => {
  const found = menuActions(menus).get(id);
  if (!found) throw new Error(`no entry ${id}`);
  return found;
};
const submenuOf = (menus: MenuSpec[], path: string): MenuSpec => {
  const [first, ...rest] = path.split("/");
  let node = menus.find((m) => m.label === first)!;
  for (const label of rest) node = node.items!.find((m) => m.label === label)!;
  return node;
};
const enabled = (m: MenuSpec | undefined) => m !== undefined && m.enabled !== false;

describe("appMenus", () => {
  it("has its top menus in order, the app and Window menus for the Mac only", () => {
    const menus = menusFor();
    expect(menus.map((m) => [m.label, !!m.macOnly])).toEqual([
      ["Framewick Studio", true], ["File", false], ["Edit", false], ["Format", false], ["View", false], ["Script", false],
      ["Revisions", false], ["Production", false], ["Window", true], ["Help", false],
    ]);
  });

  it("runs every entry's own action", () => {
    const { handlers, calls } = allHandlers();
    const actions = menuActions(menusFor({ versions: ["p.1700000000000.quillary"], revision: { color: "blue", date: "d" } }, handlers));
    const ran = new Map<string, unknown[]>();
    for (const [id, e] of actions) {
      if (!e.run) continue;
      calls.length = 0;
      e.run();
      ran.set(id, calls[0]);
    }
    expect(ran.get("File/New/Feature screenplay")).toEqual(["newDocument", "feature"]);
    expect(ran.get("File/Export/PDF…")).toEqual(["exportAs", "pdf"]);
    expect(ran.get("File/Save a Copy of the Project…")).toEqual(["exportAs", "project"]);
    expect(ran.get("Revisions/Export Blue Pages…")).toEqual(["exportAs", "revised-pdf"]);
    expect(ran.get("File/Earlier Versions/p.1700000000000.quillary")).toEqual(["restoreVersion", "p.1700000000000.quillary"]);
    expect(ran.get("File/Compare Drafts/With p.1700000000000.quillary")).toEqual(["compareVersion", "p.1700000000000.quillary"]);
    expect(ran.get("File/Title Page…")).toEqual(["dialog:title"]);
    expect(ran.get("Format/Title Page…")).toEqual(["dialog:title"]);
    expect(ran.get("Edit/Find/Find and Replace…")).toEqual(["editor", { cmd: "find", replace: true }]);
    expect(ran.get("Edit/Find/Find Previous")).toEqual(["editor", { cmd: "find-next", back: true }]);
    expect(ran.get("Edit/Add Note")).toEqual(["editor", { cmd: "note" }]);
    expect(ran.get("Format/Style/Bold")).toEqual(["editor", { cmd: "style", mark: "strong" }]);
    expect(ran.get("Format/Element/Scene Heading")).toEqual(["editor", { cmd: "type", type: "scene_heading" }]);
    expect(ran.get("Format/Insert/Page Break")).toEqual(["editor", { cmd: "insert", type: "page_break" }]);
    expect(ran.get("Format/Change Case/Title Case")).toEqual(["editor", { cmd: "case", to: "title" }]);
    expect(ran.get("View/Light/Night")).toEqual(["setTheme", "dusk"]);
    expect(ran.get("View/Zoom/Zoom In")).toEqual(["setZoom", 1.1]);
    expect(ran.get("View/Zoom/Actual Size")).toEqual(["setZoom", 1]);
    expect(ran.get("View/Outline and beats")).toEqual(["go", "outline"]);
    expect(ran.get("View/Table Read From the Top")).toEqual(["tableRead", "top"]);
    expect(ran.get("Script/Scene Numbers/Renumber, Keeping Locked Numbers")).toEqual(["numberScenes", true]);
    expect(ran.get("Script/Characters and Dialogue")).toEqual(["go", "dialogue"]);
    expect(ran.get("Production/Edit, sound and delivery")).toEqual(["go", "post"]);
    expect(ran.get("Help/Jump to Anything…")).toEqual(["openPalette"]);
    expect(ran.get("Edit/Jump to Anything…")).toEqual(["togglePalette"]);
    expect(ran.get("Framewick Studio/Settings…")).toEqual(["dialog:view"]);
    // every entry runs something
    expect([...actions.values()].filter((e) => e.enabled !== false && !e.run)).toEqual([]);
  });

  it("puts the keys on the rows the table names", () => {
    const actions = menuActions(menusFor());
    const keys = Object.fromEntries([...actions].filter(([, e]) => e.keys).map(([id, e]) => [id, e.keys]));
    expect(keys).toMatchObject({
      "File/New/Feature screenplay": "CmdOrCtrl+N",
      "File/Open or Import…": "CmdOrCtrl+O",
      "File/Save": "CmdOrCtrl+S",
      "File/Save a Copy of the Project…": "CmdOrCtrl+Shift+S",
      "File/Export/PDF…": "CmdOrCtrl+P",
      "File/Title Page…": "CmdOrCtrl+Shift+T",
      "Edit/Undo": "CmdOrCtrl+Z",
      "Edit/Redo": "CmdOrCtrl+Shift+Z",
      "Edit/Spelling/Check Spelling…": "CmdOrCtrl+;",
      "Edit/Go to Scene…": "CmdOrCtrl+J",
      "Edit/Jump to Anything…": "CmdOrCtrl+K",
      "Format/Element/Scene Heading": "CmdOrCtrl+1",
      "Format/Insert/Page Break": "CmdOrCtrl+Enter",
      "Format/Change Case/UPPERCASE": "CmdOrCtrl+Shift+U",
      "View/Script": "CmdOrCtrl+Alt+1",
      "View/Pages": "CmdOrCtrl+Alt+4",
      "View/Focus Mode": "CmdOrCtrl+Shift+F",
      "View/Zoom/Zoom In": "CmdOrCtrl+=",
      "Script/Park an Idea for Later…": "CmdOrCtrl+Shift+L",
      "Help/Keyboard Shortcuts": "CmdOrCtrl+/",
    });
    expect(Object.keys(keys).filter((id) => id.startsWith("File/New/"))).toEqual(["File/New/Feature screenplay"]);
    expect(Object.values(keys).filter((k) => k === "CmdOrCtrl+9")).toHaveLength(actions.has("Format/Element/Shot") ? 1 : 0);
  });

  type Case = [string, Partial<MenuState>, Record<string, boolean | undefined>];
  const cases: Case[] = [
    ["a screenplay in the script place", {}, {
      "Edit/Find/Find Next": true, "Format/Dual Dialogue": true, "File/Export/Final Draft (.fdx)…": true, "Edit/Rename Character…": true,
      "File/Export/PDF, Revised Pages Only…": false, "Revisions/Export Revised Pages…": false, "Revisions/Lock Pages and Scene Numbers": true,
      "Revisions/Clear Revision Marks": false, "Script/Fix Formatting Problems": false, "Script/Scene Numbers/Omit Current Scene": true,
      "Script/Scene Numbers/Renumber, Keeping Locked Numbers": false, "Help/Check for Updates…": true, "File/Back Up Now": true,
    }],
    ["a screenplay on the stripboard", { place: "stripboard" }, {
      "Edit/Find/Find…": true, "Edit/Find/Find Next": false, "Edit/Add Note": false, "Format/Next Element Type": false, "Format/Dual Dialogue": false,
      "Production/Stripboard": true,
    }],
    ["a novel", { format: "novel", offered: ["script", "outline", "pages"] }, {
      "Format/Dual Dialogue": false, "File/Export/Final Draft (.fdx)…": false, "Revisions/Lock Pages and Scene Numbers": false,
      "Script/Characters and Dialogue": false, "Production/Stripboard": false, "View/Dialogue": false, "Edit/Find/Find Next": true,
    }],
    ["a commercial", { format: "commercial", offered: ["script", "pages"] }, {
      "Edit/Find/Find…": false, "Edit/Find/Find Next": false, "Edit/Show Notes": false, "Edit/Rename Character…": false,
      "Format/Dual Dialogue": false, "File/Script Format/Commercial (AV two-column)": true,
    }],
    ["an open blue revision with marks", { revision: { color: "blue", date: "d" }, hasRevisionMarks: true }, {
      "File/Export/PDF, Blue Pages Only…": true, "Revisions/Export Blue Pages…": true, "Revisions/Start Pink Revision": true,
      "Revisions/Clear Revision Marks": true,
    }],
    ["locked pages", { pagesLocked: true }, { "Revisions/Unlock Pages": true, "Script/Scene Numbers/Renumber, Keeping Locked Numbers": true }],
    ["locked pages of a novel", { pagesLocked: true, format: "novel", offered: ["script", "outline", "pages"] }, { "Revisions/Unlock Pages": true }],
    ["a novel's pages, not locked", { format: "novel", offered: ["script", "outline", "pages"] }, { "Revisions/Lock Pages and Scene Numbers": false }],
    ["a browser", { native: false, versions: null }, { "Help/Check for Updates…": false, "File/Earlier Versions/In the desktop app": false }],
    ["no cue, no scene, three issues", { hasCue: false, caretInScene: false, issueCount: 3 }, {
      "Edit/Rename Character…": false, "Script/Scene Numbers/Omit Current Scene": false, "Script/Fix 3 Formatting Problems": true,
    }],
    ["one issue, a backup running, production work, no feedback", { issueCount: 1, backupRunning: true, productionEmpty: false, feedbackConfigured: false }, {
      "Script/Fix 1 Formatting Problem": true, "File/Back Up Now": false, "File/New from Template/The Welcome Project": false,
      "Help/Send Feedback…": false,
    }],
  ];
  it.each(cases)("enabled states: %s", (_name, state, expected) => {
    const actions = menuActions(menusFor(state));
    for (const [id, want] of Object.entries(expected)) {
      expect(actions.has(id), id).toBe(true);
      expect(enabled(actions.get(id)), id).toBe(want);
    }
  });

  it("holds the earlier versions: one disabled entry in the app, a disabled submenu in a browser, 15 newest", () => {
    expect(submenuOf(menusFor(), "File/Earlier Versions").items).toEqual([{ label: "None yet: one is kept every ten minutes", enabled: false }]);
    expect(submenuOf(menusFor(), "File/Earlier Versions").enabled).toBe(true);
    expect(submenuOf(menusFor({ native: false }), "File/Earlier Versions").enabled).toBe(false);
    const files = Array.from({ length: 20 }, (_, i) => `f${i}`);
    expect(submenuOf(menusFor({ versions: files }), "File/Earlier Versions").items).toHaveLength(15);
    const compare = submenuOf(menusFor({ versions: files }), "File/Compare Drafts").items!;
    expect(compare.map((m) => m.label ?? m.kind).slice(0, 3)).toEqual(["With a File…", "separator", "With f0"]);
    expect(submenuOf(menusFor(), "File/Compare Drafts").items).toHaveLength(1);
  });

  it("checks the current format, place, theme and switches; the script formats follow the family", () => {
    const menus = menusFor({ theme: "linen", place: "outline", focus: true });
    expect(entry(menus, "File/Script Format/Feature screenplay").checked).toBe(true);
    expect(entry(menus, "File/Script Format/Short film").checked).toBe(false);
    expect(submenuOf(menus, "File/Script Format").items!.map((m) => m.label)).not.toContain("Commercial (AV two-column)");
    expect(submenuOf(menusFor({ format: "commercial" }), "File/Script Format").items!.map((m) => m.label)).toEqual(["Commercial (AV two-column)"]);
    expect(entry(menus, "View/Outline and beats").checked).toBe(true);
    expect(entry(menus, "View/Script").checked).toBe(false);
    expect(entry(menus, "View/Light/Day").checked).toBe(true);
    expect(entry(menus, "View/Focus Mode").checked).toBe(true);
    expect(entry(menus, "View/Scene List").checked).toBe(true);
  });

  it("names the table read, the sprint, the close and full-screen entries by state", () => {
    expect(menuActions(menusFor({ tableReadOpen: true })).has("View/Stop Table Read")).toBe(true);
    expect(menuActions(menusFor()).has("View/Table Read")).toBe(true);
    expect(menuActions(menusFor({ sprintMinutes: 40 })).has("Script/Start a 40 Minute Sprint")).toBe(true);
    const predefs = (menus: MenuSpec[], label: string) => menus.find((m) => m.label === label)!.items!.filter((m) => m.kind === "predefined").map((m) => m.item);
    expect(predefs(menusFor(), "File")).toEqual(["CloseWindow"]);
    expect(predefs(menusFor({ native: false }), "File")).toEqual([]);
    expect(predefs(menusFor(), "View")).toEqual(["Fullscreen"]);
    expect(predefs(menusFor({ native: false }), "View")).toEqual([]);
  });

  it("zooms in tenths between 0.6 and 2", () => {
    const run = (zoom: number, id: string) => {
      const setZoom = vi.fn();
      const { handlers } = allHandlers();
      entry(menusFor({ zoom }, { ...handlers, setZoom }), id).run!();
      return setZoom.mock.calls[0][0];
    };
    expect(run(2, "View/Zoom/Zoom In")).toBe(2);
    expect(run(0.65, "View/Zoom/Zoom Out")).toBe(0.6);
    expect(run(1.2, "View/Zoom/Zoom Out")).toBe(1.1);
    expect(run(0.6, "View/Zoom/Zoom Out")).toBe(0.6);
  });

  it("leaves out rows whose feature is missing, with the separators they strand and empty menus", () => {
    const menus = appMenus({ ...base, built: new Set<PlaceId>(["script"]) }, { save: () => {}, undo: () => {}, redo: () => {}, dialogs: { title: () => {} } });
    expect(menus.map((m) => m.label)).toEqual(["Framewick Studio", "File", "Edit", "Format", "View", "Window"]);
    expect(menus.find((m) => m.label === "View")!.items).toEqual([{ kind: "predefined", item: "Fullscreen" }]);
    const file = menus.find((m) => m.label === "File")!.items!;
    expect(file.map((m) => m.label ?? m.kind)).toEqual(["Save", "separator", "Title Page…", "separator", "predefined"]);
    const fmt = menus.find((m) => m.label === "Format")!.items!;
    expect(fmt.map((m) => m.label)).toEqual(["Title Page…"]);
  });

  it("gives the palette no disabled entries and no macOnly menu", () => {
    const list = menuCommands(menusFor({ format: "commercial", native: false }), false);
    expect(list.some((c) => c.id.startsWith("Framewick Studio/"))).toBe(false);
    expect(list.some((c) => c.id.startsWith("Format/Element/"))).toBe(false);
    expect(list.some((c) => c.id === "Edit/Find/Find…")).toBe(false);
    expect(list.find((c) => c.id === "File/Save")?.hint).toBe("File › Framewick Studio also saves as you write");
  });

  it.each<[FormatId, string[]]>([
    ["novel", ["Page Break", "Outline Section", "Synopsis", "Note"]],
    ["commercial", ["Page Break", "Outline Section", "Note"]],
  ])("the Insert menu of %s holds page breaks and the format's own insertable elements", (format, labels) => {
    expect(submenuOf(menusFor({ format }), "Format/Insert").items!.map((m) => m.label)).toEqual(labels);
  });
});
