// The spelling worker: loads the en_US word list and affix rules from the app's own origin,
// builds the engine off the page's thread, and answers the page's questions.
import { createEngine, type SpellEngine } from "./spellEngine";
import { answerRequest, type SpellReply, type SpellRequest } from "./spellProtocol";

interface WorkerScope {
  location: { origin: string };
  postMessage(message: SpellReply): void;
  onmessage: ((event: MessageEvent<SpellRequest>) => void) | null;
}

const scope = self as unknown as WorkerScope;
const affUrl = new URL("../../node_modules/dictionary-en/index.aff", import.meta.url);
const dicUrl = new URL("../../node_modules/dictionary-en/index.dic", import.meta.url);

async function fetchOwn(url: URL): Promise<string> {
  if (url.origin !== scope.location.origin) throw new Error("The dictionary must come from the app itself.");
  const response = await fetch(url, { credentials: "same-origin" });
  if (!response.ok) throw new Error(`The dictionary could not be loaded (${response.status}).`);
  return response.text();
}

let engine: SpellEngine | null = null;

scope.onmessage = (event) => {
  if (engine) scope.postMessage(answerRequest(engine, event.data));
};

Promise.all([fetchOwn(affUrl), fetchOwn(dicUrl)])
  .then(([aff, dic]) => {
    engine = createEngine(aff, dic);
    scope.postMessage({ kind: "ready" });
  })
  .catch((error: unknown) => scope.postMessage({ kind: "failed", message: error instanceof Error ? error.message : String(error) }));
