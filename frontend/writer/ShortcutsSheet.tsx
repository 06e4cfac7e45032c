// The keyboard shortcuts sheet: the writing keys, then every menu item that has a shortcut.
import { Popover } from "../ui/Popover";

/** What the sheet reads of a menu record. */
export interface ShortcutMenu {
  kind?: "item" | "submenu" | "separator" | "predefined";
  label?: string;
  items?: readonly ShortcutMenu[];
  keys?: string;
  /** A top-level menu of the Mac's own, which no other platform shows. */
  macOnly?: boolean;
}

export interface ShortcutRow {
  keys: string;
  label: string;
}

/** The writing keys, in the Mac's glyphs or in the Linux key text. */
export const writingKeys = (mac: boolean): ShortcutRow[] => [
  { keys: "Tab", label: "Next element type (Scene Heading, Action, Character…)" },
  { keys: mac ? "⇧Tab" : "Shift+Tab", label: "Previous element type" },
  { keys: "Enter", label: "Start the next element: after dialogue, the other speaker" },
  { keys: mac ? "⇧Enter" : "Shift+Enter", label: "New line inside the same element" },
  { keys: "NAME: line", label: "Typed as action, becomes a cue and dialogue" },
  { keys: mac ? "⌘1 to ⌘7" : "Ctrl+1 to Ctrl+7", label: "Pick an element type directly" },
];

/** One section per top-level menu with the plain items that have a shortcut, submenus walked into;
 * the Mac's own menus only on the Mac. */
export function shortcutSections(menus: readonly ShortcutMenu[], glyphs: (keys: string) => string, mac: boolean): { title: string; rows: ShortcutRow[] }[] {
  const out: { title: string; rows: ShortcutRow[] }[] = [];
  for (const top of menus) {
    if (top.macOnly && !mac) continue;
    const rows: ShortcutRow[] = [];
    const walk = (items: readonly ShortcutMenu[], path: string[]) => {
      for (const item of items) {
        if (item.kind === "submenu" || (item.kind === undefined && item.items)) walk(item.items ?? [], [...path, item.label ?? ""]);
        else if ((item.kind === undefined || item.kind === "item") && item.keys) {
          const label = (item.label ?? "").replace(/(?:…|\.\.\.)$/, "");
          rows.push({ keys: glyphs(item.keys), label: path.length > 0 ? `${label} · ${path.join(" › ")}` : label });
        }
      }
    };
    walk(top.items ?? [], []);
    if (rows.length > 0) out.push({ title: top.label ?? "", rows });
  }
  return out;
}

export interface ShortcutsSheetProps {
  menus: readonly ShortcutMenu[];
  glyphs: (keys: string) => string;
  /** Whether the writing keys are written as the Mac's glyphs, as `glyphs` writes the menus' keys. */
  mac: boolean;
  onClose: () => void;
}

export function ShortcutsSheet({ menus, glyphs, mac, onClose }: ShortcutsSheetProps) {
  const sections = [{ title: "Writing", rows: writingKeys(mac) }, ...shortcutSections(menus, glyphs, mac)];
  return (
    <Popover title="Keyboard shortcuts" wide onClose={onClose}>
      <div className="shortcuts">
        {sections.map((s) => (
          <section key={s.title} aria-label={s.title}>
            <h3>{s.title}</h3>
            <dl>
              {s.rows.map((r) => (
                <div key={`${r.keys}-${r.label}`} className="shortcut-row">
                  <dt>
                    <kbd>{r.keys}</kbd>
                  </dt>
                  <dd>{r.label}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </Popover>
  );
}
