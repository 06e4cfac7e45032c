import { describe, expect, it } from "vitest";
import { browserKeyAction } from "./useAppMenus";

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
