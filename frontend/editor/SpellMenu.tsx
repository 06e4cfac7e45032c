// The small menu a right click on a spelling miss opens: suggestions, learn and ignore.
import type { EditorView } from "prosemirror-view";
import { useEffect, useRef, useState, type RefObject } from "react";
import { createPortal } from "react-dom";
import type { SpellMenuAt } from "./editorView";
import { canLearn, rankSuggestions, type Speller } from "./spelling";

export interface SpellMenuProps {
  word: string;
  x: number;
  y: number;
  speller: Speller;
  onReplace(word: string): void;
  onLearn(): void;
  onIgnore(): void;
  onClose(): void;
}

/** The menu's corner, kept 220 pixels from the window's right edge and 260 from its bottom. */
export function spellMenuPlace(x: number, y: number, width: number, height: number): { left: number; top: number } {
  return { left: Math.max(0, Math.min(x, width - 220)), top: Math.max(0, Math.min(y, height - 260)) };
}

export function SpellMenu({ word, x, y, speller, onReplace, onLearn, onIgnore, onClose }: SpellMenuProps) {
  const [suggestions, setSuggestions] = useState<string[] | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    rankSuggestions(word, speller).then(
      (s) => live && setSuggestions(s),
      () => live && setSuggestions([]),
    );
    return () => {
      live = false;
    };
  }, [word, speller]);

  // Focus on the first button once the list is in.
  useEffect(() => {
    if (suggestions !== null) menuRef.current?.querySelector<HTMLButtonElement>("button")?.focus();
  }, [suggestions]);

  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) onClose();
    };
    window.addEventListener("pointerdown", onDown, true);
    return () => window.removeEventListener("pointerdown", onDown, true);
  }, [onClose]);

  const place = spellMenuPlace(x, y, window.innerWidth, window.innerHeight);
  // in the body: the work area holding the page is the containing block of what is fixed inside it
  return createPortal(
    <div
      ref={menuRef}
      className="spell-menu"
      role="menu"
      aria-label={`Spelling of ${word}`}
      style={{ left: place.left, top: place.top }}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }
      }}
    >
      {suggestions === null ? (
        <div className="spell-menu-note">…</div>
      ) : suggestions.length === 0 ? (
        <div className="spell-menu-note">No suggestions</div>
      ) : (
        suggestions.map((s) => (
          <button key={s} type="button" role="menuitem" className="spell-menu-suggestion" onClick={() => onReplace(s)}>
            {s}
          </button>
        ))
      )}
      <hr />
      {canLearn(word) && (
        <button type="button" role="menuitem" onClick={onLearn}>
          {`Add “${word}” to this script's dictionary`}
        </button>
      )}
      <button type="button" role="menuitem" onClick={onIgnore}>
        Ignore for now
      </button>
    </div>,
    document.body,
  );
}

/** The menu over a miss on the page: a replacement goes in where the miss still stands. */
export function PageSpellMenu({ at, speller, viewRef, onSpelling, onClose }: {
  at: SpellMenuAt;
  speller: Speller;
  viewRef: RefObject<EditorView | null>;
  onSpelling(word: string, action: string): void;
  onClose(): void;
}) {
  return (
    <SpellMenu
      word={at.word}
      x={at.x}
      y={at.y}
      speller={speller}
      onReplace={(word) => {
        const view = viewRef.current;
        onClose();
        if (!view) return;
        const { from, to } = at;
        if (view.state.doc.textBetween(from, to) === at.word) view.dispatch(view.state.tr.insertText(word, from, to));
        view.focus();
      }}
      onLearn={() => {
        onClose();
        onSpelling(at.word, "learn");
        viewRef.current?.focus();
      }}
      onIgnore={() => {
        onClose();
        onSpelling(at.word, "ignore");
        viewRef.current?.focus();
      }}
      onClose={() => {
        onClose();
        viewRef.current?.focus();
      }}
    />
  );
}
