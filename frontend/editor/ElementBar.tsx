// The element bar (types of the format's palette and the style buttons) and the hint line.
import type { BlockType, ScriptFormat } from "../model";
import { elementLabel, keyHint, onMac } from "./elementLabels";
import type { MarkName } from "./schema";

export interface TagCategory {
  id: string;
  label: string;
  hidden?: boolean;
}

export interface ElementBarProps {
  format: ScriptFormat;
  current: BlockType | null;
  hasSelection: boolean;
  onType(type: BlockType): void;
  onStyle(mark: MarkName): void;
  onNote?: () => void;
  categories?: readonly TagCategory[];
  tagAll: boolean;
  onTagAll(all: boolean): void;
  onTag?: (category: string) => void;
}

/** Keeps the keyboard focus on the page when a bar button is pressed. */
const keepFocus = (e: { preventDefault(): void }) => e.preventDefault();

export function ElementBar(props: ElementBarProps) {
  const { format, current, hasSelection } = props;
  const styles: [MarkName, string, string, string][] = [
    ["strong", "B", "Bold", "B"],
    ["em", "I", "Italic", "I"],
    ["underline", "U", "Underline", "U"],
  ];
  return (
    <div className="element-bar" role="toolbar" aria-label="Element type">
      {format.palette.map((type, i) => (
        <button
          key={type}
          type="button"
          className={type === current ? "element-btn active" : "element-btn"}
          aria-pressed={type === current}
          title={`Ctrl+${i + 1}`}
          onMouseDown={keepFocus}
          onClick={() => props.onType(type)}
        >
          {elementLabel(type)}
        </button>
      ))}
      {styles.map(([mark, text, name, key]) => (
        <button key={mark} type="button" className="style-btn" aria-label={`${name} (${keyHint(key)})`} title={`${name} (${keyHint(key)})`} onMouseDown={keepFocus} onClick={() => props.onStyle(mark)}>
          {text}
        </button>
      ))}
      {props.onNote && (
        <button
          type="button"
          className="note-btn"
          disabled={!hasSelection}
          title={hasSelection ? `Add a note on the selected words (${onMac() ? "⌥⌘M" : "Ctrl+Alt+M"})` : "Select words to add a note on them"}
          onMouseDown={keepFocus}
          onClick={props.onNote}
        >
          Note
        </button>
      )}
      {props.onTag && (
        <span className="tag-tools">
          <select
            aria-label="Tag the selected words for the breakdown"
            disabled={!hasSelection}
            title={hasSelection ? undefined : "Select words to tag them for the breakdown"}
            value=""
            onChange={(e) => {
              if (e.target.value) props.onTag!(e.target.value);
            }}
          >
            <option value="">{props.tagAll ? "Tag every mention…" : "Tag…"}</option>
            {(props.categories ?? [])
              .filter((c) => !c.hidden)
              .map((c) => (
                <option key={c.id} value={c.id}>
                  {c.label}
                </option>
              ))}
          </select>
          <label title="Tag the words in every scene they appear, not just this one">
            <input type="checkbox" checked={props.tagAll} onChange={(e) => props.onTagAll(e.target.checked)} /> All scenes
          </label>
        </span>
      )}
    </div>
  );
}

export interface ElementHintProps {
  format: ScriptFormat;
  type: BlockType;
  tabType: BlockType;
}

export function ElementHint({ format, type, tabType }: ElementHintProps) {
  const enter = format.enterFlow[type] ?? type;
  return (
    <div className="element-hint">
      <b>{elementLabel(type)}</b> Tab for {elementLabel(tabType)} · Enter for {elementLabel(enter)}
      {format.kind === "screen" ? ` · ${keyHint("D")} dual dialogue` : ""}
    </div>
  );
}
