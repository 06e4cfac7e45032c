// The table read as a hook: the player over the system's speech synthesis, the voices it offers,
// and the settings kept per document in browser storage.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { ScriptDocument } from "../model";
import {
  buildUtterances,
  castList,
  readTableReadSettings,
  readVoices,
  tableReadKey,
  writeTableReadSettings,
  type TableReadSettings,
  type VoiceLike,
} from "./tableRead";
import { TableReadPlayer, type PlayerState, type Speech } from "./tableReadPlayer";

/** What the hook needs of the page's speech synthesis (window.speechSynthesis). */
export interface SynthesisLike {
  getVoices(): VoiceLike[];
  speak(utterance: SpeechSynthesisUtterance): void;
  cancel(): void;
  addEventListener(type: "voiceschanged", fn: () => void): void;
  removeEventListener(type: "voiceschanged", fn: () => void): void;
}

export interface TableReadEnv {
  synthesis: SynthesisLike | null;
  /** Inside the app every voice is on the machine (the web view has no network voices). */
  allLocal: boolean;
  language: string;
}

export const browserTableReadEnv = (allLocal: boolean): TableReadEnv => ({
  synthesis: typeof speechSynthesis === "undefined" ? null : (speechSynthesis as unknown as SynthesisLike),
  allLocal,
  language: typeof navigator === "undefined" ? "en" : navigator.language,
});

function speechOver(synthesis: SynthesisLike): Speech {
  return {
    speak(text, voice, rate, onEnd, onError) {
      const u = new SpeechSynthesisUtterance(text);
      if (voice) {
        u.voice = voice as SpeechSynthesisVoice;
        u.lang = voice.lang;
      }
      u.rate = rate;
      u.onend = () => onEnd();
      u.onerror = (e) => onError(e.error);
      synthesis.speak(u);
    },
    cancel: () => synthesis.cancel(),
  };
}

function loadSettings(docId: string): TableReadSettings {
  try {
    return readTableReadSettings(localStorage.getItem(tableReadKey(docId)));
  } catch {
    return readTableReadSettings(null);
  }
}

const closedState: PlayerState = { open: false, playing: false, line: null, index: 0, count: 0 };

export function useTableRead(doc: ScriptDocument, onLine: (blockId: string | null) => void, env: TableReadEnv) {
  const [state, setState] = useState<PlayerState>(closedState);
  const [settings, setSettingsState] = useState(() => loadSettings(doc.id));
  const [allVoices, setAllVoices] = useState<VoiceLike[]>(() => env.synthesis?.getVoices() ?? []);
  const voices = useMemo(() => readVoices(allVoices, env.language, env.allLocal), [allVoices, env.language, env.allLocal]);
  const latest = useRef({ doc, settings, voices, onLine });
  latest.current = { doc, settings, voices, onLine };

  const player = useMemo(
    () =>
      new TableReadPlayer({
        speech: env.synthesis ? speechOver(env.synthesis) : null,
        timers: { setTimeout: (fn, ms) => window.setTimeout(fn, ms), clearTimeout: (h) => window.clearTimeout(h as number) },
        voices: () => latest.current.voices,
        cast: () => latest.current.settings.cast,
        rate: () => latest.current.settings.rate,
        onLine: (id) => latest.current.onLine(id),
        onState: setState,
      }),
    [env.synthesis],
  );

  // The voices are read again whenever the system says they changed.
  useEffect(() => {
    const synthesis = env.synthesis;
    if (!synthesis) return;
    const read = () => setAllVoices(synthesis.getVoices());
    read();
    synthesis.addEventListener("voiceschanged", read);
    return () => synthesis.removeEventListener("voiceschanged", read);
  }, [env.synthesis]);

  // Settings follow the document; leaving the screen stops everything.
  useEffect(() => setSettingsState(loadSettings(doc.id)), [doc.id]);
  useEffect(() => () => player.close(), [player]);

  const setSettings = useCallback((next: TableReadSettings) => {
    const before = latest.current.settings;
    setSettingsState(next);
    latest.current.settings = next;
    try {
      localStorage.setItem(tableReadKey(latest.current.doc.id), writeTableReadSettings(next));
    } catch {
      // Settings that can't be kept still hold for this window.
    }
    if (next.options !== before.options) {
      const from = player.state().line?.blockId;
      const rebuilt = buildUtterances(latest.current.doc, next.options, from);
      player.reload(rebuilt.length > 0 ? rebuilt : buildUtterances(latest.current.doc, next.options));
    }
  }, [player]);

  const start = useCallback(
    (fromBlockId?: string) => {
      const { doc: d, settings: s } = latest.current;
      const from = fromBlockId === undefined ? [] : buildUtterances(d, s.options, fromBlockId);
      player.start(from.length > 0 ? from : buildUtterances(d, s.options));
    },
    [player],
  );

  // Only an open read lists its cast, so typing with the read closed builds nothing.
  const cast = useMemo(() => (state.open ? castList(buildUtterances(doc, settings.options)) : []), [doc, settings.options, state.open]);

  return {
    state,
    voices,
    cast,
    settings,
    setSettings,
    start,
    pause: useCallback(() => player.pause(), [player]),
    resume: useCallback(() => player.resume(), [player]),
    step: useCallback((delta: number) => player.step(delta), [player]),
    close: useCallback(() => player.close(), [player]),
    hasSynthesis: env.synthesis !== null,
  };
}

export type TableRead = ReturnType<typeof useTableRead>;
