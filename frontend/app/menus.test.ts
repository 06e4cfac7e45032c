import { describe, expect, it, vi } from "vitest";
import {
  acceleratorGlyphs,
  acceleratorText,
  eventAccelerator,
  glyphHint,
  makeAcceleratorWatch,
  makeMenuInstaller,
  menuActions,
  menuCommands,
  menusJson,
  nativeMenuTree,
  normalizeAccelerator,
  predefined,
  separator,
  submenu,
  type MenuShell,
  type MenuSpec,
  type NativeMenuEntry,
} from "./menus";

describe("accelerator texts", () => {
  it.each([
    ["CmdOrCtrl+Shift+S", "⇧⌘S", "Ctrl+Shift+S"],
    ["CmdOrCtrl+=", "⌘=", "Ctrl+="],
    ["CmdOrCtrl+Plus", "⌘+", "Ctrl++"],
    ["CmdOrCtrl+-", "⌘-", "Ctrl+-"],
    ["CmdOrCtrl+Alt+1", "⌥⌘1", "Ctrl+Alt+1"],
    ["Shift+Alt+Ctrl+cmd+k", "⌃⌥⇧⌘K", "Ctrl+Alt+Shift+K"],
    ["CmdOrCtrl+Slash", "⌘/", "Ctrl+/"],
    ["CmdOrCtrl+Comma", "⌘,", "Ctrl+,"],
    ["CmdOrCtrl+Period", "⌘.", "Ctrl+."],
    ["CmdOrCtrl+Backspace", "⌘⌫", "Ctrl+Backspace"],
    ["CmdOrCtrl+Enter", "⌘↩", "Ctrl+Enter"],
    ["ctrl+Tab", "⌃⇥", "Ctrl+Tab"],
    ["CMDORCTRL+;", "⌘;", "Ctrl+;"],
  ])("%s reads %s on a Mac and %s elsewhere", (keys, glyphs, text) => {
    expect(acceleratorGlyphs(keys)).toBe(glyphs);
    expect(acceleratorText(keys)).toBe(text);
  });

  it("gives none for none", () => {
    expect(acceleratorGlyphs(undefined)).toBeUndefined();
    expect(acceleratorText("")).toBeUndefined();
  });

  it.each([
    ["⌘K", "Ctrl+K"],
    ["⌘⇧F", "Ctrl+Shift+F"],
    ["⌘;", "Ctrl+;"],
    ["or drop it on the window", "or drop it on the window"],
  ])("the fixed hint %s reads %s off a Mac", (glyphs, text) => {
    expect(glyphHint(glyphs, false)).toBe(text);
    expect(glyphHint(glyphs, true)).toBe(glyphs);
  });
});

describe("normalizeAccelerator", () => {
  it.each([
    ["CmdOrCtrl+Shift+s", "cmdorctrl+shift+S"],
    ["Shift+Cmd+S", "cmdorctrl+shift+S"],
    ["Ctrl+Alt+f", "alt+cmdorctrl+F"],
    ["CmdOrCtrl+=", "cmdorctrl+="],
    ["CmdOrCtrl+Plus", "cmdorctrl+PLUS"],
    ["Cmd+Ctrl+z", "cmdorctrl+Z"],
    ["z", "Z"],
  ])("%s is %s", (keys, normal) => expect(normalizeAccelerator(keys)).toBe(normal));
});

