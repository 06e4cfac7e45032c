// The menu model: every command of the application as a tree of `MenuSpec` records, and the
// functions that read it — action ids, the palette's list, key texts, the guard that keeps a
// shortcut from running twice, and the native menu bar built from the same tree.
import { onMac } from "../model/platformWords";
import { shortcutKey, type KeyInput } from "../ui/shortcutKey";
import { invoke, isNativeApp, listen } from "./native";

export type PredefinedItem =
  | "Services" | "Hide" | "HideOthers" | "ShowAll" | "Quit" | "CloseWindow" | "Cut" | "Copy" | "Paste"
  | "SelectAll" | "Fullscreen" | "Minimize" | "Maximize" | "BringAllToFront" | "Separator";

export interface MenuSpec {
  kind?: "item" | "submenu" | "separator" | "predefined";
  label?: string;
  item?: PredefinedItem;
  items?: MenuSpec[];
  enabled?: boolean;
  keys?: string;
  checked?: boolean;
  run?: () => void;
  hint?: string;
  macOnly?: boolean;
}

export const separator: MenuSpec = Object.freeze({ kind: "separator" }) as MenuSpec;

export const submenu = (label: string, items: MenuSpec[], enabled = true): MenuSpec => ({ kind: "submenu", label, items, enabled });

export const predefined = (item: PredefinedItem, label?: string): MenuSpec =>
  label === undefined ? { kind: "predefined", item } : { kind: "predefined", item, label };

const kindOf = (m: MenuSpec) => m.kind ?? "item";

/** Every entry of kind `item`, by its action id (the labels from the top menu down, joined by "/"). */
export function menuActions(menus: readonly MenuSpec[]): Map<string, MenuSpec> {
  const found = new Map<string, MenuSpec>();
  const walk = (items: readonly MenuSpec[] | undefined, path: string) => {
    for (const entry of items ?? []) {
      const kind = kindOf(entry);
      if (kind === "submenu") walk(entry.items, `${path}/${entry.label ?? ""}`);
      else if (kind === "item") found.set(`${path}/${entry.label ?? ""}`, entry);
    }
  };
  for (const top of menus) walk(top.items, top.label ?? "");
  return found;
}

/** One command of the palette. */
export interface MenuCommand {
  id: string;
  label: string;
  hint: string;
  keys?: string;
  run?: () => void;
}

/** The palette's list: every enabled entry outside `macOnly` menus and disabled submenus. */
export function menuCommands(menus: readonly MenuSpec[], mac = onMacKeys()): MenuCommand[] {
  const out: MenuCommand[] = [];
  const walk = (items: readonly MenuSpec[] | undefined, labels: string[]) => {
    for (const entry of items ?? []) {
      if (entry.enabled === false) continue;
      const kind = kindOf(entry);
      if (kind === "submenu") walk(entry.items, [...labels, entry.label ?? ""]);
      else if (kind === "item") {
        const label = entry.label ?? "";
        const hint = [...labels, ...(entry.hint ? [entry.hint] : [])].join(" › ");
        const command: MenuCommand = { id: [...labels, label].join("/"), label: label.replace(/…$/, ""), hint, run: entry.run };
        const keys = entry.keys ? keyText(entry.keys, mac) : undefined;
        if (keys) command.keys = keys;
        out.push(command);
      }
    }
  };
  for (const top of menus) if (!top.macOnly) walk(top.items, [top.label ?? ""]);
  return out;
}

// ---- accelerators ----

interface Accelerator {
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
  cmd: boolean;
  key: string;
}

function parseAccelerator(text: string): Accelerator {
  const parts = text.split("+");
  // "CmdOrCtrl++" names the plus key.
  if (parts.length > 1 && parts[parts.length - 1] === "" && parts[parts.length - 2] === "") parts.splice(-2, 2, "Plus");
  const key = parts.pop() ?? "";
  const acc: Accelerator = { ctrl: false, alt: false, shift: false, cmd: false, key };
  for (const part of parts) {
    const mod = part.toLowerCase();
    if (mod === "ctrl" || mod === "control") acc.ctrl = true;
    else if (mod === "alt" || mod === "option") acc.alt = true;
    else if (mod === "shift") acc.shift = true;
    else if (mod === "cmd" || mod === "cmdorctrl" || mod === "command" || mod === "commandorcontrol") acc.cmd = true;
  }
  return acc;
}

const glyphKeys: Readonly<Record<string, string>> = {
  plus: "+", minus: "-", equal: "=", slash: "/", comma: ",", period: ".", backspace: "⌫", enter: "↩", tab: "⇥",
};

/** An accelerator as a Mac shows it: ⌃ ⌥ ⇧ ⌘ in that order, then the key (`CmdOrCtrl+Shift+S` is ⇧⌘S). */
export function acceleratorGlyphs(text: string | undefined): string | undefined {
  if (!text) return undefined;
  const a = parseAccelerator(text);
  const key = glyphKeys[a.key.toLowerCase()] ?? a.key.toUpperCase();
  return `${a.ctrl ? "⌃" : ""}${a.alt ? "⌥" : ""}${a.shift ? "⇧" : ""}${a.cmd ? "⌘" : ""}${key}`;
}

