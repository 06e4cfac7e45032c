// The dialog that renames a character throughout the script.
import { useState } from "react";
import { Popover } from "../ui/Popover";

export function RenameCharacterDialog({
  characters,
  onRename,
  onClose,
}: {
  characters: readonly string[];
  onRename: (from: string, to: string) => void;
  onClose: () => void;
}) {
  const [from, setFrom] = useState(characters[0] ?? "");
  const [to, setTo] = useState("");
  const ready = from !== "" && to.trim() !== "" && to.trim().toUpperCase() !== from;
  return (
    <Popover title="Rename a character" onClose={onClose}>
      {characters.length === 0 ? (
        <p>No characters speak in this script yet.</p>
      ) : (
        <form
          className="rename-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (ready) onRename(from, to.trim());
          }}
        >
          <label>
            Character
            <select value={from} onChange={(e) => setFrom(e.target.value)}>
              {characters.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          <label>
            New name
            <input autoFocus value={to} placeholder="e.g. THEO" onChange={(e) => setTo(e.target.value)} />
          </label>
          <p className="hint">Changes every cue, and the name wherever it appears in action and dialogue. Undo takes it back.</p>
          <button type="submit" disabled={!ready}>
            Rename
          </button>
        </form>
      )}
    </Popover>
  );
}

