// Open Screenplay Format XML, also the document inside a Fade In package.
import { documentLimits, makeBlock, makeDocument, type Block, type FormatId, type ScriptDocument, type TitlePage } from "../model";
import { splitCue } from "./cues";
import { ImportError, pushAll } from "./importError";
import { styleNameTypes } from "./layoutLines";
import { elementChildren, parseXml, textOf, type XmlNode } from "./xml";

export const osfMessages = {
  noParagraphs: "That file has no script paragraphs in it.",
} as const;

const styleAttributes = ["basestylename", "basestyle", "base", "name", "style"];
const numberLength = 12;

const named = (node: XmlNode, name: string): XmlNode[] => elementChildren(node).filter((c) => c.name.toLowerCase() === name);

/** An attribute by its name in any case. */
function attribute(node: XmlNode | undefined, name: string): string | undefined {
  if (!node) return undefined;
  for (const key of Object.keys(node.attrs)) if (key.toLowerCase() === name) return node.attrs[key];
  return undefined;
}

function styleName(style: XmlNode | undefined): string {
  for (const name of styleAttributes) {
    const value = attribute(style, name);
    if (value !== undefined) return value;
  }
  return "";
}

const paraText = (para: XmlNode): string => named(para, "text").map(textOf).join("").trimEnd();

function readTitlePage(root: XmlNode): TitlePage {
  const page = named(root, "titlepage")[0];
  if (!page) return {};
  const texts: string[] = [];
  const stack: XmlNode[] = [page];
  while (stack.length > 0) {
    const node = stack.pop() as XmlNode;
    if (node.name.toLowerCase() === "para") {
      const text = textOf(node).trim();
      if (text !== "") texts.push(text);
    } else {
      pushAll(stack, elementChildren(node).reverse());
    }
  }
  if (texts.length === 0) return {};
  const out: TitlePage = { title: texts[0] };
  const by = texts.findIndex((t, k) => k > 0 && /\bby\b/i.test(t));
  if (by > 0) {
    out.credit = texts[by];
    if (texts[by + 1] !== undefined) out.authors = [texts[by + 1]];
  }
  return out;
}

/** A document from Open Screenplay Format XML; XML errors pass on as they are. */
export function readOsf(xmlText: string, format: FormatId = "feature"): ScriptDocument {
  const root = parseXml(xmlText);
  const paragraphs = named(root, "paragraphs")[0];
  if (!paragraphs) throw new ImportError(osfMessages.noParagraphs);
  const blocks: Block[] = [];
  for (const para of named(paragraphs, "para")) {
    const text = paraText(para);
    if (text.trim() === "") continue;
    const style = named(para, "style")[0];
    const styled = styleNameTypes(styleName(style)) ?? "action";
    // Action or plain text that the file centres, as an ending usually is, prints centred.
    const align = (attribute(style, "align") ?? attribute(para, "align") ?? "").trim().toLowerCase();
    const type = styled === "action" && align === "center" ? "centered" : styled;
    if (type === "character") {
      const cue = splitCue(text);
      blocks.push(makeBlock(type, cue.name, cue.extension === undefined ? {} : { extension: cue.extension }));
    } else if (type === "scene_heading") {
      const number = (attribute(style, "number") ?? attribute(para, "number") ?? "").trim().slice(0, Math.min(numberLength, documentLimits.sceneNumber));
      blocks.push(makeBlock(type, text.trim().toUpperCase(), number === "" ? {} : { sceneNumber: number }));
    } else {
      blocks.push(makeBlock(type, text));
    }
  }
  if (blocks.length === 0) blocks.push(makeBlock("scene_heading", ""));
  return makeDocument(format, blocks, readTitlePage(root));
}