const textKeys: Readonly<Record<string, string>> = {
  plus: "+", minus: "-", equal: "=", slash: "/", comma: ",", period: ".", backspace: "Backspace", enter: "Enter", tab: "Tab",
};

/** An accelerator as Linux and Windows write it: "Ctrl+Shift+S", "Ctrl+=", "Ctrl+Alt+1". */
export function acceleratorText(text: string | undefined): string | undefined {
  if (!text) return undefined;
  const a = parseAccelerator(text);
  const key = textKeys[a.key.toLowerCase()] ?? (a.key.length === 1 ? a.key.toUpperCase() : a.key);
  return [a.ctrl || a.cmd ? "Ctrl" : "", a.alt ? "Alt" : "", a.shift ? "Shift" : "", key].filter(Boolean).join("+");
}

/** Whether key texts are the Mac's glyphs: only on a Mac. */
export function onMacKeys(): boolean {
  return onMac();
}

/** The key text shown beside an entry: glyphs on a Mac, "Ctrl+…" elsewhere. */
export function keyText(text: string | undefined, mac = onMacKeys()): string | undefined {
  return mac ? acceleratorGlyphs(text) : acceleratorText(text);
}

/** A fixed text's key hint in this platform's words: "⌘K" reads "Ctrl+K" off a Mac. */
export function glyphHint(glyphs: string, mac = onMacKeys()): string {
  if (mac) return glyphs;
  const m = /^([⌃⌥⇧⌘]+)(.+)$/.exec(glyphs);
  if (!m) return glyphs;
  const held = (g: string) => m[1].includes(g);
  return [held("⌃") || held("⌘") ? "Ctrl" : "", held("⌥") ? "Alt" : "", held("⇧") ? "Shift" : "", m[2]].filter(Boolean).join("+");
}

/** The normal form: modifiers in lower case (cmd and ctrl as `cmdorctrl`), sorted, then the key in upper case. */
export function normalizeAccelerator(text: string): string {
  const parts = text.split("+");
  if (parts.length > 1 && parts[parts.length - 1] === "" && parts[parts.length - 2] === "") parts.splice(-2, 2, "Plus");
  const key = (parts.pop() ?? "").toUpperCase();
  const mods = parts.map((p) => {
    const m = p.toLowerCase();
    return m === "cmd" || m === "ctrl" ? "cmdorctrl" : m;
  });
  return [...[...new Set(mods)].sort(), key].join("+");
}

/** Named keys the guard reads as the character they give (`CmdOrCtrl+Plus` is ⌘=). */
const guardKeys: Readonly<Record<string, string>> = { PLUS: "=", EQUAL: "=", MINUS: "-", SLASH: "/", COMMA: ",", PERIOD: "." };

function guardForm(text: string): string {
  const normal = normalizeAccelerator(text);
  const at = normal.lastIndexOf("+");
  const key = normal.slice(at + 1);
  return guardKeys[key] ? normal.slice(0, at + 1) + guardKeys[key] : normal;
}

const acceleratorKeys = new Set(["=", "-", "/", ",", ".", "[", "]", ";"]);

/** The accelerator a key-down event gives, in normal form; none without ⌘ or Ctrl. */
export function eventAccelerator(event: KeyInput): string | null {
  if (!event.metaKey && !event.ctrlKey) return null;
  const key = shortcutKey(event);
  if (key === null) return null;
  let name: string;
  if (/^[a-z]$/.test(key)) name = key.toUpperCase();
  else if (/^[0-9]$/.test(key) || acceleratorKeys.has(key)) name = key;
  else return null;
  return normalizeAccelerator(["CmdOrCtrl", ...(event.altKey ? ["Alt"] : []), ...(event.shiftKey ? ["Shift"] : []), name].join("+"));
}

/** The newest key-down with an accelerator, as the window's capture listener saw it. */
export interface AcceleratorWatch {
  /** Records one key-down (the window's listener calls it). */
  record(event: KeyInput & { defaultPrevented: boolean }): void;
  /** True when the page already handled these keys within the last 500 ms. */
  handled(keys: string): boolean;
}

export const pageHandledWindowMs = 500;

/** A watch on its own clock (the page's monotonic clock in the app). */
export function makeAcceleratorWatch(clock: () => number): AcceleratorWatch {
  let last: { event: { defaultPrevented: boolean }; accelerator: string; at: number } | null = null;
  return {
    record(event) {
      const accelerator = eventAccelerator(event);
      if (accelerator !== null) last = { event, accelerator, at: clock() };
    },
    handled(keys) {
      if (last === null) return false;
      return last.accelerator === guardForm(keys) && clock() - last.at < pageHandledWindowMs && last.event.defaultPrevented;
    },
  };
}

let pageWatch: AcceleratorWatch | null = null;

