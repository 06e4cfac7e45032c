// The top bar's menus: each a disclosure whose panel lists its entries, groups as labelled
// sections inside it; a press on an entry closes it, as do Escape and a press outside.
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { BarEntry, BarMenu } from "./topBarMenus";

interface Props {
  menus: readonly BarMenu[];
  /** Called as a menu opens, with its label. */
  onOpen?: (label: string) => void;
  /** The controls drawn in the menus' slots, by id. */
  slots?: Readonly<Record<string, ReactNode>>;
}

const isExtra = (e: BarEntry) => e.kind === "text" || e.kind === "slot";

/**
 * A menu's panel in order: the lines before its entries, one list of every entry (a menu holds
 * entries only), then its controls; separators next to the lines and controls drop away.
 */
function parts(all: readonly BarEntry[]): { list: boolean; entries: BarEntry[] }[] {
  let head = 0;
  while (head < all.length && (isExtra(all[head]) || all[head].kind === "separator")) head++;
  const lines = all.slice(0, head).filter(isExtra);
  const rest = all.slice(head);
  const controls = rest.filter(isExtra);
  const list = rest.filter((e) => !isExtra(e));
  while (list.length > 0 && list[list.length - 1].kind === "separator") list.pop();
  const out = [lines, list, controls].map((entries, i) => ({ list: i === 1, entries }));
  return out.filter((p) => p.entries.length > 0);
}

const Swatch = ({ color }: { color: string }) => <span className="rev-swatch" aria-hidden="true" style={{ background: color }} />;

export function TopBarMenus({ menus, onOpen, slots }: Props) {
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

  // As Escape does: focus goes back to the menu's button first, so a dialog the entry opens returns it there.
  const press = (run: (() => void) | undefined) => () => {
    if (open !== null) wrap.current?.querySelector<HTMLButtonElement>(`button[data-menu="${CSS.escape(open)}"]`)?.focus();
    run?.();
  };

  const entries = (list: readonly BarEntry[], path: string): ReactNode[] =>
    list.map((entry, i) => {
      const key = `${path}/${i}`;
      switch (entry.kind) {
        case "separator":
          return <div key={key} role="separator" className="menu-separator" />;
        case "text":
          return (
            <p key={key} className={entry.className ?? "menu-note"}>
              {entry.text}
            </p>
          );
        case "slot":
          return slots?.[entry.id] ? (
            <div key={key} role="group" aria-label={entry.label} className={`menu-slot menu-slot-${entry.id}`}>
              {slots[entry.id]}
            </div>
          ) : null;
        case "group":
          return (
            <div key={key} role="group" aria-label={entry.label} className="menu-group">
              <div className="menu-group-label" aria-hidden="true">
                {entry.label}
              </div>
              {entry.note && <p className="menu-note">{entry.note}</p>}
              {entries(entry.entries, key)}
            </div>
          );
        default:
          return (
            <button
              key={key}
              type="button"
              role={entry.checked === undefined ? "menuitem" : "menuitemcheckbox"}
              aria-checked={entry.checked}
              title={entry.hint}
              disabled={entry.enabled === false}
              onClick={press(entry.run)}
            >
              <span className="menu-label">
                {entry.swatch && <Swatch color={entry.swatch} />}
                {entry.label}
              </span>
            </button>
          );
      }
    });

  return (
    <div className="menu-wrap" ref={wrap}>
      {menus.map((top) => {
        const shown = open === top.label;
        return (
          <div key={top.label} className="top-menu">
            <button
              type="button"
              data-menu={top.label}
              aria-haspopup="menu"
              aria-expanded={shown}
              aria-label={top.button ? `${top.label}: ${top.button.text}` : undefined}
              onClick={() => {
                if (!shown) onOpen?.(top.label);
                setOpen(shown ? null : top.label);
              }}
            >
              {top.button?.swatch && <Swatch color={top.button.swatch} />}
              {top.button?.text ?? top.label}
            </button>
            {shown && (
              // A press on any of its buttons closes the panel, the sign-off's too. The lines and
              // controls that are no entries stand above and below the menu's own list.
              <div
                className="menu"
                onClick={(e) => {
                  const pressed = (e.target as Element).closest("button");
                  if (pressed && !pressed.disabled) setOpen(null);
                }}
              >
                {parts(top.entries).map((part, i) =>
                  part.list ? (
                    <div key={i} role="menu" aria-label={top.label} className="menu-list">
                      {entries(part.entries, `${top.label}/${i}`)}
                    </div>
                  ) : (
                    <div key={i} className="menu-extras">
                      {entries(part.entries, `${top.label}/${i}`)}
                    </div>
                  ),
                )}
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}
