// The table read's player: walks the spoken lines one at a time through a speech interface, waits
// out the writer's own lines, and moves on past a line the engine never finishes.
import { castList, chooseVoice, lineSeconds, type CastEntry, type Utterance, type VoiceLike } from "./tableRead";

/** What the player needs of the system's speech synthesis. */
export interface Speech {
  /** Says the text; exactly one of the callbacks may follow. */
  speak(text: string, voice: VoiceLike | null, rate: number, onEnd: () => void, onError: (error: string) => void): void;
  cancel(): void;
}

export interface PlayerTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface PlayerState {
  open: boolean;
  playing: boolean;
  line: Utterance | null;
  index: number;
  count: number;
}

export interface PlayerHost {
  speech: Speech | null;
  timers: PlayerTimers;
  voices(): readonly VoiceLike[];
  cast(): ReadonlyMap<string, string>;
  rate(): number;
  onLine(blockId: string | null): void;
  onState(state: PlayerState): void;
}

/** The slack on top of three times a line's own length before a silent engine is passed by. */
const watchdogSlack = 5;

export class TableReadPlayer {
  private lines: Utterance[] = [];
  private order: CastEntry[] = [];
  private index = 0;
  private open = false;
  private playing = false;
  private generation = 0;
  private timer: unknown = null;
  private watchdog: unknown = null;

  constructor(private readonly host: PlayerHost) {}

  state(): PlayerState {
    return { open: this.open, playing: this.playing, line: this.lines[this.index] ?? null, index: this.index, count: this.lines.length };
  }

  /** Loads a list and speaks its first line. */
  start(lines: Utterance[]): void {
    this.load(lines);
    this.open = true;
    this.say(0);
  }

  /** Swaps the list for a rebuilt one: a playing read starts again at its first line, a paused one moves there. */
  reload(lines: Utterance[]): void {
    if (!this.open) return;
    this.load(lines);
    if (this.playing) this.say(0);
    else {
      this.index = 0;
      this.emit();
    }
  }

  pause(): void {
    this.halt();
    this.playing = false;
    this.emit();
  }

  resume(): void {
    if (this.open) this.say(this.index);
  }

  step(delta: number): void {
    if (!this.open || this.lines.length === 0) return;
    this.say(Math.min(this.lines.length - 1, Math.max(0, this.index + delta)));
  }

  close(): void {
    this.halt();
    this.playing = false;
    this.open = false;
    this.host.onLine(null);
    this.emit();
  }

  private load(lines: Utterance[]) {
    this.lines = lines;
    this.order = castList(lines);
  }

  private emit() {
    this.host.onState(this.state());
  }

  private halt() {
    this.generation++;
    if (this.timer !== null) this.host.timers.clearTimeout(this.timer);
    if (this.watchdog !== null) this.host.timers.clearTimeout(this.watchdog);
    this.timer = this.watchdog = null;
    this.host.speech?.cancel();
  }

  private say(i: number) {
    this.halt();
    const line = this.lines[i];
    if (!line) {
      this.playing = false;
      this.index = 0;
      this.host.onLine(null);
      this.emit();
      return;
    }
    this.index = i;
    this.playing = true;
    this.host.onLine(line.blockId);
    this.emit();
    const generation = this.generation;
    const next = () => {
      if (generation === this.generation) this.say(i + 1);
    };
    // The next line starts from a task of its own: a web view may never end a line spoken from
    // inside the previous line's end handler.
    const afterEnd = () => {
      if (generation !== this.generation) return;
      if (this.watchdog !== null) this.host.timers.clearTimeout(this.watchdog);
      this.watchdog = null;
      this.timer = this.host.timers.setTimeout(next, 0);
    };
    const rate = this.host.rate();
    const seconds = lineSeconds(line.text, rate);
    const choice = chooseVoice(line.speaker, this.host.cast(), this.host.voices(), this.order);
    const speech = this.host.speech;
    if (choice.me || speech === null) {
      this.timer = this.host.timers.setTimeout(next, seconds * 1000);
      return;
    }
    // An engine without a sound device or a voice may fire neither end nor error.
    this.watchdog = this.host.timers.setTimeout(next, (seconds * 3 + watchdogSlack) * 1000);
    speech.speak(line.text, choice.voice, rate, afterEnd, (error) => {
      if (error !== "interrupted" && error !== "canceled") afterEnd();
    });
  }
}
