// A small non-validating XML reader: one pass, no recursion, no entity expansion, no external DTD.
import { ImportError, readerLimits, tooLargeMessage } from "./importError";

export interface XmlNode {
  name: string;
  attrs: Record<string, string>;
  children: (string | XmlNode)[];
}

/** A text that is not well-formed enough to read; the message names the problem. */
export class XmlError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "XmlError";
  }
}

// Shared by the many elements without attributes or children, so each costs one object.
const noAttributes: Record<string, string> = Object.freeze({}) as Record<string, string>;
const noChildren: (string | XmlNode)[] = Object.freeze([]) as unknown as (string | XmlNode)[];

/** The most elements open at once, the root included; empty elements do not count. */
export const maxXmlDepth = 64;

const named: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
const entity = /&(#[xX][0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos);/g;

function decodeReference(_match: string, body: string): string {
  if (body[0] !== "#") return named[body];
  const code = body[1] === "x" || body[1] === "X" ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
  // Surrogate code points would leave a lone half in the text, so they go like other bad values.
  if (!(code >= 1 && code <= 0x10ffff) || (code >= 0xd800 && code <= 0xdfff)) return "";
  return String.fromCodePoint(code);
}

/** Text with the five named entities and character references decoded; other entities stay as written. */
export function decodeEntities(text: string): string {
  return text.includes("&") ? text.replace(entity, decodeReference) : text;
}

function isNameStart(c: number): boolean {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95 || c === 58 || c >= 0xc0;
}

function isNameChar(c: number): boolean {
  return isNameStart(c) || (c >= 48 && c <= 57) || c === 46 || c === 45 || c === 0xb7;
}

function isSpace(c: number): boolean {
  return c === 32 || c === 9 || c === 10 || c === 13;
}

/**
 * The root element of an XML text; fails with XmlError, or with ImportError when it holds more
 * elements than a script's file may.
 */
export function parseXml(text: string, maxElements: number = readerLimits.xmlElements): XmlNode {
  const n = text.length;
  let elements = 0;
  const stack: XmlNode[] = [];
  let root: XmlNode | undefined;
  let i = 0;
  const nameEnd = (from: number): number => {
    let j = from;
    if (j < n && isNameStart(text.charCodeAt(j))) {
      j++;
      while (j < n && isNameChar(text.charCodeAt(j))) j++;
    }
    return j;
  };
  const skipSpace = (from: number): number => {
    let j = from;
    while (j < n && isSpace(text.charCodeAt(j))) j++;
    return j;
  };
  const close = (marker: string, from: number, message: string): number => {
    const at = text.indexOf(marker, from);
    if (at < 0) throw new XmlError(message);
    return at + marker.length;
  };

  while (i < n) {
    const lt = text.indexOf("<", i);
    const end = lt < 0 ? n : lt;
    if (end > i && stack.length > 0) stack[stack.length - 1].children.push(decodeEntities(text.slice(i, end)));
    if (lt < 0) break;

    if (text.startsWith("<!--", lt)) {
      i = close("-->", lt + 4, "Unclosed -->");
    } else if (text.startsWith("<![CDATA[", lt)) {
      const stop = text.indexOf("]]>", lt + 9);
      if (stop < 0) throw new XmlError("Unclosed CDATA");
      if (stack.length > 0) stack[stack.length - 1].children.push(text.slice(lt + 9, stop));
      i = stop + 3;
    } else if (text.startsWith("<?", lt)) {
      i = close("?>", lt + 2, "Unclosed ?>");
    } else if (text.startsWith("<!", lt)) {
      // A declaration ends at its ">", unless a "[" opens an internal subset first.
      let j = lt + 2;
      while (j < n && text.charCodeAt(j) !== 62 /* > */ && text.charCodeAt(j) !== 91 /* [ */) j++;
      if (j >= n) throw new XmlError("Unclosed >");
      i = text.charCodeAt(j) === 91 ? close("]>", j, "Unclosed ]>") : j + 1;
    } else if (text.charCodeAt(lt + 1) === 47 /* / */) {
      const gt = text.indexOf(">", lt + 2);
      if (gt < 0) throw new XmlError("Unclosed >");
      const name = text.slice(lt + 2, gt).trim();
      const open = stack[stack.length - 1];
      if (!open || open.name !== name) throw new XmlError(`Mismatched closing tag </${name || "?"}>`);
      stack.pop();
      i = gt + 1;
    } else {
      const nameStop = nameEnd(lt + 1);
      if (nameStop === lt + 1) throw new XmlError("Bad tag");
      const name = text.slice(lt + 1, nameStop);
      const bad = (): never => {
        throw new XmlError(`Bad tag <${name}>`);
      };
      let attrs: Record<string, string> = noAttributes;
      let j = nameStop;
      let empty = false;
      for (;;) {
        const before = j;
        j = skipSpace(j);
        if (j >= n) bad();
        const c = text.charCodeAt(j);
        if (c === 62 /* > */) {
          j++;
          break;
        }
        if (c === 47 /* / */) {
          if (text.charCodeAt(j + 1) !== 62) bad();
          j += 2;
          empty = true;
          break;
        }
        if (j === before) bad(); // attributes are set apart by white space
        const attrStop = nameEnd(j);
        if (attrStop === j) bad();
        const attr = text.slice(j, attrStop);
        j = skipSpace(attrStop);
        if (text.charCodeAt(j) !== 61 /* = */) bad();
        j = skipSpace(j + 1);
        const quote = text[j];
        if (quote !== '"' && quote !== "'") bad();
        const stop = text.indexOf(quote, j + 1);
        if (stop < 0) bad();
        if (attrs === noAttributes) attrs = {};
        attrs[attr] = decodeEntities(text.slice(j + 1, stop));
        j = stop + 1;
      }
      if (++elements > maxElements) throw new ImportError(tooLargeMessage);
      const node: XmlNode = { name, attrs, children: empty ? noChildren : [] };
      const parent = stack[stack.length - 1];
      if (parent) parent.children.push(node);
      else if (!root) root = node;
      if (!empty) {
        if (stack.length >= maxXmlDepth) throw new XmlError("Too deeply nested");
        // A second top-level element is read for its well-formedness only.
        stack.push(node);
      }
      i = j;
    }
  }
  if (stack.length > 0) throw new XmlError(`Unclosed <${stack[stack.length - 1].name}>`);
  if (!root) throw new XmlError("No root element");
  return root;
}

// ---- node operations ----

/** The element children of a node, optionally only those of one name. */
export function elementChildren(node: XmlNode, name?: string): XmlNode[] {
  const out: XmlNode[] = [];
  for (const child of node.children) {
    if (typeof child !== "string" && (name === undefined || child.name === name)) out.push(child);
  }
  return out;
}

/** The first element child of a node, optionally of one name. */
export function firstElement(node: XmlNode, name?: string): XmlNode | undefined {
  for (const child of node.children) {
    if (typeof child !== "string" && (name === undefined || child.name === name)) return child;
  }
  return undefined;
}

/** All texts inside a node, nested elements' included, joined in document order. */
export function textOf(node: XmlNode): string {
  const parts: string[] = [];
  const stack: (string | XmlNode)[] = [node];
  while (stack.length > 0) {
    const item = stack.pop() as string | XmlNode;
    if (typeof item === "string") {
      parts.push(item);
      continue;
    }
    for (let k = item.children.length - 1; k >= 0; k--) stack.push(item.children[k]);
  }
  return parts.join("");
}
