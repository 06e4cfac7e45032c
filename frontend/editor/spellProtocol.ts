// The messages between the page's speller and the spelling worker.
import type { SpellEngine } from "./spellEngine";

export type SpellQuestion = { kind: "correct"; words: string[] } | { kind: "suggest"; word: string };
export type SpellRequest = SpellQuestion & { id: number };

export type SpellReply =
  | { kind: "ready" }
  | { kind: "failed"; message: string }
  | { id: number; kind: "correct"; answers: boolean[] }
  | { id: number; kind: "suggest"; words: string[] };

/** The worker's answer to one request. */
export function answerRequest(engine: SpellEngine, request: SpellRequest): SpellReply {
  if (request.kind === "correct") return { id: request.id, kind: "correct", answers: request.words.map((w) => engine.correct(w)) };
  return { id: request.id, kind: "suggest", words: engine.suggest(request.word) };
}
