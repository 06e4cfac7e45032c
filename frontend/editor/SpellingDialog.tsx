// The spelling dialog: walks through every miss of the script, one at a time.
import { useEffect, useMemo, useRef, useState } from "react";
import type { ScriptDocument } from "../model";
import { Popover } from "../ui/Popover";
import {
  canLearn,
  engineQuestions,
  findMisspellings,
  missContext,
  normalWord,
  rankSuggestions,
  type Misspelling,
  type Speller,
} from "./spelling";

export interface SpellingDialogProps {
  doc: ScriptDocument;
  speller: Speller | null;
  ignored: ReadonlySet<string>;
  onReplace(misses: Misspelling[], replacement: string): void;
  onSpelling(word: string, action: "ignore" | "learn" | "forget"): void;
  onClose(): void;
}

const missKey = (m: Misspelling): string => `${m.blockId}\u0000${m.field}\u0000${m.start}\u0000${m.word}`;

function fieldText(doc: ScriptDocument, m: Misspelling): string {
  const block = doc.blocks.find((b) => b.id === m.blockId);
  return (m.field === "audio" ? block?.audio : block?.text) ?? "";
}

export function SpellingDialog({ doc, speller, ignored, onReplace, onSpelling, onClose }: SpellingDialogProps) {
  const [prepared, setPrepared] = useState<ScriptDocument | null>(null);
  const [skipped, setSkipped] = useState<ReadonlySet<string>>(new Set());
  const [change, setChange] = useState("");
  const [suggestions, setSuggestions] = useState<string[]>([]);
  const field = useRef<HTMLInputElement>(null);

  // The engine answers every word of the script before the misses are listed.
  useEffect(() => {
    if (!speller) return;
    let live = true;
    const ready = speller.prepare ? speller.prepare(engineQuestions(doc)) : Promise.resolve();
    ready.then(() => live && setPrepared(doc));
    return () => {
      live = false;
    };
  }, [speller, doc]);

  const misses = useMemo(
    () => (speller && prepared ? findMisspellings(prepared, speller, ignored).filter((m) => !skipped.has(missKey(m))) : null),
    [speller, prepared, ignored, skipped],
  );
  const current = misses?.[0] ?? null;
  const currentKey = current ? missKey(current) : "";

  useEffect(() => {
    if (!current || !speller) return;
    let live = true;
    setChange(current.word);
    setSuggestions([]);
    rankSuggestions(current.word, speller).then((list) => {
      if (!live) return;
      setSuggestions(list);
      if (list.length > 0) setChange(list[0]);
    });
    document.querySelector(`[data-block="${CSS.escape(current.blockId)}"]`)?.scrollIntoView?.({ block: "center" });
    field.current?.focus();
    return () => {
      live = false;
    };
    // a new current miss, not a new object for the same one, starts over
  }, [currentKey, speller]);

  const sameWord = current && misses ? misses.filter((m) => m.word === current.word) : [];
  const text = change.trim();
  const canChange = current !== null && text !== "" && text !== current.word;
  const dictionary = doc.dictionary ?? [];

  const replace = (list: Misspelling[]) => {
    if (canChange) onReplace(list, text);
  };

  let body;
  if (!speller || !misses) {
    body = <p className="spell-status">Getting the dictionary ready…</p>;
  } else if (!current) {
    body = (
      <p className="spell-status">
        {skipped.size > 0 ? "That's every word for now." : "No spelling slips in this script."} Character names and places are always left alone.
      </p>
    );
  } else {
    const context = missContext(fieldText(doc, current), current.start, current.end);
    body = (
      <>
        <p className="spell-context">
          {context.before}
          <mark>{context.word}</mark>
          {context.after}
        </p>
        <p className="spell-count">
          {`${misses.length} to look at`}
          {sameWord.length > 1 ? ` · “${current.word}” appears ${sameWord.length} times` : ""}
        </p>
        <label className="spell-change">
          Change to
          <input
            ref={field}
            value={change}
            onChange={(e) => setChange(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                replace([current]);
              }
            }}
          />
        </label>
        {suggestions.length > 0 && (
          <div className="spell-suggestions" role="group" aria-label="Suggestions">
            {suggestions.map((s) => (
              <button key={s} type="button" onClick={() => setChange(s)} onDoubleClick={() => onReplace([current], s)}>
                {s}
              </button>
            ))}
          </div>
        )}
        <div className="spell-actions">
          <button type="button" disabled={!canChange} onClick={() => replace([current])}>
            Change
          </button>
          <button type="button" disabled={!canChange || sameWord.length < 2} onClick={() => replace(sameWord)}>
            Change all
          </button>
          <button type="button" onClick={() => setSkipped(new Set([...skipped, missKey(current)]))}>
            Skip
          </button>
          <button type="button" title="Leave this word alone until Framewick Studio restarts" onClick={() => onSpelling(current.word, "ignore")}>
            Ignore all
          </button>
          {canLearn(current.word) && (
            <button type="button" title="Co-writers' copies learn it too" onClick={() => onSpelling(current.word, "learn")}>
              Add to dictionary
            </button>
          )}
        </div>
      </>
    );
  }

  return (
    <Popover title="Check spelling" onClose={onClose}>
      {body}
      {dictionary.length > 0 && (
        <section className="spell-dictionary">
          <h3>{`This script's dictionary (${dictionary.length})`}</h3>
          <ul>
            {dictionary.map((w) => (
              <li key={w}>
                {w}
                <button type="button" aria-label={`Take “${w}” out of the dictionary`} onClick={() => onSpelling(normalWord(w), "forget")}>
                  ×
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </Popover>
  );
}
