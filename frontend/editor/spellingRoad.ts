// What the application keeps for spelling: the switch, the words ignored until restart, the
// engine while wanted, and the roads by which learning, forgetting and replacing change the script.
import type { MenuHandlers } from "../app/appMenus";
import { useCallback, useState } from "react";
import type { ScriptDocument } from "../model";
import { sendNotice } from "../app/editorCommand";
import { useSpeller } from "./speller";
import { forgetWord, learnWord, normalWord, replaceMisses, setSpellingOn, spellingOn, type Misspelling } from "./spelling";

export interface SpellingRoad {
  on: boolean;
  toggle(): void;
  ignored: ReadonlySet<string>;
  speller: ReturnType<typeof useSpeller>;
  /** The speller for the page: only while spelling while typing is on. */
  typingSpeller: ReturnType<typeof useSpeller>;
  onSpelling(word: string, action: string): void;
  onReplace(misses: Misspelling[], replacement: string): void;
  /** Spelling's rows of the menus. */
  commands: MenuHandlers;
}

/**
 * `current` gives the newest document; `record` makes an undo step of a learnt or forgotten word;
 * `edit` sends replacements down the editor road.
 */
export function useSpellingRoad(
  current: () => ScriptDocument,
  record: (doc: ScriptDocument) => void,
  edit: (doc: ScriptDocument) => void,
  dialogOpen: boolean,
): SpellingRoad {
  const [on, setOn] = useState(spellingOn);
  const [ignored, setIgnored] = useState<ReadonlySet<string>>(() => new Set());
  const speller = useSpeller(on || dialogOpen);

  const toggle = useCallback(() => {
    setOn((was) => {
      setSpellingOn(!was);
      return !was;
    });
  }, []);

  const onSpelling = useCallback(
    (word: string, action: string) => {
      if (action === "ignore") setIgnored((set) => new Set([...set, normalWord(word)]));
      else if (action === "learn") record(learnWord(current(), word));
      else record(forgetWord(current(), word));
    },
    [current, record],
  );

  const onReplace = useCallback(
    (misses: Misspelling[], replacement: string) => {
      try {
        edit(replaceMisses(current(), misses, replacement));
      } catch (error) {
        // a replacement that would make a block too long to load changes nothing
        sendNotice(error instanceof Error ? error.message : String(error));
      }
    },
    [current, edit],
  );

  return { on, toggle, ignored, speller, typingSpeller: on ? speller : null, onSpelling, onReplace, commands: { toggleSpellingWhileTyping: toggle } };
}
