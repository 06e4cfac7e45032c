import { describe, expect, it } from "vitest";
import { bindingName, shortcutKey, shortcutName } from "./shortcutKey";

describe("shortcutKey", () => {
  it.each([
    // The character a key gives, when it is a Latin letter, a digit or a shortcut punctuation key.
    ["US Z", "z", "KeyZ", "z"],
    ["QWERTZ Z, at the place of Y", "z", "KeyY", "z"],
    ["QWERTZ Y, at the place of Z", "y", "KeyZ", "y"],
    ["AZERTY Z, at the place of W", "z", "KeyW", "z"],
    ["AZERTY A, at the place of Q", "a", "KeyQ", "a"],
    ["Shift with a letter", "Z", "KeyZ", "z"],
    ["a digit", "4", "Digit4", "4"],
    ["QWERTZ minus, at the place of slash", "-", "Slash", "-"],
    ["equals", "=", "Equal", "="],
    ["AZERTY semicolon, at the place of comma", ";", "KeyM", ";"],
    // Another character: the key's place.
    ["Russian Я", "я", "KeyZ", "z"],
    ["Russian Shift Я", "Я", "KeyZ", "z"],
    ["Greek ζ", "ζ", "KeyZ", "z"],
    ["Option M on a Mac", "µ", "KeyM", "m"],
    ["a dead key", "Dead", "KeyN", "n"],
    ["AZERTY 1 without Shift", "&", "Digit1", "1"],
    ["US Shift 1", "!", "Digit1", "1"],
    ["US Shift equals", "+", "Equal", "="],
    ["QWERTZ ß", "ß", "Minus", "-"],
    ["a key with no shortcut place", "§", "Backquote", null],
    // Named keys keep their names.
    ["Enter", "Enter", "Enter", "Enter"],
    ["Tab", "Tab", "Tab", "Tab"],
    ["the space bar", " ", "Space", "Space"],
    ["composition", "Process", "KeyA", null],
  ])("%s", (_name, key, code, expected) => {
    expect(shortcutKey({ key, code })).toBe(expected);
  });

  it("names a key event with its modifiers in one order, as written bindings are named", () => {
    expect(shortcutName({ key: "Я", code: "KeyZ", ctrlKey: true, shiftKey: true })).toBe("Ctrl-Shift-z");
    expect(shortcutName({ key: "µ", code: "KeyM", metaKey: true, altKey: true })).toBe("Alt-Meta-m");
    expect(shortcutName({ key: "Process", code: "KeyA", ctrlKey: true })).toBeNull();
    expect(bindingName("Shift-Mod-z", false)).toBe("Ctrl-Shift-z");
    expect(bindingName("Shift-Mod-z", true)).toBe("Meta-Shift-z");
    expect(bindingName("Mod-Alt-m", true)).toBe("Alt-Meta-m");
    expect(bindingName("Mod-Z", false)).toBe("Ctrl-z");
    expect(bindingName("Shift-Tab")).toBe("Shift-Tab");
    expect(bindingName("Mod--", false)).toBe("Ctrl--");
    expect(() => bindingName("Hyper-x")).toThrow(/Hyper-x/);
  });
});
