// The editor's document schema: typed script elements holding styled text, in chunks of a few dozen
// (editor/chunks.ts) that the script never sees.
import { Schema, type Mark, type MarkSpec, type Node as PMNode, type NodeSpec } from "prosemirror-model";
import { blockTypes, type BlockType } from "../model";
import type { MarkName } from "../app/editorCommand";

const knownTypes = new Set<string>(blockTypes);

/** The block type a pasted paragraph claims, or `action` when it names none we know. */
export function pastedType(value: string | null): BlockType {
  return value !== null && knownTypes.has(value) ? (value as BlockType) : "action";
}

const element: NodeSpec = {
  content: "text*",
  marks: "_",
  defining: true,
  whitespace: "pre",
  attrs: { id: { default: null }, type: { default: "action" }, meta: { default: null } },
  toDOM(node) {
    const type = node.attrs.type as string;
    const attrs: Record<string, string> = { class: `block block-${type}`, "data-block": node.attrs.id, "data-type": type };
    // a heading's scene number, drawn in the margin beside it as the printed page has it
    const number = (node.attrs.meta as { sceneNumber?: unknown } | null)?.sceneNumber;
    if (type === "scene_heading" && typeof number === "string" && number !== "") attrs["data-scene-number"] = number;
    return ["p", attrs, 0];
  },
  parseDOM: [
    {
      tag: "p",
      preserveWhitespace: "full",
      getAttrs: (dom) => ({ id: null, type: pastedType((dom as HTMLElement).getAttribute("data-type")), meta: null }),
    },
  ],
};

// The rows a chunk out of view is taken to fill until it is drawn (styles/script-page.css): each
// block's lines at a middling width, and a blank line before it.
export function chunkRows(chunk: PMNode): number {
  let rows = 0;
  chunk.forEach((block) => {
    const text = block.textContent;
    let lines = 1;
    for (const line of text.split("\n")) lines += Math.max(1, Math.ceil(line.length / 48));
    rows += lines;
  });
  return rows;
}

const chunk: NodeSpec = {
  content: "element+",
  toDOM: (node) => ["div", { class: "chunk", style: `--rows: ${chunkRows(node)}` }, 0],
};

const strong: MarkSpec = {
  toDOM: () => ["strong", 0],
  parseDOM: [
    { tag: "strong" },
    // Some editors wrap whole documents in <b style="font-weight: normal">.
    { tag: "b", getAttrs: (dom) => ((dom as HTMLElement).style.fontWeight !== "normal" && null) },
    { style: "font-weight=400", clearMark: (m: Mark) => m.type.name === "strong" },
    { style: "font-weight", getAttrs: (value) => /^(bold(er)?|[5-9]\d{2,})$/.test(value as string) && null },
  ],
};

const em: MarkSpec = {
  toDOM: () => ["em", 0],
  parseDOM: [
    { tag: "i" },
    { tag: "em" },
    { style: "font-style=normal", clearMark: (m: Mark) => m.type.name === "em" },
    { style: "font-style=italic" },
  ],
};

const underline: MarkSpec = {
  toDOM: () => ["u", 0],
  parseDOM: [
    { tag: "u" },
    { style: "text-decoration", getAttrs: (value) => /\bunderline\b/.test(value as string) && null },
    { style: "text-decoration-line", getAttrs: (value) => /\bunderline\b/.test(value as string) && null },
  ],
};

export const scriptSchema = new Schema({
  nodes: {
    doc: { content: "chunk+" },
    chunk,
    element,
    text: {},
  },
  marks: { strong, em, underline },
});

export type { MarkName };