describe("eventAccelerator", () => {
  const ev = (key: string, code: string, mods: { ctrl?: boolean; meta?: boolean; alt?: boolean; shift?: boolean } = { ctrl: true }) => ({
    key,
    code,
    ctrlKey: !!mods.ctrl,
    metaKey: !!mods.meta,
    altKey: !!mods.alt,
    shiftKey: !!mods.shift,
  });
  it.each([
    ["Ctrl+Z", ev("z", "KeyZ"), "cmdorctrl+Z"],
    ["⌘Z", ev("z", "KeyZ", { meta: true }), "cmdorctrl+Z"],
    ["Ctrl+Shift+Z", ev("Z", "KeyZ", { ctrl: true, shift: true }), "cmdorctrl+shift+Z"],
    ["Ctrl+Alt+F", ev("f", "KeyF", { ctrl: true, alt: true }), "alt+cmdorctrl+F"],
    ["Ctrl+= on a US board", ev("=", "Equal"), "cmdorctrl+="],
    ["Ctrl+; ", ev(";", "Semicolon"), "cmdorctrl+;"],
    ["Ctrl+1", ev("1", "Digit1"), "cmdorctrl+1"],
    ["Ctrl+Alt+1 giving ¡", ev("¡", "Digit1", { ctrl: true, alt: true }), "alt+cmdorctrl+1"],
    ["Z on a QWERTZ board (physical Y)", ev("z", "KeyY"), "cmdorctrl+Z"],
    ["Cyrillic я on the Z key", ev("я", "KeyZ"), "cmdorctrl+Z"],
    ["Ctrl+Enter", ev("Enter", "Enter"), null],
    ["Ctrl+F11", ev("F11", "F11"), null],
    ["Z without Ctrl", ev("z", "KeyZ", {}), null],
    ["Shift+Z", ev("Z", "KeyZ", { shift: true }), null],
  ])("%s", (_name, event, expected) => expect(eventAccelerator(event)).toBe(expected));
});

describe("handledInPage on the watch's clock", () => {
  const setup = () => {
    let now = 1000;
    const watch = makeAcceleratorWatch(() => now);
    const press = (key: string, code: string, prevented: boolean, shift = false) => {
      const event = { key, code, ctrlKey: true, metaKey: false, altKey: false, shiftKey: shift, defaultPrevented: false };
      watch.record(event);
      event.defaultPrevented = prevented; // the page's own handler runs after the capture listener
    };
    return { watch, press, advance: (ms: number) => (now += ms) };
  };

  it("is true for a prevented key under 500 ms old, false from 500 ms", () => {
    const { watch, press, advance } = setup();
    press("z", "KeyZ", true);
    advance(499);
    expect(watch.handled("CmdOrCtrl+Z")).toBe(true);
    advance(1);
    expect(watch.handled("CmdOrCtrl+Z")).toBe(false);
  });

  it("is false when the page did not prevent the key, for other keys and with nothing recorded", () => {
    const { watch, press } = setup();
    expect(watch.handled("CmdOrCtrl+Z")).toBe(false);
    press("z", "KeyZ", false);
    expect(watch.handled("CmdOrCtrl+Z")).toBe(false);
    press("z", "KeyZ", true);
    expect(watch.handled("CmdOrCtrl+Shift+Z")).toBe(false);
    expect(watch.handled("CmdOrCtrl+Y")).toBe(false);
  });

  it("reads CmdOrCtrl+Plus as ⌘=", () => {
    const { watch, press } = setup();
    press("=", "Equal", true);
    expect(watch.handled("CmdOrCtrl+Plus")).toBe(true);
    expect(watch.handled("CmdOrCtrl+=")).toBe(true);
  });

  it("ignores keys without an accelerator, so the last one still counts", () => {
    const { watch, press } = setup();
    press("s", "KeyS", true, true);
    watch.record({ key: "a", code: "KeyA", defaultPrevented: false });
    expect(watch.handled("CmdOrCtrl+Shift+S")).toBe(true);
  });
});

const menus: MenuSpec[] = [
  { label: "App", macOnly: true, items: [predefined("Services"), { label: "Settings…", keys: "CmdOrCtrl+," }] },
  {
    label: "File",
    items: [
      { label: "Open or Import…", keys: "CmdOrCtrl+O", hint: "PDF, Final Draft, Word, Fountain…" },
      submenu("Earlier Versions", [{ label: "None yet", enabled: false }], false),
      separator,
      submenu("Export", [{ label: "PDF…", keys: "CmdOrCtrl+P" }, { label: "Fountain…", enabled: false }]),
      { label: "Day", checked: true },
    ],
  },
  { label: "Edit", items: [{ label: "Jump to Anything…", keys: "CmdOrCtrl+K" }, predefined("Cut")] },
  { label: "Help", items: [{ label: "Jump to Anything…" }] },
];

