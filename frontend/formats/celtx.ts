// Celtx script pages: a linear scan for paragraphs whose class names their element.
import { makeBlock, makeDocument, type Block, type BlockType, type FormatId, type ScriptDocument } from "../model";
import { splitCue } from "./cues";
import { ImportError } from "./importError";
import { decodeEntities } from "./xml";

export const celtxMessages = {
  noScreenplay: "That Celtx project has no screenplay in it.",
} as const;

const classTypes: Record<string, BlockType> = {
  sceneheading: "scene_heading",
  action: "action",
  character: "character",
  dialog: "dialogue",
  parenthetical: "parenthetical",
  transition: "transition",
  shot: "shot",
  // A paragraph without a class, such as a superimposed title line.
  "": "action",
};

/** The classes by which a text is taken for a Celtx page. */
const telling = new Set(["sceneheading", "action", "character"]);

const isNameChar = (c: number): boolean =>
  (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || (c >= 48 && c <= 57) || c === 45 || c === 95 || c === 58;
const classAttribute = /(?:^|\s)class\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>/]+))/i;

/** The next `<` and `>` at or after a position, each found once, so a scan stays linear. */
class Marks {
  private lt = -1;
  private gt = -1;
  constructor(private readonly text: string) {}
  nextLt(from: number): number {
    if (this.lt !== Number.MAX_SAFE_INTEGER && this.lt < from) {
      const at = this.text.indexOf("<", from);
      this.lt = at < 0 ? Number.MAX_SAFE_INTEGER : at;
    }
    return this.lt;
  }
  nextGt(from: number): number {
    if (this.gt !== Number.MAX_SAFE_INTEGER && this.gt < from) {
      const at = this.text.indexOf(">", from);
      this.gt = at < 0 ? Number.MAX_SAFE_INTEGER : at;
    }
    return this.gt;
  }
}

interface StartTag {
  /** The class in lower case, when it is letters only; "" when the tag has none. */
  cls?: string;
  /** Just past the tag. */
  end: number;
}

/** The next `<p …>` start tag at or after a position. */
function nextParagraphTag(html: string, marks: Marks, from: number): StartTag | undefined {
  let i = from;
  for (;;) {
    const lt = marks.nextLt(i);
    if (lt >= html.length) return undefined;
    i = lt + 1;
    const c = html.charCodeAt(lt + 1);
    if ((c !== 112 && c !== 80) /* p P */ || isNameChar(html.charCodeAt(lt + 2))) continue;
    const gt = marks.nextGt(lt + 2);
    if (gt >= html.length) return undefined;
    // A tag holds no "<": the tag text ends at whichever comes first.
    const stop = marks.nextLt(lt + 1);
    if (stop < gt) continue;
    const m = classAttribute.exec(html.slice(lt + 2, gt));
    if (!m) return { cls: "", end: gt + 1 };
    const value = (m[1] ?? m[2] ?? m[3]).trim().toLowerCase();
    return /^[a-z]*$/.test(value) ? { cls: value, end: gt + 1 } : { end: gt + 1 };
  }
}

/** Where the next `</p>` starts at or after a position, or -1. */
function nextEndTag(html: string, marks: Marks, from: number): number {
  let i = from;
  for (;;) {
    const lt = marks.nextLt(i);
    if (lt >= html.length) return -1;
    i = lt + 1;
    const c = html.charCodeAt(lt + 2);
    if (html.charCodeAt(lt + 1) === 47 && (c === 112 || c === 80) && !isNameChar(html.charCodeAt(lt + 3))) return lt;
  }
}

/** True when a text holds a paragraph whose class marks a Celtx page. */
export function hasCeltxParagraph(html: string): boolean {
  const marks = new Marks(html);
  for (let tag = nextParagraphTag(html, marks, 0); tag; tag = nextParagraphTag(html, marks, tag.end)) {
    if (tag.cls !== undefined && telling.has(tag.cls)) return true;
  }
  return false;
}

/** A paragraph's inner text: `br` as a line feed, other tags dropped, entities decoded, white space collapsed. */
function innerText(inner: string): string {
  let out = "";
  let i = 0;
  const marks = new Marks(inner);
  while (i < inner.length) {
    const lt = marks.nextLt(i);
    if (lt >= inner.length) {
      out += inner.slice(i);
      break;
    }
    out += inner.slice(i, lt);
    const gt = marks.nextGt(lt + 1);
    if (gt >= inner.length) break;
    if (/^<br\b/i.test(inner.slice(lt, lt + 4)) || /^<br$/i.test(inner.slice(lt, gt))) out += "\n";
    i = gt + 1;
  }
  return decodeEntities(out).replace(/\s+/g, " ").trim();
}

/** A document from a Celtx script page. */
export function readCeltx(html: string, format: FormatId = "feature"): ScriptDocument {
  const marks = new Marks(html);
  const blocks: Block[] = [];
  // Whether a paragraph of a named class held text: classless text alone is no screenplay.
  let named = false;
  let tag = nextParagraphTag(html, marks, 0);
  while (tag) {
    const close = nextEndTag(html, marks, tag.end);
    if (close < 0) break;
    const type = tag.cls === undefined ? undefined : classTypes[tag.cls];
    if (type !== undefined) {
      const text = innerText(html.slice(tag.end, close));
      if (text !== "") {
        if (tag.cls !== "") named = true;
        if (type === "character") {
          const cue = splitCue(text);
          blocks.push(makeBlock(type, cue.name, cue.extension === undefined ? {} : { extension: cue.extension }));
        } else {
          blocks.push(makeBlock(type, type === "scene_heading" ? text.toUpperCase() : text));
        }
      }
    }
    tag = nextParagraphTag(html, marks, close + 2);
  }
  if (!named) throw new ImportError(celtxMessages.noScreenplay);
  return makeDocument(format, blocks);
}
