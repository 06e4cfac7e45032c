// The menus of the top bar, drawn from the same records as the native bar: each top menu a
// disclosure whose panel lists its entries, submenus as labelled groups inside it.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { tidyMenu } from "../app/appMenus";
import { keyText, type MenuSpec } from "../app/menus";

interface Props {
  menus: readonly MenuSpec[];
  /** Called as a menu opens, with its label. */
  onOpen?: (label: string) => void;
  /** Controls shown at the end of a submenu's group, by its action id ("File/Export"). */
  extras?: Readonly<Record<string, ReactNode>>;
}

export function TopBarMenus({ menus, onOpen, extras }: Props) {
  const [open, setOpen] = useState<string | null>(null);
  const wrap = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (open === null) return;
    const outside = (e: PointerEvent) => {
      if (!wrap.current?.contains(e.target as Node)) setOpen(null);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      const button = wrap.current?.querySelector<HTMLButtonElement>(`button[data-menu="${CSS.escape(open)}"]`);
      setOpen(null);
      button?.focus();
    };
    window.addEventListener("pointerdown", outside, true);
    window.addEventListener("keydown", escape);
    return () => {
      window.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("keydown", escape);
    };
  }, [open]);

  const press = (entry: MenuSpec) => () => {
    // As Escape does: focus goes back to the menu's button, so a dialog the entry opens returns it there.
    if (open !== null) wrap.current?.querySelector<HTMLButtonElement>(`button[data-menu="${CSS.escape(open)}"]`)?.focus();
    setOpen(null);
    entry.run?.();
  };

  // The system's own entries (cut, copy, full screen…) belong to the native bar only.
  const entries = (items: readonly MenuSpec[] | undefined, path: string, id: string): ReactNode[] =>
    tidyMenu((items ?? []).filter((e) => e.kind !== "predefined")).map((entry, i) => {
      const key = `${path}/${i}`;
      const kind = entry.kind ?? "item";
      if (kind === "separator") return <div key={key} role="separator" className="menu-separator" />;
      if (kind === "submenu") {
        return (
          <div key={key} role="group" aria-label={entry.label} className="menu-group" aria-disabled={entry.enabled === false || undefined}>
            <div className="menu-group-label" aria-hidden="true">
              {entry.label}
            </div>
            {entry.enabled === false
              ? (entry.items ?? []).map((child, j) =>
                  (child.kind ?? "item") === "item" ? (
                    <button key={j} type="button" role="menuitem" disabled>
                      {child.label}
                    </button>
                  ) : null,
                )
              : entries(entry.items, key, `${id}/${entry.label}`)}
            {extras?.[`${id}/${entry.label}`]}
          </div>
        );
      }
      const keys = keyText(entry.keys);
      return (
        <button
          key={key}
          type="button"
          role={entry.checked === undefined ? "menuitem" : "menuitemcheckbox"}
          aria-checked={entry.checked}
          aria-keyshortcuts={keys}
          title={entry.hint}
          disabled={entry.enabled === false}
          onClick={press(entry)}
        >
          <span className="menu-label">{entry.label}</span>
          {keys && (
            <span className="menu-keys" aria-hidden="true">
              {keys}
            </span>
          )}
        </button>
      );
    });

  return (
    <div className="menu-wrap" ref={wrap}>
      {menus.map((top) => {
        const label = top.label ?? "";
        const shown = open === label;
        return (
          <div key={label} className="top-menu">
            <button
              type="button"
              data-menu={label}
              aria-haspopup="menu"
              aria-expanded={shown}
              onClick={() => {
                if (!shown) onOpen?.(label);
                setOpen(shown ? null : label);
              }}
            >
              {label}
            </button>
            {shown && (
              <div role="menu" aria-label={label} className="menu">
                {entries(top.items, label, label)}
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}
