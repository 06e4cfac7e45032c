// Blocks to editor nodes and back, cached both ways so that an unchanged block keeps its node
// and that node gives back the very same block object.
import type { Node as PMNode } from "prosemirror-model";
import {
  blockFieldOrder,
  makeBlock,
  normalizeStyles,
  orderBlock,
  sameStyles,
  styleRuns,
  type Block,
  type TextStyle,
} from "../model";
import { blockCount, chunkedDoc } from "./chunks";
import { scriptSchema } from "./schema";

/** The fields of a block other than id, type, text and styles, in written-out order. */
export type BlockMeta = Partial<Omit<Block, "id" | "type" | "text" | "styles">>;

const metaFields = blockFieldOrder.filter((f) => f !== "id" && f !== "type" && f !== "text" && f !== "styles");

const nodeOfBlock = new WeakMap<Block, PMNode>();
const blockOfNode = new WeakMap<PMNode, Block>();
// each chunk's blocks, as last read
const blocksOfChunk = new WeakMap<PMNode, readonly Block[]>();

function remember(block: Block, node: PMNode): void {
  nodeOfBlock.set(block, node);
  blockOfNode.set(node, block);
}

/** The block's other fields as one record, or null when it has none. */
export function blockMeta(block: Block): BlockMeta | null {
  let meta: Record<string, unknown> | null = null;
  for (const key of metaFields) {
    const value = block[key];
    if (value !== undefined) (meta ??= {})[key] = value;
  }
  return meta as BlockMeta | null;
}

const { strong, em, underline } = scriptSchema.marks;
// The marks carry no attributes, so one instance of each serves every run.
const markOf = { strong: strong.create(), em: em.create(), underline: underline.create() };

function textNodes(text: string, styles: readonly TextStyle[] | undefined): PMNode[] {
  if (text === "") return [];
  // Most blocks carry no styles: one plain run.
  if (!styles || styles.length === 0) return [scriptSchema.text(text)];
  return styleRuns(text, styles).map((run) => {
    const marks = [];
    if (run.bold) marks.push(markOf.strong);
    if (run.italic) marks.push(markOf.em);
    if (run.underline) marks.push(markOf.underline);
    return scriptSchema.text(run.text, marks);
  });
}

/** The styled text nodes of a block's text, for replacing a node's content. */
export function styledContent(block: Block): PMNode[] {
  return textNodes(block.text, block.styles);
}

export function blockToNode(block: Block): PMNode {
  const cached = nodeOfBlock.get(block);
  if (cached) return cached;
  const node = scriptSchema.nodes.element.create(
    { id: block.id, type: block.type, meta: blockMeta(block) },
    textNodes(block.text, block.styles),
  );
  remember(block, node);
  return node;
}

/** The normal-form styles a node's marks stand for. */
export function nodeStyles(node: PMNode): TextStyle[] {
  const ranges: TextStyle[] = [];
  node.forEach((child, offset) => {
    if (child.marks.length === 0) return;
    const style: TextStyle = { start: offset, end: offset + child.nodeSize };
    for (const mark of child.marks) {
      if (mark.type.name === "strong") style.bold = true;
      else if (mark.type.name === "em") style.italic = true;
      else if (mark.type.name === "underline") style.underline = true;
    }
    if (style.bold || style.italic || style.underline) ranges.push(style);
  });
  return ranges.length === 0 ? ranges : normalizeStyles(node.textContent, ranges);
}

export function nodeToBlock(node: PMNode): Block {
  const cached = blockOfNode.get(node);
  if (cached) return cached;
  const styles = nodeStyles(node);
  const block = orderBlock({
    ...(node.attrs.meta as BlockMeta | null),
    id: node.attrs.id as string,
    type: node.attrs.type,
    text: node.textContent,
    styles: styles.length > 0 ? styles : undefined,
  });
  remember(block, node);
  return block;
}

/** Whether two meta records hold the same fields; none counts as an empty record. */
export function sameMeta(a: BlockMeta | null, b: BlockMeta | null): boolean {
  for (const key of metaFields) {
    if (a?.[key] !== b?.[key]) return false;
  }
  return true;
}

export function sameNodeStyles(node: PMNode, block: Block): boolean {
  return sameStyles(nodeStyles(node), normalizeStyles(block.text, block.styles));
}

/** Whether a node shows exactly a block: the cached pair, or the same fields. */
export function nodeEqualsBlock(node: PMNode, block: Block): boolean {
  if (blockOfNode.get(node) === block) return true;
  return (
    node.attrs.id === block.id &&
    node.attrs.type === block.type &&
    node.textContent === block.text &&
    sameMeta(node.attrs.meta as BlockMeta | null, blockMeta(block)) &&
    sameNodeStyles(node, block)
  );
}

/**
 * Pairs each node of an editor document with the block at its position when the two are equal,
 * so that nodes changed in place by a minimal update give back the blocks they were made from.
 */
export function seedCaches(doc: PMNode, blocks: readonly Block[]): void {
  if (blockCount(doc) !== blocks.length) return;
  let index = 0;
  doc.forEach((chunk) => {
    chunk.forEach((node) => {
      const block = blocks[index++];
      if (blockOfNode.get(node) !== block && nodeEqualsBlock(node, block)) {
        remember(block, node);
        blocksOfChunk.delete(chunk);
      }
    });
  });
}

/** The editor document of a block list; an empty list shows one empty action block. */
export function editorDocFromBlocks(blocks: readonly Block[]): PMNode {
  const list = blocks.length > 0 ? blocks : [makeBlock("action")];
  return chunkedDoc(list.map(blockToNode));
}

/** The blocks of an editor document; a chunk a change did not touch gives its blocks at once. */
export function blocksOfEditorDoc(doc: PMNode): Block[] {
  const out: Block[] = [];
  doc.forEach((chunk) => {
    let blocks = blocksOfChunk.get(chunk);
    if (!blocks) {
      const list: Block[] = [];
      chunk.forEach((node) => list.push(nodeToBlock(node)));
      blocksOfChunk.set(chunk, (blocks = list));
    }
    for (const block of blocks) out.push(block);
  });
  return out;
}
