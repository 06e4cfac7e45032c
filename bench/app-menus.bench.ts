import { bench, describe } from "vitest";
import { appMenus, type MenuHandlers, type MenuState } from "../frontend/app/appMenus";
import { menuCommands, menusJson, nativeMenuTree } from "../frontend/app/menus";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { medianMs, report } from "./model-median";

// The menus of a 120-page script, as the application builds them on every render: the tree, its
// JSON (the native bar is rebuilt only when it changes), the palette's list and the host's tree.
const doc = generateScript({ blocks: 3000, short: true, seed: 5 });
const noop = () => {};
const handlers: MenuHandlers = new Proxy({}, { get: (_t, key) => (key === "dialogs" ? new Proxy({}, { get: () => noop }) : noop) }) as MenuHandlers;
const state: MenuState = {
  native: true, format: doc.format, place: "script",
  offered: ["script", "outline", "dialogue", "pages", "breakdown", "stripboard", "shots", "casting", "locations", "storyboards", "previs", "gear", "budget", "callsheets", "onset", "people", "paperwork", "post"],
  revision: undefined, hasRevisionMarks: false, pagesLocked: false,
  versions: Array.from({ length: 40 }, (_, i) => `p.${1_700_000_000_000 + i * 600_000}.quillary`), versionLabel: (f) => f,
  hasCue: doc.blocks.some((b) => b.type === "character"), caretInScene: true, issueCount: 4, productionEmpty: true,
  backupFolderSet: true, backupRunning: false, feedbackConfigured: true, spellingWhileTyping: true, tableReadOpen: false,
  theme: "auto", zoom: 1, focus: false, typewriter: false, showNavigator: true, showChecks: false, quietChecks: true, sprintMinutes: 25,
};
const menus = appMenus(state, handlers);
console.log(`menus of a ${paginate(doc).pages.length}-page script: ${menusJson(menus).length} characters of JSON`);
report("appMenus with its JSON, per render", medianMs(() => menusJson(appMenus(state, handlers)), 500), 0.5);
report("menuCommands (the palette's list)", medianMs(() => menuCommands(menus, false), 500), 2);
report("the host's menu tree", medianMs(() => nativeMenuTree(menus, false), 500), 2);

describe("menus", () => {
  bench("appMenus with its JSON, per render (target under 0.5 ms)", () => {
    menusJson(appMenus(state, handlers));
  });
  bench("menuCommands (target under 2 ms)", () => {
    menuCommands(menus, false);
  });
});
