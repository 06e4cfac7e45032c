// RTF files: one pass over the text, a group stack for indents, alignment, skipping and `uc`.
import type { FormatId, ScriptDocument } from "../model";
import { LineCollector, readerLimits } from "./importError";
import { classifyLines, type LayoutLine } from "./layoutLines";
import { windows1252Char } from "./plainText";

const skippedDestinations = new Set([
  "fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer", "headerl", "headerr", "footerl", "footerr",
  "listtable", "listoverridetable", "generator", "xmlnstbl", "themedata", "datastore", "latentstyles", "rsidtbl",
]);

const symbols: Record<string, string> = {
  emdash: "\u2014",
  endash: "\u2013",
  lquote: "\u2018",
  rquote: "\u2019",
  ldblquote: "\u201c",
  rdblquote: "\u201d",
};

type Align = "left" | "center" | "right";

interface GroupState {
  li: number;
  fi: number;
  align: Align;
  skip: boolean;
  uc: number;
}

const twipsPerInch = 1440;
const isLetter = (c: number): boolean => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
const isDigit = (c: number): boolean => c >= 48 && c <= 57;

/** The laid-out lines of an RTF text, one paragraph after another. */
export function rtfLines(text: string): LayoutLine[] {
  const n = text.length;
  const stack: GroupState[] = [];
  let state: GroupState = { li: 0, fi: 0, align: "left", skip: false, uc: 1 };
  let fallback = 0;
  let para = "";
  let begun = false;
  let tabIndent = 0;
  // Groups past the deepest kept are counted only, and share the state of the group they are in.
  let deeper = 0;
  const lines = new LineCollector<LayoutLine>();

  const add = (s: string) => {
    if (state.skip) return;
    para += s;
    if (!begun && s.trim() !== "") begun = true;
  };
  const addOne = (s: string) => {
    if (fallback > 0) fallback--;
    else add(s);
  };
  const endParagraph = () => {
    if (state.skip) return;
    if (para === "" && lines.afterBlank) {
      tabIndent = 0;
      return;
    }
    const indent = (state.li + tabIndent + (state.fi < 0 ? state.fi : 0)) / twipsPerInch;
    para.split("\n").forEach((piece, k) => {
      const line: LayoutLine = { text: piece, indent };
      if (state.align === "center") line.centered = true;
      if (state.align === "right") line.right = true;
      if (k === 0) line.gapBefore = true;
      lines.add(line);
    });
    para = "";
    begun = false;
    tabIndent = 0;
  };

  let i = 0;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c === 123 /* { */) {
      if (stack.length < readerLimits.rtfDepth) {
        stack.push(state);
        state = { ...state };
      } else {
        deeper++;
      }
      fallback = 0;
      i++;
    } else if (c === 125 /* } */) {
      if (deeper > 0) deeper--;
      else state = stack.pop() ?? state;
      fallback = 0;
      i++;
    } else if (c === 13 || c === 10) {
      i++;
    } else if (c !== 92 /* \ */) {
      if (fallback > 0) {
        fallback--;
        i++;
        continue;
      }
      let j = i + 1;
      while (j < n) {
        const d = text.charCodeAt(j);
        if (d === 92 || d === 123 || d === 125 || d === 13 || d === 10) break;
        j++;
      }
      add(text.slice(i, j));
      i = j;
    } else {
      const d = text.charCodeAt(i + 1);
      if (isLetter(d)) {
        let j = i + 1;
        while (j < n && isLetter(text.charCodeAt(j)) && j - i <= 32) j++;
        const word = text.slice(i + 1, j);
        let k = j;
        if (text.charCodeAt(k) === 45 /* - */ && isDigit(text.charCodeAt(k + 1))) k++;
        while (k < n && isDigit(text.charCodeAt(k)) && k - j < 12) k++;
        const param = k > j ? Number.parseInt(text.slice(j, k), 10) : undefined;
        if (text.charCodeAt(k) === 32) k++;
        i = k;
        if (word === "bin") {
          i += Math.max(0, param ?? 0);
          continue;
        }
        if (skippedDestinations.has(word)) {
          state.skip = true;
          continue;
        }
        if (state.skip) continue;
        switch (word) {
          case "par":
          case "sect":
          case "page":
          case "cell":
          case "row":
            endParagraph();
            break;
          case "line":
            add("\n");
            break;
          case "tab":
            if (begun) add(" ");
            else tabIndent += 720;
            break;
          case "pard":
            state.li = 0;
            state.fi = 0;
            state.align = "left";
            break;
          case "li":
            state.li = param ?? 0;
            break;
          case "fi":
            state.fi = param ?? 0;
            break;
          case "qc":
            state.align = "center";
            break;
          case "qr":
            state.align = "right";
            break;
          case "ql":
          case "qj":
            state.align = "left";
            break;
          case "uc":
            state.uc = Math.max(0, param ?? 1);
            break;
          case "u": {
            const code = param === undefined ? 63 : param < 0 ? param + 65536 : param;
            add(String.fromCharCode(code & 0xffff));
            fallback = state.uc;
            break;
          }
          default:
            if (symbols[word] !== undefined) add(symbols[word]);
        }
      } else if (d === 39 /* ' */) {
        const code = Number.parseInt(text.slice(i + 2, i + 4), 16);
        i += 4;
        if (fallback > 0) fallback--;
        else if (Number.isFinite(code)) add(windows1252Char(code));
      } else {
        i += 2;
        if (d === 92 || d === 123 || d === 125) addOne(text[i - 1]);
        else if (d === 126 /* ~ */) addOne(" ");
        else if (d === 10 || d === 13) endParagraph();
        else if (d === 42 /* * */) state.skip = true;
      }
    }
  }
  if (para.trim() !== "") endParagraph();
  return lines.lines;
}

/** A document from RTF text, its element types read from the layout. */
export function readRtf(text: string, format: FormatId = "feature"): ScriptDocument {
  return classifyLines(rtfLines(text), format).doc;
}
