// What the page draws besides the text: the current block and its placeholder, dual speeches,
// cue extensions, the completion ghost and find matches. Every text is set as text, never as markup.
import type { Node as PMNode } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import type { CoWriterCursor } from "../model/cowriterCursor";
import type { BlockType } from "../model";
import { blockCount, blocksOf, forEachBlock } from "./chunks";
import { completionOffer } from "./completion";
import { elementLabel, keyHint } from "./elementLabels";
import type { FindHit } from "./findState";
import { glideCarets } from "./caretGlide";
import { builtChunks } from "./laterChunks";
import { currentBlock } from "./selection";

function textWidget(className: string, text: string): HTMLElement {
  const span = document.createElement("span");
  span.className = className;
  span.contentEditable = "false";
  span.textContent = text;
  return span;
}

/**
 * Decorations that depend on the blocks' types and fields alone, of the blocks in chunks `from` up
 * to `to` (laterChunks.ts: a chunk not built yet gets its own in the transaction that builds it).
 */
function documentDecorations(doc: PMNode, from = 0, to = Infinity): Decoration[] {
  const out: Decoration[] = [];
  const last = Math.min(to, doc.childCount);
  // a dual speech may have begun in the chunks before
  let inDual = false;
  for (let c = 0, chunkPos = 0; c < last; chunkPos += doc.child(c).nodeSize, c++) {
    const drawn = c >= from;
    doc.child(c).forEach((node, offset) => {
      const pos = chunkPos + 1 + offset;
      const type = node.attrs.type as BlockType;
      const meta = node.attrs.meta as { dual?: boolean; extension?: string } | null;
      if (type === "character") inDual = meta?.dual === true;
      else if (type !== "dialogue" && type !== "parenthetical") inDual = false;
      if (!drawn) return;
      if (inDual) out.push(Decoration.node(pos, pos + node.nodeSize, { class: "in-dual" }));
      if (type === "character" && meta?.extension) {
        const text = ` (${meta.extension})`;
        out.push(Decoration.widget(pos + 1 + node.content.size, () => textWidget("extension", text), { side: 1, key: `ext${text}`, ignoreSelection: true }));
      }
      if (type === "character" && meta?.dual) {
        const badge = () => {
          const el = textWidget("dual-badge", "DUAL");
          el.title = `Dual dialogue (${keyHint("D")})`;
          el.setAttribute("role", "button");
          return el;
        };
        out.push(Decoration.widget(pos + 1 + node.content.size, badge, { side: 2, key: "dual", ignoreSelection: true }));
      }
    });
  }
  return out;
}

/** Whether every block kept its type and fields (typing inside blocks), so that the set can be mapped. */
function sameFields(a: PMNode, b: PMNode): boolean {
  if (blockCount(a) !== blockCount(b)) return false;
  // chunks the change did not touch are the same nodes
  if (a.childCount === b.childCount) {
    for (let c = 0; c < a.childCount; c++) {
      const x = a.child(c);
      const y = b.child(c);
      if (x === y) continue;
      if (x.childCount !== y.childCount) return sameBlockFields(a, b);
      for (let i = 0; i < x.childCount; i++) if (x.child(i).attrs !== y.child(i).attrs) return false;
    }
    return true;
  }
  return sameBlockFields(a, b);
}

function sameBlockFields(a: PMNode, b: PMNode): boolean {
  const before = blocksOf(a);
  let same = true;
  forEachBlock(b, (node, _pos, i) => (same &&= node.attrs === before[i].attrs));
  return same;
}

/** The set and the number of chunks from the first that it covers. */
interface DocumentDecorations {
  set: DecorationSet;
  chunks: number;
}

const documentKey = new PluginKey<DocumentDecorations>("documentDecorations");

function drawnUpTo(doc: PMNode, chunks: number): DocumentDecorations {
  return { set: DecorationSet.create(doc, documentDecorations(doc, 0, chunks)), chunks };
}

