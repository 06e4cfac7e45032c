import { describe, expect, it, vi } from "vitest";
import type { Utterance, VoiceLike } from "./tableRead";
import { TableReadPlayer, type PlayerState, type Speech } from "./tableReadPlayer";

const u = (blockId: string, speaker: string, text: string): Utterance => ({ blockId, speaker, kind: "dialogue", text });
const lines = [u("b1", "NARRATOR", "Night."), u("b2", "LENA", "Hello there."), u("b3", "MARCUS", "Hi.")];
const voice = (name: string): VoiceLike => ({ name, lang: "en-US", voiceURI: "", localService: false, default: false });

function setup(cast = new Map<string, string>(), voices = [voice("kal"), voice("slt")]) {
  vi.useFakeTimers();
  const said: { text: string; voice: string | null; end: () => void; error: (e: string) => void }[] = [];
  const speech: Speech = {
    speak: (text, v, _rate, end, error) => said.push({ text, voice: v?.name ?? null, end, error }),
    cancel: vi.fn(() => {
      // A cancelled utterance reports "interrupted", as browsers do.
      said.at(-1)?.error("interrupted");
    }),
  };
  const shown: (string | null)[] = [];
  let state: PlayerState | null = null;
  const player = new TableReadPlayer({
    speech,
    timers: { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) },
    voices: () => voices,
    cast: () => cast,
    rate: () => 1,
    onLine: (id) => shown.push(id),
    onState: (s) => (state = s),
  });
  return { player, said, shown, state: () => state!, speech };
}

describe("the table read player", () => {
  it("reads in order, the narrator on the first voice, and stops at the end back on line 0", () => {
    const { player, said, shown, state } = setup();
    player.start(lines);
    for (let i = 0; i < 3; i++) {
      said[i].end();
      // The next line is never spoken from inside the previous line's end handler.
      expect(said).toHaveLength(i + 1);
      vi.advanceTimersByTime(0);
    }
    expect(said.map((s) => [s.text, s.voice])).toEqual([["Night.", "kal"], ["Hello there.", "slt"], ["Hi.", "slt"]]);
    expect(shown).toEqual(["b1", "b2", "b3", null]);
    expect(state()).toMatchObject({ open: true, playing: false, index: 0 });
    vi.useRealTimers();
  });

  it("waits out the writer's own part, and pausing does not advance", () => {
    const { player, said, state } = setup(new Map([["LENA", "me"]]));
    player.start(lines);
    said[0].end();
    vi.advanceTimersByTime(0);
    expect(said).toHaveLength(1);
    vi.advanceTimersByTime(1199);
    expect(state().index).toBe(1);
    vi.advanceTimersByTime(1);
    expect(state().index).toBe(2);
    player.pause();
    expect(state()).toMatchObject({ playing: false, index: 2 });
    vi.advanceTimersByTime(60_000);
    expect(state().index).toBe(2);
    player.resume();
    expect(said.at(-1)!.text).toBe("Hi.");
    vi.useRealTimers();
  });

  it("ignores a stale end, an interrupted or canceled error, and moves on after any other error", () => {
    const { player, said, state } = setup();
    player.start(lines);
    const first = said[0];
    player.step(1);
    first.end();
    vi.advanceTimersByTime(0);
    expect(state().index).toBe(1);
    said.at(-1)!.error("canceled");
    vi.advanceTimersByTime(0);
    expect(state().index).toBe(1);
    said.at(-1)!.error("synthesis-failed");
    vi.advanceTimersByTime(0);
    expect(state().index).toBe(2);
    // An end that came before a pause does not start the next line once paused.
    said.at(-1)!.end();
    player.pause();
    vi.advanceTimersByTime(60_000);
    expect(state()).toMatchObject({ playing: false, index: 2 });
    vi.useRealTimers();
  });

  it("passes a line the engine never finishes after three times its length and 5 s", () => {
    const { player, state } = setup();
    player.start(lines);
    vi.advanceTimersByTime((1.2 * 3 + 5) * 1000 - 1);
    expect(state().index).toBe(0);
    vi.advanceTimersByTime(1);
    expect(state().index).toBe(1);
    vi.useRealTimers();
  });

  it("reads with no voices on the default voice, and without speech by waiting", () => {
    const { player, said } = setup(new Map(), []);
    player.start(lines);
    expect(said[0].voice).toBeNull();
    vi.useRealTimers();
  });

  it("moves a paused read to the rebuilt list's first line, and close reports null", () => {
    const { player, shown, state } = setup();
    player.start(lines);
    player.step(2);
    player.pause();
    player.reload([u("b9", "NARRATOR", "New.")]);
    expect(state()).toMatchObject({ playing: false, index: 0, count: 1 });
    player.close();
    expect(state().open).toBe(false);
    expect(shown.at(-1)).toBeNull();
    vi.useRealTimers();
  });
});
