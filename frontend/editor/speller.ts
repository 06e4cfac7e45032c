// The page's side of spelling: one engine load per page, in a worker of its own, and a
// synchronous `correct` over the answers the worker has given.
import { useEffect, useState } from "react";
import { maxSuggestLength, type Speller } from "./spelling";
import type { SpellQuestion, SpellReply, SpellRequest } from "./spellProtocol";

/** What the speller needs of the worker: a message port. */
export interface SpellPort {
  postMessage(request: SpellRequest): void;
  onmessage: ((event: { data: SpellReply }) => void) | null;
}

export const maxRememberedAnswers = 50_000;

type Schedule = (run: () => void) => void;

const nextFrame: Schedule = (run) => {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => run());
  else setTimeout(run, 0);
};

/**
 * A speller whose answers come from the worker. A word not answered yet counts as accepted and is
 * asked in one batch per frame; listeners hear when answers arrive, so the texts that waited can
 * be checked again.
 */
export class WorkerSpeller implements Speller {
  private readonly answers = new Map<string, boolean>();
  private readonly asked = new Set<string>();
  private queued: string[] = [];
  private flushing = false;
  private nextId = 1;
  private readonly pending = new Map<number, (reply: SpellReply) => void>();
  private readonly listeners = new Set<() => void>();
  /** How many times `correct` answered by default, before the engine had. */
  defaultAnswers = 0;

  constructor(
    private readonly port: SpellPort,
    private readonly schedule: Schedule = nextFrame,
  ) {
    port.onmessage = (event) => {
      const reply = event.data;
      if (!("id" in reply)) return;
      const done = this.pending.get(reply.id);
      this.pending.delete(reply.id);
      done?.(reply);
    };
  }

  correct(word: string): boolean {
    const known = this.answers.get(word);
    if (known !== undefined) return known;
    this.defaultAnswers++;
    if (!this.asked.has(word)) {
      this.asked.add(word);
      this.queued.push(word);
      if (!this.flushing) {
        this.flushing = true;
        this.schedule(() => this.flush());
      }
    }
    return true;
  }

  suggest(word: string): Promise<string[]> {
    if (word.length > maxSuggestLength) return Promise.resolve([]);
    return this.request({ kind: "suggest", word }).then((reply) => (reply.kind === "suggest" ? reply.words : []));
  }

  async prepare(words: readonly string[]): Promise<void> {
    const missing = [...new Set(words)].filter((w) => !this.answers.has(w));
    if (missing.length > 0) await this.ask(missing, false);
  }

  /** Calls `listener` whenever answers arrive that may turn accepted words into misses. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private flush(): void {
    this.flushing = false;
    const words = this.queued;
    this.queued = [];
    if (words.length > 0) void this.ask(words, true);
  }

  private async ask(words: string[], notify: boolean): Promise<void> {
    const reply = await this.request({ kind: "correct", words });
    if (reply.kind !== "correct") return;
    if (this.answers.size + words.length > maxRememberedAnswers) this.answers.clear();
    let missed = false;
    words.forEach((w, i) => {
      this.answers.set(w, reply.answers[i]);
      this.asked.delete(w);
      if (!reply.answers[i]) missed = true;
    });
    if (notify && missed) for (const listener of this.listeners) listener();
  }

  private request(question: SpellQuestion): Promise<SpellReply> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.port.postMessage({ ...question, id });
    });
  }
}

/** Starts a worker and resolves once its engine is ready. */
export type StartWorker = () => SpellPort & { terminate(): void };

const startSpellWorker: StartWorker = () =>
  new Worker(new URL("./spellWorker.ts", import.meta.url), { type: "module", name: "spelling" }) as unknown as SpellPort & {
    terminate(): void;
  };

export function openSpeller(start: StartWorker = startSpellWorker): Promise<WorkerSpeller> {
  return new Promise((resolve, reject) => {
    let worker: ReturnType<StartWorker>;
    try {
      worker = start();
    } catch (error) {
      reject(error);
      return;
    }
    worker.onmessage = (event) => {
      if (event.data.kind === "ready") resolve(new WorkerSpeller(worker));
      else if (event.data.kind === "failed") {
        worker.terminate();
        reject(new Error(event.data.message));
      }
    };
    (worker as unknown as { onerror: ((e: unknown) => void) | null }).onerror = () => {
      worker.terminate();
      reject(new Error("The spelling engine could not start."));
    };
  });
}

let loading: Promise<WorkerSpeller> | null = null;

/** The page's one speller; a failed load is forgotten so the next request tries again. */
export function loadSpeller(start?: StartWorker): Promise<WorkerSpeller> {
  if (!loading) {
    const attempt = openSpeller(start);
    loading = attempt;
    attempt.catch(() => {
      if (loading === attempt) loading = null;
    });
  }
  return loading;
}

/** For tests: forgets the page's speller. */
export function resetSpellerForTests(): void {
  loading = null;
}

/** The speller while wanted and loaded; none before and when not wanted. */
export function useSpeller(wanted: boolean): WorkerSpeller | null {
  const [speller, setSpeller] = useState<WorkerSpeller | null>(null);
  useEffect(() => {
    if (!wanted || speller) return;
    let live = true;
    // The worker and its dictionary start once the page's frame is painted, never before the first one.
    const start = () => {
      if (!live) return;
      loadSpeller().then(
        (s) => live && setSpeller(s),
        () => undefined,
      );
    };
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(start, 0));
    else setTimeout(start, 0);
    return () => {
      live = false;
    };
  }, [wanted, speller]);
  return wanted ? speller : null;
}
