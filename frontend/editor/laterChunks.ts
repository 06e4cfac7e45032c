// A long script's page is built in goes: the chunks of its first pages at once, the rest as
// stand-ins of their guessed height (holding their text in plain lines from the first frame on),
// filled a few dozen chunks a task after the first frame, or all at once when something needs them
// (a key, a click, a block further on). The document is whole from the start; only the page's
// elements wait.
import { DOMSerializer, type Node as PMNode } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView, type NodeView } from "prosemirror-view";
import { chunkRows } from "./schema";
import { markFromOutside } from "./transactionMeta";

/** Chunks built with the page (about six pages of a feature): those its first frame shows (styles/script-page.css) and one more. */
export const chunksFirst = 4;
/** Chunks the first frame shows (styles/script-page.css hides the rest while the page opens). */
export const chunksShownFirst = chunksFirst - 1;
/** Chunks filled in one go after the first frame. */
export const chunksPerGo = 24;

// The number of chunks built so far; every one from then on is a stand-in.
const key = new PluginKey<number>("laterChunks");
const later = { later: true };

const standIns = new WeakMap<PMNode, { from: number; set: DecorationSet }>();

function standInDecorations(doc: PMNode, from: number): DecorationSet {
  const known = standIns.get(doc);
  if (known?.from === from) return known.set;
  const out: Decoration[] = [];
  doc.forEach((chunk, pos, index) => {
    if (index >= from) out.push(Decoration.node(pos, pos + chunk.nodeSize, {}, later));
  });
  const set = DecorationSet.create(doc, out);
  standIns.set(doc, { from, set });
  return set;
}

const isLater = (decorations: readonly Decoration[]) => decorations.some((d) => (d.spec as { later?: boolean }).later === true);

function builtChunk(node: PMNode): NodeView {
  const spec = node.type.spec.toDOM!(node);
  const { dom, contentDOM } = DOMSerializer.renderSpec(document, spec);
  return { dom, contentDOM: contentDOM ?? undefined };
}

/** A chunk's text, a line per block. */
function chunkText(chunk: PMNode): string {
  const lines: string[] = [];
  chunk.forEach((block) => lines.push(block.textContent));
  return lines.join("\n");
}

// The stand-ins of a view waiting for their text, until the view's chunks start being built in
// goes (null from then on: a stand-in gets its text as it is made).
const textless = new WeakMap<EditorView, (() => void)[] | null>();

/** Puts the text into the view's stand-ins made so far; those made after get theirs at once. */
function fillStandIns(view: EditorView): void {
  const waiting = textless.get(view);
  textless.set(view, null);
  for (const fill of waiting ?? []) fill();
}

function standInChunk(node: PMNode, view: EditorView): NodeView {
  const dom = document.createElement("div");
  dom.className = "chunk later";
  dom.style.setProperty("--rows", String(chunkRows(node)));
  // the blocks' text as plain lines, which the browser's find in page reaches; left out of the
  // page's first frame
  const fill = () => (dom.textContent = chunkText(node));
  const waiting = textless.get(view);
  if (waiting === null) fill();
  else if (waiting) waiting.push(fill);
  else textless.set(view, [fill]);
  return {
    dom,
    // a stand-in stays until its chunk is built: then it is made anew with its blocks
    update: (next, decorations) => next.type === node.type && isLater(decorations) && next === node,
    ignoreMutation: () => true,
  };
}

export function laterChunksPlugin(): Plugin<number> {
  return new Plugin<number>({
    key,
    state: {
      init: (_config, state) => Math.min(state.doc.childCount, chunksFirst),
      apply: (tr, built, _old, state) => {
        const asked = tr.getMeta(key) as number | undefined;
        const next = asked === undefined ? built : Math.max(built, asked);
        return next >= state.doc.childCount ? Infinity : next;
      },
    },
    props: {
      decorations: (state) => {
        const built = key.getState(state)!;
        return built === Infinity ? null : standInDecorations(state.doc, built);
      },
      nodeViews: {
        chunk: (node, view, _getPos, decorations) => (isLater(decorations) ? standInChunk(node, view) : builtChunk(node)),
      },
    },
  });
}

/** The number of chunks built so far, from the first; Infinity once all are (or in a state without stand-ins). */
export const builtChunks = (state: EditorState): number => key.getState(state) ?? Infinity;

/** Whether some chunks of the page are still stand-ins. */
export const hasLaterChunks = (state: EditorState): boolean => builtChunks(state) !== Infinity;

/** Builds the chunks still waiting among the first `count` (all of them with Infinity). */
export const buildChunks = (tr: Transaction, count: number): Transaction => tr.setMeta(key, count);

/** Builds every chunk still waiting, at once. */
export function buildAllChunks(view: EditorView): void {
  if (!hasLaterChunks(view.state)) return;
  textless.set(view, null);
  view.dispatch(markFromOutside(buildChunks(view.state.tr, Infinity)));
}

/** Builds the chunks still waiting up to the one at `index`; the later ones go on waiting, with their text. */
export function buildChunksThrough(view: EditorView, index: number): void {
  if (builtChunks(view.state) > index) return;
  fillStandIns(view);
  view.dispatch(markFromOutside(buildChunks(view.state.tr, index + 1)));
}

/** Builds the waiting chunks a go per task until none waits; stops when the view is gone. */
export function buildChunksInGoes(view: EditorView, nextTask: (go: () => void) => void): void {
  fillStandIns(view);
  const go = () => {
    if (view.isDestroyed || !hasLaterChunks(view.state)) return;
    view.dispatch(markFromOutside(buildChunks(view.state.tr, builtChunks(view.state) + chunksPerGo)));
    nextTask(go);
  };
  nextTask(go);
}
