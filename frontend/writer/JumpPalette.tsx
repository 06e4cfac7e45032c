// "Jump to anything": one search box over the characters, scenes, places and actions.
import { useEffect, useMemo, useRef, useState } from "react";
import { filterPalette, paletteItems, type PaletteItem, type PaletteSources } from "./palette";
import "../styles/writer-tools.css";
import { useEscapeCapture } from "./useEscapeCapture";

export interface JumpPaletteProps<P extends string> extends PaletteSources<P> {
  onClose: () => void;
}

export function JumpPalette<P extends string>(props: JumpPaletteProps<P>) {
  const { onClose } = props;
  // Built once per opening.
  const [items] = useState(() => paletteItems(props));
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const shown = useMemo(() => filterPalette(items, query), [items, query]);
  const list = useRef<HTMLDivElement>(null);
  useEscapeCapture(onClose);
  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: "nearest" });
  }, [selected, shown]);

  const pick = (item: PaletteItem | undefined) => {
    if (!item) return;
    onClose();
    item.run();
  };

  return (
    <div className="palette-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="palette" role="dialog" aria-label="Jump to anything">
        <div className="palette-search">
          <input
            autoFocus
            aria-label="Jump to anything"
            placeholder="A scene, a character, a place in the project, or something to do"
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setSelected(0);
            }}
            onKeyDown={(e) => {
              if (e.key === "ArrowDown") {
                e.preventDefault();
                setSelected((i) => Math.min(shown.length - 1, i + 1));
              } else if (e.key === "ArrowUp") {
                e.preventDefault();
                setSelected((i) => Math.max(0, i - 1));
              } else if (e.key === "Enter") {
                e.preventDefault();
                pick(shown[selected]);
              }
            }}
          />
          <kbd>esc</kbd>
        </div>
        <div className="palette-list" role="listbox" aria-label="Results" ref={list}>
          {shown.length === 0 && <p className="palette-none">Nothing matches "{query}".</p>}
          {shown.map((item, i) => (
            <div key={`${item.group}-${i}`}>
              {(i === 0 || shown[i - 1].group !== item.group) && <h3 className="palette-group">{item.group}</h3>}
              <div
                role="option"
                aria-selected={i === selected}
                className="palette-item"
                onMouseMove={() => setSelected(i)}
                onClick={() => pick(item)}
              >
                <span className="palette-badge">{item.badge}</span>
                <span className="palette-label">{item.label}</span>
                {item.hint && <span className="palette-hint">{item.hint}</span>}
                {item.keys && <kbd className="palette-keys">{item.keys}</kbd>}
              </div>
            </div>
          ))}
        </div>
        <footer className="palette-foot">
          <span>↑↓ to move</span>
          <span>↵ to open</span>
          <span>esc to close</span>
        </footer>
      </div>
    </div>
  );
}
