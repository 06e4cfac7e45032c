// What the page draws besides the text: the current block and its placeholder, dual speeches,
// cue extensions, the completion ghost and find matches. Every text is set as text, never as markup.
import type { Node as PMNode } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import type { BlockType } from "../model";
import { completionOffer } from "./completion";
import { elementLabel } from "./elementLabels";
import type { FindHit } from "./findState";
import { currentBlock } from "./selection";

function textWidget(className: string, text: string): HTMLElement {
  const span = document.createElement("span");
  span.className = className;
  span.contentEditable = "false";
  span.textContent = text;
  return span;
}

/** Decorations that depend on the blocks' types and fields alone. */
function documentDecorations(doc: PMNode): DecorationSet {
  const out: Decoration[] = [];
  let inDual = false;
  doc.forEach((node, pos) => {
    const type = node.attrs.type as BlockType;
    const meta = node.attrs.meta as { dual?: boolean; extension?: string } | null;
    if (type === "character") inDual = meta?.dual === true;
    else if (type !== "dialogue" && type !== "parenthetical") inDual = false;
    if (inDual) out.push(Decoration.node(pos, pos + node.nodeSize, { class: "in-dual" }));
    if (type === "character" && meta?.extension) {
      const text = ` (${meta.extension})`;
      out.push(Decoration.widget(pos + 1 + node.content.size, () => textWidget("extension", text), { side: 1, key: `ext${text}`, ignoreSelection: true }));
    }
  });
  return DecorationSet.create(doc, out);
}

/** Whether every block kept its type and fields (typing inside blocks), so that the set can be mapped. */
function sameFields(a: PMNode, b: PMNode): boolean {
  if (a.childCount !== b.childCount) return false;
  for (let i = 0; i < a.childCount; i++) if (a.child(i).attrs !== b.child(i).attrs) return false;
  return true;
}

const documentKey = new PluginKey<DecorationSet>("documentDecorations");

/** Dual speeches and cue extensions, rebuilt only when blocks change their type or fields. */
export function documentDecorationsPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: documentKey,
    state: {
      init: (_config, state) => documentDecorations(state.doc),
      apply: (tr, set, old, state) => {
        if (!tr.docChanged) return set;
        return sameFields(old.doc, state.doc) ? set.map(tr.mapping, state.doc) : documentDecorations(state.doc);
      },
    },
    props: { decorations: (state) => documentKey.getState(state) },
  });
}

export interface DecorationInputs {
  find(): readonly FindHit[];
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
  const { from, to } = state.selection;
  for (const hit of inputs.find()) {
    const current = hit.from === from && hit.to === to;
    decos.push(Decoration.inline(hit.from, hit.to, { class: current ? "find-hit find-current" : "find-hit" }));
  }
  return DecorationSet.create(state.doc, decos);
}

/** The current block, the completion ghost and find matches, drawn anew for every state. */
export function decorationsPlugin(inputs: DecorationInputs): Plugin {
  return new Plugin({ props: { decorations: (state) => buildDecorations(state, inputs) } });
}