describe("menuActions and menuCommands", () => {
  it("gives every item by its id, enabled or not, and two ids for one label in two menus", () => {
    expect([...menuActions(menus).keys()]).toEqual([
      "App/Settings…",
      "File/Open or Import…",
      "File/Earlier Versions/None yet",
      "File/Export/PDF…",
      "File/Export/Fountain…",
      "File/Day",
      "Edit/Jump to Anything…",
      "Help/Jump to Anything…",
    ]);
  });

  it("skips macOnly menus, disabled submenus and disabled entries; drops the ellipsis; joins hints", () => {
    const list = menuCommands(menus, false);
    expect(list.map((c) => [c.id, c.label, c.hint, c.keys])).toEqual([
      ["File/Open or Import…", "Open or Import", "File › PDF, Final Draft, Word, Fountain…", "Ctrl+O"],
      ["File/Export/PDF…", "PDF", "File › Export", "Ctrl+P"],
      ["File/Day", "Day", "File", undefined],
      ["Edit/Jump to Anything…", "Jump to Anything", "Edit", "Ctrl+K"],
      ["Help/Jump to Anything…", "Jump to Anything", "Help", undefined],
    ]);
    expect(menuCommands(menus, true)[0].keys).toBe("⌘O");
  });

  it("sends the host labels, ids, states and key texts, and no actions", () => {
    const withRun = menus.map((m) => ({ ...m, items: m.items?.map((e) => ({ ...e, run: () => {} })) }));
    const tree = nativeMenuTree(withRun, false);
    expect(tree[1].items![0]).toEqual({ kind: "item", label: "Open or Import…", id: "File/Open or Import…", enabled: true, keys: "CmdOrCtrl+O", keyText: "Ctrl+O" });
    expect(tree[1].items![1]).toMatchObject({ kind: "submenu", enabled: false });
    expect(tree[1].items![4]).toMatchObject({ checked: true });
    expect(tree[2].items![1]).toEqual({ kind: "predefined", item: "Cut" });
    expect(JSON.stringify(tree)).not.toContain("run");
    expect(menusJson(withRun)).toBe(menusJson(menus));
  });
});

describe("the build queue", () => {
  function fakeShell() {
    const built: NativeMenuEntry[][] = [];
    const waiting: (() => void)[] = [];
    let activate: (id: string) => void = () => {};
    let fail = false;
    const shell: MenuShell = {
      setMenu: (tree) =>
        new Promise((resolve, reject) => {
          built.push(tree);
          waiting.push(() => (fail ? reject(new Error("refused")) : resolve(null)));
        }),
      onActivate: (handler) => {
        activate = handler;
        return () => {};
      },
    };
    const finishOne = async () => {
      waiting.shift()?.();
      await new Promise((r) => setTimeout(r, 0));
    };
    return { shell, built, finishOne, activate: (id: string) => activate(id), failNext: () => (fail = true) };
  }
  const labelled = (label: string): MenuSpec[] => [{ label: "File", items: [{ label, keys: "CmdOrCtrl+S" }] }];

  it("never overlaps builds and builds only the newest of those that waited", async () => {
    const f = fakeShell();
    const installer = makeMenuInstaller(f.shell, () => false);
    installer.install(labelled("A"), () => {}, false);
    installer.install(labelled("B"), () => {}, false);
    installer.install(labelled("C"), () => {}, false);
    expect(f.built).toHaveLength(1);
    await f.finishOne();
    expect(f.built.map((t) => t[0].items![0].label)).toEqual(["A", "C"]);
    await f.finishOne();
    await installer.settled();
    expect(f.built).toHaveLength(2);
  });

  it("drops a failed build and goes on with the next", async () => {
    const f = fakeShell();
    const installer = makeMenuInstaller(f.shell, () => false);
    f.failNext();
    installer.install(labelled("A"), () => {}, false);
    installer.install(labelled("B"), () => {}, false);
    await f.finishOne();
    await f.finishOne();
    await installer.settled();
    expect(f.built).toHaveLength(2);
  });

  it("runs an activation through the newest callback unless the page handled its keys", async () => {
    const f = fakeShell();
    let handled = false;
    const installer = makeMenuInstaller(f.shell, () => handled);
    const first = vi.fn();
    const second = vi.fn();
    installer.install(labelled("Save"), first, false);
    await f.finishOne();
    installer.install(labelled("Save"), second, false);
    await f.finishOne();
    f.activate("File/Save");
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith("File/Save");
    handled = true;
    f.activate("File/Save");
    expect(second).toHaveBeenCalledTimes(1);
  });
});
