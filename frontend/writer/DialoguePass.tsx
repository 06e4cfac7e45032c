// One character's speeches listed for editing, picked from the speakers of the script.
import { useMemo, useState } from "react";
import { documentLimits, replaceBlockText, type ScriptDocument } from "../model";
import { characterSpeeches, speakerStats } from "../script-logic/dialogueTools";
import { useDrawnCount } from "../ui/useDrawnCount";
import "../styles/writer-tools.css";

export interface DialoguePassProps {
  doc: ScriptDocument;
  onChange: (doc: ScriptDocument) => void;
  onOpen: (blockId: string) => void;
}

/** The chosen character: the one last picked while it still speaks, else the first listed. */
export const chosenSpeaker = (names: readonly string[], picked: string | null): string | null =>
  picked !== null && names.includes(picked) ? picked : (names[0] ?? null);

/** Speeches drawn with the place: about a screenful. */
const firstDrawn = 24;
/** Speeches put in a go once the first are shown. */
const speechesPerGo = 100;

const lineRows = (text: string) => Math.max(1, Math.ceil(text.length / 60));

/** A block's text replaced, its inline styles kept in place. */
export function setLineText(doc: ScriptDocument, blockId: string, text: string): ScriptDocument {
  const i = doc.blocks.findIndex((b) => b.id === blockId);
  if (i < 0) return doc;
  const next = replaceBlockText(doc.blocks[i], text);
  if (next === doc.blocks[i]) return doc;
  const blocks = doc.blocks.slice();
  blocks[i] = next;
  return { ...doc, blocks };
}

export function DialoguePass({ doc, onChange, onOpen }: DialoguePassProps) {
  const [picked, setPicked] = useState<string | null>(null);
  // Worked out again only when the script's blocks or the speaker change.
  const stats = useMemo(() => speakerStats(doc), [doc.blocks]); // eslint-disable-line react-hooks/exhaustive-deps
  const name = chosenSpeaker(
    stats.map((s) => s.name),
    picked,
  );
  const speeches = useMemo(() => (name === null ? [] : characterSpeeches(doc, name)), [doc.blocks, name]); // eslint-disable-line react-hooks/exhaustive-deps
  // The first screenful of speeches comes with the place, the others in goes after it.
  const reach = useDrawnCount(speeches.length, firstDrawn, speechesPerGo);
  if (name === null) return <p className="dialogue-pass empty">No dialogue yet. Characters appear here once they speak.</p>;
  const allWords = stats.reduce((n, s) => n + s.words, 0);
  const setText = (blockId: string, text: string) => {
    const next = setLineText(doc, blockId, text);
    if (next !== doc) onChange(next);
  };
  return (
    <section className="dialogue-pass" aria-label="Dialogue">
      <nav className="dialogue-speakers" aria-labelledby="dialogue-speakers-title">
        <h2 id="dialogue-speakers-title">Characters</h2>
        {stats.map((s) => (
          <button key={s.name} type="button" aria-pressed={s.name === name} onClick={() => setPicked(s.name)}>
            <span className="speaker-name">{s.name}</span>
            <span className="speaker-counts">
              {s.speeches} lines · {s.words} words · {s.scenes} sc
            </span>
            <span className="speaker-bar" style={{ width: `${allWords === 0 ? 0 : (s.words / allWords) * 100}%` }} />
          </button>
        ))}
      </nav>
      <div className="dialogue-speeches">
        <h2>
          {name}: {speeches.length} speeches
        </h2>
        {(reach < speeches.length ? speeches.slice(0, reach) : speeches).map((speech, i) => {
          const newScene = speech.sceneId !== null && (i === 0 || speeches[i - 1].sceneId !== speech.sceneId);
          return (
            <div key={speech.cue.id} className="dialogue-speech">
              {newScene && (
                <button type="button" className="dialogue-scene" onClick={() => onOpen(speech.sceneId!)}>
                  {speech.sceneHeading}
                </button>
              )}
              <div className="dialogue-cue">
                <span>{speech.cue.text}</span>
                <button type="button" title="Show in script" aria-label="Show in script" onClick={() => onOpen(speech.cue.id)}>
                  ↗
                </button>
              </div>
              {speech.lines.map((line) =>
                line.type === "parenthetical" ? (
                  <input key={line.id} aria-label="Parenthetical" maxLength={documentLimits.blockText} value={line.text} onChange={(e) => setText(line.id, e.target.value)} />
                ) : (
                  <textarea key={line.id} aria-label="Line" maxLength={documentLimits.blockText} rows={lineRows(line.text)} value={line.text} onChange={(e) => setText(line.id, e.target.value)} />
                ),
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}
