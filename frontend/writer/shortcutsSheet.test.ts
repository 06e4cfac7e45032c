import { describe, expect, it } from "vitest";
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
    expect(shortcutSections(menus, (k) => k.replace("CmdOrCtrl+", "Ctrl+"))).toEqual([
      { title: "File", rows: [{ keys: "Ctrl+O", label: "Open" }, { keys: "Ctrl+P", label: "PDF · Export" }] },
    ]);
  });
});
