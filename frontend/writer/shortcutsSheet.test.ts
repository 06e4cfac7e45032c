import { describe, expect, it } from "vitest";
import { appMenus, type MenuState } from "../app/appMenus";
import { shortcutSections, type ShortcutMenu } from "./ShortcutsSheet";

describe("the shortcuts sheet", () => {
  it("lists plain items with shortcuts per menu, walking submenus, and leaves out menus without any", () => {
    const menus: ShortcutMenu[] = [
      {
        label: "File",
        items: [
          { label: "Open…", keys: "CmdOrCtrl+O" },
          { kind: "separator" },
          { label: "Export", kind: "submenu", items: [{ label: "PDF…", keys: "CmdOrCtrl+P" }, { label: "Fountain…" }] },
          { kind: "predefined", label: "Quit", keys: "CmdOrCtrl+Q" },
        ],
      },
      { label: "Window", items: [{ label: "Zoom" }] },
    ];
    expect(shortcutSections(menus, (k) => k.replace("CmdOrCtrl+", "Ctrl+"), false)).toEqual([
      { title: "File", rows: [{ keys: "Ctrl+O", label: "Open" }, { keys: "Ctrl+P", label: "PDF · Export" }] },
    ]);
  });

  it.each([
    [false, false],
    [true, true],
  ])("lists the application menu's Settings only on the Mac (mac: %s)", (mac, listed) => {
    const menus = appMenus({ native: true, format: "feature", place: "script", offered: ["script"], sprintMinutes: 25 } as unknown as MenuState, { dialogs: { view: () => {} } });
    const sections = shortcutSections(menus, (k) => k, mac);
    expect(sections.some((s) => s.rows.some((r) => r.label === "Settings"))).toBe(listed);
  });
});
