// Which key a key event is, for every shortcut of the app: the editor's key map, the window keys
// and the menus' accelerators all read a key event through `shortcutKey`, so that a shortcut
// runs the command printed on the key the writer pressed, on any keyboard layout.

/** The parts of a key event a shortcut reads. */
export interface KeyInput {
  key: string;
  code: string;
  altKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  shiftKey?: boolean;
}

/** The punctuation keys shortcuts use, by the character they give and by their place. */
const punctuationCodes: Readonly<Record<string, string>> = {
  Equal: "=",
  Minus: "-",
  Slash: "/",
  Comma: ",",
  Period: ".",
  BracketLeft: "[",
  BracketRight: "]",
  Semicolon: ";",
};
const punctuation: ReadonlySet<string> = new Set(Object.values(punctuationCodes));

/** The key at a physical place: its letter or digit on a US keyboard, or its punctuation. */
function keyAtPlace(code: string): string | null {
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1].toLowerCase();
  const digit = /^(?:Digit|Numpad)([0-9])$/.exec(code);
  if (digit) return digit[1];
  return punctuationCodes[code] ?? null;
}

/**
 * The key a shortcut reads from a key event. A key that gives a Latin letter (read in lower case),
 * a digit or one of the shortcut punctuation keys is that character, wherever the layout puts it
 * (Z is Z on a QWERTZ and an AZERTY keyboard). Only a key that gives another character (Cyrillic,
 * Greek, one made with Alt or Option or with Shift, a dead key) is read by its place on the
 * keyboard, as desktop toolkits do. Named keys (Enter, Tab, arrows, Backspace) keep their names and
 * the space bar is "Space"; a key in an input method's composition is none.
 */
export function shortcutKey(event: KeyInput): string | null {
  const { key, code } = event;
  if (key === " ") return "Space";
  if ([...key].length === 1) {
    if (/^[a-z]$/i.test(key)) return key.toLowerCase();
    if (/^[0-9]$/.test(key) || punctuation.has(key)) return key;
    return keyAtPlace(code);
  }
  if (key === "Process") return null;
  if (key === "Dead" || key === "Unidentified" || key === "") return keyAtPlace(code);
  return key;
}

export const isMac = typeof navigator !== "undefined" && /Mac|iP(hone|[oa]d)/.test(navigator.platform);

/**
 * A key event as a binding name: the modifiers held, always in the order Alt, Ctrl, Meta, Shift,
 * each followed by "-", then the shortcut key ("Ctrl-Shift-z"); none when the key is none.
 */
export function shortcutName(event: KeyInput): string | null {
  const key = shortcutKey(event);
  if (key === null) return null;
  return `${event.altKey ? "Alt-" : ""}${event.ctrlKey ? "Ctrl-" : ""}${event.metaKey ? "Meta-" : ""}${event.shiftKey ? "Shift-" : ""}${key}`;
}

/**
 * A written binding ("Shift-Mod-z", "Mod-Alt-m", "Tab") in the form `shortcutName` gives: `Mod` is
 * Meta on a Mac and Ctrl elsewhere; a single letter is read in lower case.
 */
export function bindingName(binding: string, mac = isMac): string {
  const parts = binding.split(/-(?!$)/);
  let key = parts.pop()!;
  if (key === " ") key = "Space";
  if (/^[a-z]$/i.test(key)) key = key.toLowerCase();
  const held = new Set<string>();
  for (const part of parts) {
    const mod = part.toLowerCase();
    if (mod === "mod") held.add(mac ? "Meta" : "Ctrl");
    else if (mod === "alt" || mod === "a") held.add("Alt");
    else if (mod === "ctrl" || mod === "control" || mod === "c") held.add("Ctrl");
    else if (mod === "meta" || mod === "cmd" || mod === "m") held.add("Meta");
    else if (mod === "shift" || mod === "s") held.add("Shift");
    else throw new Error(`Unknown modifier in the key binding ${binding}`);
  }
  return ["Alt", "Ctrl", "Meta", "Shift"].filter((m) => held.has(m)).map((m) => `${m}-`).join("") + key;
}