/** Installs the page's accelerator watch once (a second call does nothing). */
export function watchAccelerators(): void {
  if (pageWatch !== null || typeof window === "undefined") return;
  const watch = makeAcceleratorWatch(() => performance.now());
  pageWatch = watch;
  window.addEventListener("keydown", (e) => watch.record(e), { capture: true });
}

/** True when a handler of the page ran these keys itself within the last 500 ms. */
export function handledInPage(keys: string): boolean {
  return pageWatch?.handled(keys) ?? false;
}

// ---- the native menu bar ----

/** One entry as the host's menu service reads it. */
export interface NativeMenuEntry {
  kind: "item" | "submenu" | "separator" | "predefined";
  label?: string;
  id?: string;
  item?: PredefinedItem;
  enabled?: boolean;
  checked?: boolean;
  keys?: string;
  keyText?: string;
  items?: NativeMenuEntry[];
}

/** The tree the host builds its bar from: labels, ids, states and keys, no actions. */
export function nativeMenuTree(menus: readonly MenuSpec[], mac = onMacKeys()): NativeMenuEntry[] {
  const convert = (entry: MenuSpec, path: string): NativeMenuEntry => {
    const kind = kindOf(entry);
    if (kind === "separator") return { kind };
    if (kind === "predefined") return entry.label === undefined ? { kind, item: entry.item } : { kind, item: entry.item, label: entry.label };
    const id = `${path}/${entry.label ?? ""}`;
    if (kind === "submenu") {
      return { kind, label: entry.label ?? "", enabled: entry.enabled !== false, items: (entry.items ?? []).map((e) => convert(e, id)) };
    }
    const out: NativeMenuEntry = { kind, label: entry.label ?? "", id, enabled: entry.enabled !== false };
    if (entry.checked !== undefined) out.checked = entry.checked;
    if (entry.keys) {
      out.keys = entry.keys;
      out.keyText = keyText(entry.keys, mac);
    }
    return out;
  };
  return menus.map((top) => ({
    kind: "submenu",
    label: top.label ?? "",
    enabled: top.enabled !== false,
    items: (top.items ?? []).map((e) => convert(e, top.label ?? "")),
  }));
}

/** The menus' JSON text with every action left out: the bar is rebuilt only when it changes. */
export function menusJson(menus: readonly MenuSpec[]): string {
  return JSON.stringify(menus, (key, value) => (key === "run" ? undefined : value));
}

/** What builds the bar: the host's menu service, or a stand-in in tests. */
export interface MenuShell {
  setMenu(tree: NativeMenuEntry[]): Promise<unknown>;
  onActivate(handler: (id: string) => void): () => void;
}

export const hostMenuShell: MenuShell = {
  setMenu: (tree) => invoke("plugin:menu|set_menu", { menu: tree }),
  onActivate: (handler) =>
    listen("menu", (payload) => {
      const id = typeof payload === "string" ? payload : (payload as { id?: unknown } | null)?.id;
      if (typeof id === "string") handler(id);
    }),
};

/**
 * The queue of bar builds: one build runs at a time, and of the trees that arrive meanwhile only
 * the newest is built next. A failed build is dropped. Activations of an item whose keys the page
 * has just handled are skipped.
 */
export function makeMenuInstaller(shell: MenuShell, handled: (keys: string) => boolean = handledInPage) {
  let running = false;
  let pending: NativeMenuEntry[] | null = null;
  let keysById = new Map<string, string>();
  let onAction: (id: string) => void = () => {};
  let stop: (() => void) | null = null;
  let idle: Promise<void> = Promise.resolve();

  const collectKeys = (tree: readonly NativeMenuEntry[], into: Map<string, string>) => {
    for (const e of tree) {
      if (e.items) collectKeys(e.items, into);
      else if (e.id && e.keys) into.set(e.id, e.keys);
    }
    return into;
  };

  const pump = async () => {
    running = true;
    while (pending !== null) {
      const tree = pending;
      pending = null;
      try {
        await shell.setMenu(tree);
        keysById = collectKeys(tree, new Map());
      } catch {
        // A failed build leaves the bar before it.
      }
    }
    running = false;
  };

  return {
    install(menus: readonly MenuSpec[], action: (id: string) => void, mac = onMacKeys()): void {
      onAction = action;
      stop ??= shell.onActivate((id) => {
        const keys = keysById.get(id);
        if (keys && handled(keys)) return;
        onAction(id);
      });
      pending = nativeMenuTree(menus, mac);
      if (!running) idle = pump();
    },
    /** Resolves when no build is running (for tests). */
    settled: () => idle,
    dispose(): void {
      stop?.();
      stop = null;
    },
  };
}

let hostInstaller: ReturnType<typeof makeMenuInstaller> | null = null;

/** Builds the native menu bar from the menus behind any build still running; returns at once. */
export function installNativeMenu(menus: readonly MenuSpec[], onAction: (id: string) => void): void {
  if (!isNativeApp()) return;
  watchAccelerators();
  hostInstaller ??= makeMenuInstaller(hostMenuShell);
  hostInstaller.install(menus, onAction);
}
