import { describe, expect, it } from "vitest";
import type { MenuSpec } from "./menus";
import { browserKeyAction, ctrlAltEntry } from "./useAppMenus";

const ev = (key: string, code: string, m: { alt?: boolean; shift?: boolean; meta?: boolean } = {}) => ({
  key, code, ctrlKey: !m.meta, metaKey: !!m.meta, altKey: !!m.alt, shiftKey: !!m.shift,
});

describe("the browser's key table", () => {
  const all = () => true;
  it.each([
    ["Ctrl+F", ev("f", "KeyF"), "Edit/Find/Find…"],
    ["⌘F", ev("f", "KeyF", { meta: true }), "Edit/Find/Find…"],
    ["Ctrl+Alt+F", ev("f", "KeyF", { alt: true }), "Edit/Find/Find and Replace…"],
    ["Ctrl+Shift+F", ev("F", "KeyF", { shift: true }), null],
    ["Ctrl+G", ev("g", "KeyG"), "Edit/Find/Find Next"],
    ["Ctrl+Shift+G", ev("G", "KeyG", { shift: true }), "Edit/Find/Find Previous"],
    ["Ctrl+/", ev("/", "Slash"), "Help/Keyboard Shortcuts"],
    ["Ctrl+J", ev("j", "KeyJ"), "Edit/Go to Scene…"],
    ["Ctrl+;", ev(";", "Semicolon"), "Edit/Spelling/Check Spelling…"],
    ["Ctrl+Shift+R", ev("R", "KeyR", { shift: true }), "View/Table Read"],
    ["Ctrl+R", ev("r", "KeyR"), null],
    ["F without Ctrl", { key: "f", code: "KeyF" }, null],
  ])("%s", (_n, event, id) => expect(browserKeyAction(event, all)).toBe(id));

  it("runs only what the menus hold, and Stop Table Read while reading", () => {
    expect(browserKeyAction(ev("j", "KeyJ"), () => false)).toBeNull();
    const reading = (id: string) => id === "View/Stop Table Read";
    expect(browserKeyAction(ev("R", "KeyR", { shift: true }), reading)).toBe("View/Stop Table Read");
  });
});

describe("Ctrl+Alt keys inside the app", () => {
  const menus: MenuSpec[] = [
    { kind: "submenu", label: "View", items: [
      { label: "Script", keys: "CmdOrCtrl+Alt+1", run: () => {} },
      { label: "Outline and beats", keys: "CmdOrCtrl+Alt+2", enabled: false, run: () => {} },
      { label: "Focus Mode", keys: "CmdOrCtrl+Shift+F", run: () => {} },
    ] },
  ];
  it.each([
    ["Ctrl+Alt+1", ev("1", "Digit1", { alt: true }), "Script"],
    ["Ctrl+Alt+2, disabled, still the menus'", ev("2", "Digit2", { alt: true }), "Outline and beats"],
    ["Ctrl+Alt+3, no entry", ev("3", "Digit3", { alt: true }), null],
    ["Ctrl+Shift+F, not Ctrl+Alt", ev("F", "KeyF", { shift: true }), null],
    ["⌘⌥1", { ...ev("1", "Digit1", { alt: true, meta: true }) }, null],
  ])("%s", (_n, event, label) => expect(ctrlAltEntry(event, menus)?.label ?? null).toBe(label));
});