/** Dual speeches and cue extensions, rebuilt only when blocks change their type or fields. */
export function documentDecorationsPlugin(): Plugin<DocumentDecorations> {
  return new Plugin<DocumentDecorations>({
    key: documentKey,
    state: {
      init: (_config, state) => drawnUpTo(state.doc, builtChunks(state)),
      apply: (tr, value, old, state) => {
        const built = builtChunks(state);
        // chunks split or joined: the count of chunks drawn means others now
        const rechunked = value.chunks < old.doc.childCount && state.doc.childCount !== old.doc.childCount;
        if (tr.docChanged && (rechunked || !sameFields(old.doc, state.doc))) return drawnUpTo(state.doc, built);
        const mapped = tr.docChanged ? { set: value.set.map(tr.mapping, state.doc), chunks: value.chunks } : value;
        if (built <= mapped.chunks || mapped.chunks >= state.doc.childCount) return mapped;
        return { set: mapped.set.add(state.doc, documentDecorations(state.doc, mapped.chunks, built)), chunks: built };
      },
    },
    props: { decorations: (state) => documentKey.getState(state)!.set },
  });
}

export interface DecorationInputs {
  find(): readonly FindHit[];
  cowriters?(): readonly CoWriterCursor[] | undefined;
  readingBlock?(): string | null | undefined;
}

/** Co-writers' selections and carets; the caret never moves the writer's own selection. */
function cowriterDecorations(state: EditorState, cursors: readonly CoWriterCursor[], out: Decoration[]): void {
  if (cursors.length === 0) return;
  const wanted = new Set(cursors.map((c) => c.blockId));
  const spans = new Map<string, { pos: number; size: number }>();
  forEachBlock(state.doc, (node, pos) => {
    const id = node.attrs.id as string;
    if (wanted.has(id) && !spans.has(id)) spans.set(id, { pos: pos + 1, size: node.content.size });
  });
  for (const c of cursors) {
    const span = spans.get(c.blockId);
    if (!span) continue;
    const clamp = (n: number) => span.pos + Math.max(0, Math.min(span.size, Number.isFinite(n) ? n : 0));
    const offset = c.offset ?? 0;
    const caret = clamp(c.end ?? offset);
    if (c.end !== undefined && c.end !== offset) {
      const from = Math.min(clamp(offset), clamp(c.end));
      const to = Math.max(clamp(offset), clamp(c.end));
      out.push(Decoration.inline(from, to, { class: "cowriter-sel", style: `background: ${c.color}33` }));
    }
    const widget = () => {
      const el = document.createElement("span");
      el.className = "cowriter-caret";
      el.contentEditable = "false";
      el.style.setProperty("--who", c.color);
      const name = document.createElement("span");
      name.className = "cowriter-name";
      // names come from other devices: text only, never markup
      name.textContent = c.name;
      el.appendChild(name);
      el.dataset.who = c.id;
      return el;
    };
    out.push(Decoration.widget(caret, widget, { side: 1, key: `caret${c.id}${c.color}${c.name}`, ignoreSelection: true }));
  }
}

export function buildDecorations(state: EditorState, inputs: DecorationInputs): DecorationSet {
  const decos: Decoration[] = [];
  const cur = currentBlock(state);
  if (cur) {
    const empty = cur.node.content.size === 0;
    const attrs: Record<string, string> = { class: "block-active" };
    if (empty) attrs["data-placeholder"] = elementLabel(cur.node.attrs.type as BlockType);
    decos.push(Decoration.node(cur.pos, cur.pos + cur.node.nodeSize, attrs));
    const offer = completionOffer(state);
    if (offer !== null) {
      const text = `Enter: ${offer}`;
      decos.push(Decoration.widget(cur.pos + 1 + cur.node.content.size, () => textWidget("ghost", text), { side: 2, key: `ghost${text}`, ignoreSelection: true }));
    }
  }
  const reading = inputs.readingBlock?.();
  if (reading) {
    forEachBlock(state.doc, (node, pos) => {
      if (node.attrs.id === reading) decos.push(Decoration.node(pos, pos + node.nodeSize, { class: "block-reading" }));
    });
  }
  cowriterDecorations(state, inputs.cowriters?.() ?? [], decos);
  const { from, to } = state.selection;
  for (const hit of inputs.find()) {
    const current = hit.from === from && hit.to === to;
    decos.push(Decoration.inline(hit.from, hit.to, { class: current ? "find-hit find-current" : "find-hit" }));
  }
  return DecorationSet.create(state.doc, decos);
}

/** The current block, the completion ghost and find matches, drawn anew for every state. */
export function decorationsPlugin(inputs: DecorationInputs): Plugin {
  return new Plugin({
    props: { decorations: (state) => buildDecorations(state, inputs) },
    view: (view) => {
      const drawn = () => (inputs.cowriters?.()?.length ?? 0) > 0;
      glideCarets(view.dom, drawn());
      return { update: (v) => glideCarets(v.dom, drawn()) };
    },
  });
}
