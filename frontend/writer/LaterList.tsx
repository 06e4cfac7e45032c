// The parked ideas' pop-over: a field that parks a thought, and the list to tick off.
import { useEffect, useRef, useState } from "react";
import type { LaterItem } from "../app/projectFile";
import { Popover } from "../ui/Popover";
import { clearFinished, parkIdea, removeIdea, toggleIdea } from "./laterList";

export interface LaterListProps {
  items: readonly LaterItem[];
  onChange: (items: LaterItem[]) => void;
  onClose: () => void;
}

export function LaterList({ items, onChange, onClose }: LaterListProps) {
  const [text, setText] = useState("");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const change = (next: readonly LaterItem[]) => {
    if (next !== items) onChange([...next]);
  };
  return (
    <Popover title="Later" onClose={onClose}>
      <div className="later-list">
        <p>Park a thought, a fix or a bit of research here and keep writing. It will wait for you.</p>
        <input
          ref={field}
          aria-label="Idea"
          placeholder="Check what year the bridge opened…"
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            e.preventDefault();
            change(parkIdea(items, text, Date.now()));
            setText("");
          }}
        />
        <ul>
          {items.map((item) => (
            <li key={item.id} className={item.done ? "done" : undefined}>
              <label>
                <input type="checkbox" checked={item.done} onChange={() => change(toggleIdea(items, item.id))} />
                <span>{item.text}</span>
              </label>
              <button type="button" aria-label="Remove" onClick={() => change(removeIdea(items, item.id))}>
                ×
              </button>
            </li>
          ))}
        </ul>
        {items.some((item) => item.done) && (
          <button type="button" onClick={() => change(clearFinished(items))}>
            Clear finished
          </button>
        )}
      </div>
    </Popover>
  );
}
