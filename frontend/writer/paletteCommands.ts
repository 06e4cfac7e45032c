// The palette's commands: its quick actions, then, while it is open, the menus' commands without
// the entries the quick actions already offer.
import type { PaletteAction } from "./palette";
import { platformWords } from "../model/platformWords";
import { paletteHiddenLabels, type MenuHandlers, type MenuState } from "../app/appMenus";
import { keyText, menuCommands, onMacKeys, type MenuSpec } from "../app/menus";

const here = platformWords();

/** A label, its action, a hint, and its keys: an accelerator, or a text shown as it stands. */
type Quick = [label: string, run: (() => void) | undefined, hint?: string, keys?: string | { text: string }];

/** The quick actions, in their order; one whose action is missing is left out. */
export function quickActions(s: Pick<MenuState, "focus" | "sprintMinutes">, h: MenuHandlers, mac = onMacKeys()): PaletteAction[] {
  const d = h.dialogs ?? {};
  const exportAs = h.exportAs;
  const rows: Quick[] = [
    [s.focus ? "Leave focus mode" : "Focus mode", h.toggleFocus, "The Night desk", "CmdOrCtrl+Shift+F"],
    [`Start a ${s.sprintMinutes} minute sprint`, h.startSprint, "In focus mode"],
    ["Open a script", h.openFile, "PDF, Final Draft, Fountain, Word, RTF, Fade In, Highland, Celtx", { text: "or drop it on the window" }],
    ["Export a PDF", exportAs && (() => exportAs("pdf"))],
    ["Share a read-only link", d.share],
    ["Title page", d.title],
    ["People and devices", d.devices, "Pair phones, write together"],
    ["Save a copy of the project", exportAs && (() => exportAs("project"))],
    ["Backups", d.backups, "To a folder, a drive, iCloud Drive, Dropbox or Google Drive"],
    ["Park an idea for later", d.later, undefined, "CmdOrCtrl+Shift+L"],
    ["Notes", h.showNotes, "Margin notes and replies from co-writers"],
    ["Table read", h.tableRead && (() => h.tableRead!("caret")), `Hear the script in the ${here.computer}'s own voices`, "CmdOrCtrl+Shift+R"],
    ["Check spelling", d.spelling, `On this ${here.computer}; names and places are left alone`, "CmdOrCtrl+;"],
    ["Today's goal and sound", d.session],
    ["Take a breath", h.breathe, "One minute of slow breathing"],
  ];
  const out: PaletteAction[] = [];
  for (const [label, run, hint, keys] of rows) {
    if (!run) continue;
    const action: PaletteAction = { label, run };
    if (hint) action.hint = hint;
    const shown = typeof keys === "object" ? keys.text : keyText(keys, mac);
    if (shown) action.keys = shown;
    out.push(action);
  }
  return out;
}

const hidden = new Set(paletteHiddenLabels.map((l) => l.toLowerCase()));

/** The quick actions, followed, while the palette is open, by the menus' commands it does not hide. */
export function paletteCommands(menus: readonly MenuSpec[], s: Pick<MenuState, "focus" | "sprintMinutes">, h: MenuHandlers, open: boolean, mac = onMacKeys()): PaletteAction[] {
  const quick = quickActions(s, h, mac);
  if (!open) return quick;
  const commands: PaletteAction[] = [];
  for (const c of menuCommands(menus, mac)) {
    if (!c.run || hidden.has(c.label.toLowerCase())) continue;
    const action: PaletteAction = { label: c.label, hint: c.hint, run: c.run };
    if (c.keys) action.keys = c.keys;
    commands.push(action);
  }
  return [...quick, ...commands];
}
