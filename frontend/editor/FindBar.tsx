// The find and replace bar above the script page.
import { useEffect, useRef } from "react";
import { keyHint } from "./elementLabels";
import type { FindBarState } from "./findState";

export interface FindBarProps {
  state: FindBarState;
  count: string;
  hasMatches: boolean;
  /** Bumped to move the focus into the find field and select its text. */
  focusRequest: number;
  onChange(patch: Partial<FindBarState>): void;
  onStep(back: boolean): void;
  onReplace(): void;
  onReplaceAll(): void;
  onClose(): void;
}

export function FindBar(props: FindBarProps) {
  const { state, hasMatches } = props;
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (props.focusRequest === 0) return;
    const timer = setTimeout(() => {
      // the bar sticks in view above the page: the page stays where the writer was
      field.current?.focus({ preventScroll: true });
      field.current?.select();
    }, 0);
    return () => clearTimeout(timer);
  }, [props.focusRequest]);

  return (
    <div
      className="find-bar"
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          props.onClose();
        }
      }}
    >
      <div className="find-row">
        <input
          ref={field}
          placeholder="Find"
          aria-label="Find"
          value={state.query}
          onChange={(e) => props.onChange({ query: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              props.onStep(e.shiftKey);
            }
          }}
        />
        <span className="find-count" aria-live="polite">
          {props.count}
        </span>
        <button type="button" aria-label="Previous match" title={`Previous (${keyHint("G", true)})`} disabled={!hasMatches} onClick={() => props.onStep(true)}>
          ‹
        </button>
        <button type="button" aria-label="Next match" title={`Next (${keyHint("G")})`} disabled={!hasMatches} onClick={() => props.onStep(false)}>
          ›
        </button>
        <label title="Match case">
          <input type="checkbox" checked={state.matchCase} onChange={(e) => props.onChange({ matchCase: e.target.checked })} /> Aa
        </label>
        <label title="Whole words only">
          <input type="checkbox" checked={state.wholeWord} onChange={(e) => props.onChange({ wholeWord: e.target.checked })} /> Whole words
        </label>
        <button type="button" aria-pressed={state.replace} onClick={() => props.onChange({ replace: !state.replace })}>
          Replace
        </button>
        <button type="button" aria-label="Close find" onClick={props.onClose}>
          ×
        </button>
      </div>
      {state.replace && (
        <div className="find-row">
          <input
            placeholder="Replace with"
            aria-label="Replace with"
            value={state.with}
            onChange={(e) => props.onChange({ with: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                props.onReplace();
              }
            }}
          />
          <button type="button" disabled={!hasMatches} onClick={props.onReplace}>
            Replace
          </button>
          <button type="button" disabled={!hasMatches} onClick={props.onReplaceAll}>
            Replace all
          </button>
        </div>
      )}
    </div>
  );
}
