// The smallest editing change that turns the editor's document into a given block list.
import type { Node as PMNode } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { makeBlock, type Block } from "../model";
import { blockMeta, blockToNode, nodeEqualsBlock, sameMeta, sameNodeStyles, seedCaches, styledContent, type BlockMeta } from "./conversion";
import { blocksOf, forEachBlock } from "./chunks";
import { scriptSchema } from "./schema";

function isBlankAction(node: PMNode): boolean {
  return node.attrs.type === "action" && node.content.size === 0 && node.attrs.meta === null;
}

/** Brings one node at `pos` in line with its block (same id), with positions after it free to move. */
function fixNode(tr: Transaction, pos: number, node: PMNode, block: Block): void {
  if (nodeEqualsBlock(node, block)) return;
  const meta = blockMeta(block);
  if (node.attrs.type !== block.type || !sameMeta(node.attrs.meta as BlockMeta | null, meta)) {
    tr.setNodeMarkup(pos, undefined, { ...node.attrs, type: block.type, meta });
  }
  const oldText = node.textContent;
  const newText = block.text;
  if (oldText !== newText) {
    let prefix = 0;
    const max = Math.min(oldText.length, newText.length);
    while (prefix < max && oldText.charCodeAt(prefix) === newText.charCodeAt(prefix)) prefix++;
    let suffix = 0;
    while (
      suffix < max - prefix &&
      oldText.charCodeAt(oldText.length - 1 - suffix) === newText.charCodeAt(newText.length - 1 - suffix)
    ) {
      suffix++;
    }
    const from = pos + 1 + prefix;
    const to = pos + 1 + oldText.length - suffix;
    const part = newText.slice(prefix, newText.length - suffix);
    if (part === "") tr.delete(from, to);
    else tr.replaceWith(from, to, scriptSchema.text(part));
  }
  const now = tr.doc.nodeAt(pos) as PMNode;
  if (!sameNodeStyles(now, block)) {
    tr.replaceWith(pos + 1, pos + 1 + now.content.size, styledContent(block));
  }
}

/**
 * A transaction that makes the editor show `blocks`, touching only what differs, or null when
 * nothing does. The caller marks where it comes from.
 */
export function syncEditorState(state: EditorState, blocks: readonly Block[]): Transaction | null {
  const doc = state.doc;
  const nodes = blocksOf(doc);
  const n = nodes.length;
  if (blocks.length === 0) {
    if (n === 1 && isBlankAction(nodes[0])) return null;
    blocks = [makeBlock("action")];
  }
  const m = blocks.length;
  if (n === m) {
    let same = true;
    for (let i = 0; i < n && same; i++) same = nodeEqualsBlock(nodes[i], blocks[i]);
    if (same) return null;
  }
  const min = Math.min(n, m);
  let lead = 0;
  while (lead < min && nodes[lead].attrs.id === blocks[lead].id) lead++;
  let trail = 0;
  while (trail < min - lead && nodes[n - 1 - trail].attrs.id === blocks[m - 1 - trail].id) trail++;

  // Each block's position, and the end of the last block.
  const positions: number[] = [];
  forEachBlock(doc, (_node, pos) => positions.push(pos));
  positions.push(positions[n - 1] + nodes[n - 1].nodeSize);

  const tr = state.tr;
  // Last to first, so that every position taken from the old document stays valid.
  for (let k = 0; k < trail; k++) {
    fixNode(tr, positions[n - 1 - k], nodes[n - 1 - k], blocks[m - 1 - k]);
  }
  if (n - lead - trail > 0 || m - lead - trail > 0) {
    const from = positions[lead];
    // the last block removed ends where the first one kept starts, across a chunk's edge or not
    const to = n - trail > lead ? positions[n - trail - 1] + nodes[n - trail - 1].nodeSize : from;
    const fresh = blocks.slice(lead, m - trail).map(blockToNode);
    // a removal takes whole chunks it empties with it
    if (fresh.length === 0) tr.deleteRange(from, to);
    else tr.replaceWith(from, to, fresh);
  }
  for (let i = lead - 1; i >= 0; i--) fixNode(tr, positions[i], nodes[i], blocks[i]);
  return tr.docChanged ? tr.setMeta(syncedKey, blocks) : null;
}

const syncedKey = new PluginKey("syncedBlocks");

/**
 * After a minimal update, pairs every node changed in place with the block it now shows, so that
 * reading the document back gives the very blocks it was synced to.
 */
export function cacheSeedPlugin(): Plugin {
  return new Plugin({
    key: syncedKey,
    state: {
      init: () => null,
      apply(tr, _value, _old, state) {
        const blocks = tr.getMeta(syncedKey) as readonly Block[] | undefined;
        if (blocks) seedCaches(state.doc, blocks);
        return null;
      },
    },
  });
}
