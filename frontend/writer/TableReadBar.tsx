// The table read's bar under the script, with its voices panel.
import { useState } from "react";
import { platformWords } from "../model/platformWords";
import type { TableReadOptions } from "./tableRead";
import { narrator, voiceId } from "./tableRead";
import type { TableRead } from "./useTableRead";
import "../styles/writer-tools.css";

const here = platformWords();

const who = (speaker: string) => (speaker === narrator ? "Narrator" : speaker);
const cut = (text: string) => (text.length > 80 ? `${text.slice(0, 80)}…` : text);

const optionLabels: [keyof TableReadOptions, string][] = [
  ["headings", "Scene headings"],
  ["action", "Action"],
  ["parentheticals", "Parentheticals"],
  ["transitions", "Transitions"],
];

export function TableReadBar({ read, fromCaret }: { read: TableRead; fromCaret: () => void }) {
  const [panel, setPanel] = useState(false);
  const { state, settings } = read;
  if (!state.open) return null;
  const line = state.line;
  const mine = line !== null && settings.cast.get(line.speaker) === "me";
  const setCast = (name: string, choice: string) => {
    const cast = new Map(settings.cast);
    if (choice === "") cast.delete(name);
    else cast.set(name, choice);
    read.setSettings({ ...settings, cast });
  };
  return (
    <div className="table-read" role="region" aria-label="Table read">
      {panel && (
        <div className="table-read-voices" role="group" aria-label="Voices">
          <h3>Voices</h3>
          {read.voices.length === 0 && (
            <p>No voices found on this {here.computer}. Add some in {here.voiceSettings}.</p>
          )}
          {read.cast.map((c) => (
            <label key={c.name} className="table-read-cast">
              <span>
                {who(c.name)} · {c.lines} {c.lines === 1 ? "line" : "lines"}
              </span>
              <select value={settings.cast.get(c.name) ?? ""} onChange={(e) => setCast(c.name, e.target.value)}>
                <option value="">Any voice</option>
                <option value="me">I'll read this part</option>
                {read.voices.map((v) => (
                  <option key={voiceId(v)} value={voiceId(v)}>
                    {v.name}
                  </option>
                ))}
              </select>
            </label>
          ))}
          <label className="table-read-speed">
            Speed
            <input
              type="range"
              min={0.6}
              max={1.6}
              step={0.1}
              value={settings.rate}
              onChange={(e) => read.setSettings({ ...settings, rate: Number(e.target.value) })}
            />
            <span>{settings.rate.toFixed(1)}×</span>
          </label>
          <div className="table-read-options">
            {optionLabels.map(([key, label]) => (
              <label key={key}>
                <input
                  type="checkbox"
                  checked={settings.options[key]}
                  onChange={(e) => read.setSettings({ ...settings, options: { ...settings.options, [key]: e.target.checked } })}
                />
                {label}
              </label>
            ))}
          </div>
          <p className="table-read-note">Read by this {here.computer}'s own voices. Nothing is sent anywhere.</p>
        </div>
      )}
      <div className="table-read-bar">
        <strong className="table-read-who">{line ? who(line.speaker) : "Ready"}</strong>
        <span className="table-read-line">{line ? (mine ? "Your line" : cut(line.text)) : ""}</span>
        <span className="table-read-count">
          {state.count === 0 ? 0 : state.index + 1} of {state.count}
        </span>
        <button type="button" aria-label="Previous line" onClick={() => read.step(-1)}>
          ‹
        </button>
        {state.playing ? (
          <button type="button" aria-label="Pause" onClick={read.pause}>
            ❚❚
          </button>
        ) : (
          <button type="button" aria-label="Play" onClick={read.resume}>
            ▶
          </button>
        )}
        <button type="button" aria-label="Next line" onClick={() => read.step(1)}>
          ›
        </button>
        <button type="button" title="Start again from where the caret is" onClick={fromCaret}>
          From caret
        </button>
        <button type="button" aria-expanded={panel} onClick={() => setPanel(!panel)}>
          Voices
        </button>
        <button type="button" aria-label="Stop the table read" onClick={read.close}>
          ×
        </button>
      </div>
    </div>
  );
}
