// Giving a block a type, with parentheses for parentheticals, and the Tab cycle with its memory.
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import { AttrStep, ReplaceAroundStep } from "prosemirror-transform";
import { nextElementType, previousElementType, type BlockType, type ScriptFormat } from "../model";
import { scriptSchema } from "./schema";
import { currentBlock } from "./selection";
import { isWrapped } from "./styledText";
import { isTypeChange, markTypeChange } from "./transactionMeta";

/** The memory of one Tab run: the block, the type it was given and the types it had before. */
export interface TabChain {
  blockId: string;
  type: BlockType;
  before: BlockType[];
}

export const tabChainKey = new PluginKey<TabChain | null>("tabChain");

function attributesOnly(tr: Transaction): boolean {
  return tr.steps.every((s) => s instanceof AttrStep || (s instanceof ReplaceAroundStep && (s as unknown as { structure: boolean }).structure));
}

export function tabChainPlugin(): Plugin<TabChain | null> {
  return new Plugin<TabChain | null>({
    key: tabChainKey,
    state: {
      init: () => null,
      apply(tr, chain, _old, state) {
        const set = tr.getMeta(tabChainKey) as TabChain | null | undefined;
        if (set !== undefined) return set;
        if (!chain) return null;
        if (tr.docChanged && !isTypeChange(tr) && !attributesOnly(tr)) return null;
        const cur = currentBlock(state);
        if (!cur || cur.node.attrs.id !== chain.blockId || cur.node.attrs.type !== chain.type) return null;
        return chain;
      },
    },
  });
}

/** The chain running for the block that holds the selection, if any. */
export function runningChain(state: EditorState): TabChain | null {
  const chain = tabChainKey.getState(state) ?? null;
  const cur = currentBlock(state);
  return chain && cur && cur.node.attrs.id === chain.blockId ? chain : null;
}

/** The transaction that gives the current block a type, or null when nothing changes. */
export function setBlockType(state: EditorState, type: BlockType): Transaction | null {
  const cur = currentBlock(state);
  if (!cur || cur.node.attrs.type === type) return null;
  const tr = state.tr.setNodeMarkup(cur.pos, undefined, { ...cur.node.attrs, type });
  const text = cur.node.textContent;
  const start = cur.pos + 1;
  const end = start + text.length;
  if (type === "parenthetical" && !isWrapped(text)) {
    const dropEnd = text.endsWith(")") ? 1 : 0;
    const dropStart = text.startsWith("(") && text.length > dropEnd ? 1 : 0;
    if (dropEnd) tr.delete(end - 1, end);
    tr.insert(end - dropEnd, scriptSchema.text(")"));
    if (dropStart) tr.delete(start, start + 1);
    tr.insert(start, scriptSchema.text("("));
    const length = text.length - dropStart - dropEnd + 2;
    tr.setSelection(TextSelection.create(tr.doc, start + length - 1));
  } else if (cur.node.attrs.type === "parenthetical" && isWrapped(text)) {
    tr.delete(end - 1, end).delete(start, start + 1);
    const inner = text.length - 2;
    const place = (offset: number) => start + Math.max(0, Math.min(inner, offset - 1));
    tr.setSelection(TextSelection.create(tr.doc, place(cur.from), place(cur.to)));
  }
  return markTypeChange(tr);
}

/** The type Tab (or Shift-Tab) would give the current block, with the chain it leaves. */
export function cycleStep(state: EditorState, format: ScriptFormat, back: boolean): TabChain | null {
  const cur = currentBlock(state);
  if (!cur) return null;
  const id = cur.node.attrs.id as string;
  const type = cur.node.attrs.type as BlockType;
  const chain = runningChain(state);
  if (!back) {
    const next = nextElementType(format, type, cur.node.content.size === 0, chain !== null);
    return { blockId: id, type: next, before: [...(chain?.before ?? []), type] };
  }
  if (chain && chain.before.length > 0) {
    return { blockId: id, type: chain.before[chain.before.length - 1], before: chain.before.slice(0, -1) };
  }
  return { blockId: id, type: previousElementType(format, type), before: [] };
}

export function cycleType(state: EditorState, format: ScriptFormat, back: boolean): Transaction | null {
  const step = cycleStep(state, format, back);
  if (!step) return null;
  const tr = setBlockType(state, step.type);
  return tr ? tr.setMeta(tabChainKey, step) : null;
}
