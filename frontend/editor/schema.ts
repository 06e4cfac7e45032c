// The editor's document schema: a flat list of typed script elements holding styled text.
import { Schema, type Mark, type MarkSpec, type NodeSpec } from "prosemirror-model";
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
    const text = node.textContent;
    // the rows a block out of view is taken to fill until it is drawn (styles/script-page.css)
    const size = `--chars: ${text.length}; --breaks: ${text.split("\n").length - 1}`;
    return ["p", { class: `block block-${type}`, "data-block": node.attrs.id, "data-type": type, style: size }, 0];
  },
  parseDOM: [
    {
      tag: "p",
      preserveWhitespace: "full",
      getAttrs: (dom) => ({ id: null, type: pastedType((dom as HTMLElement).getAttribute("data-type")), meta: null }),
    },
  ],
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
    doc: { content: "element+" },
    element,
    text: {},
  },
  marks: { strong, em, underline },
});

export type { MarkName };
