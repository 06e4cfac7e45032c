// Cue names and extensions, shared by every reader of other programs' scripts.
import { documentLimits } from "../model";

export interface SplitCue {
  name: string;
  extension?: string;
}

const continuationMarks = new Set(["CONT'D", "CONT\u2019D", "CONTD", "CONTINUING", "CONT", "CONT."]);

/** True when a cue extension is a mere continuation mark such as "CONT'D". */
export function isContinuationMark(text: string): boolean {
  return continuationMarks.has(text.trim().toUpperCase());
}

/**
 * A cue's name and extension: the name is what stands before the first "(", each non-empty
 * parenthesised group after it that is not a continuation mark is an extension, and several are
 * joined with ") (". An unclosed last group runs to the end of the text; text between groups is
 * not part of either. The joined extension is cut to the length a document may hold.
 */
export function splitCue(text: string): SplitCue {
  const open = text.indexOf("(");
  if (open <= 0) return { name: text.trim() };
  const name = text.slice(0, open).trim();
  const parts: string[] = [];
  let i = open;
  while (i < text.length) {
    if (text[i] !== "(") {
      i++;
      continue;
    }
    const close = text.indexOf(")", i + 1);
    const end = close < 0 ? text.length : close;
    const inner = text.slice(i + 1, end).trim();
    if (inner !== "" && !isContinuationMark(inner)) parts.push(inner);
    i = end + 1;
  }
  if (parts.length === 0) return { name };
  return { name, extension: parts.join(") (").slice(0, documentLimits.extension) };
}

/** The text a cue prints as: the name, and the extension in parentheses when there is one. */
export function cueText(name: string, extension: string | undefined): string {
  return extension ? `${name} (${extension})` : name;
}
