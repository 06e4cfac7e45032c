// A block's text with one style mask per character, for cutting and joining styled text.
import { rangesFromMasks, styleMask, type Block, type TextStyle } from "../model";

export interface StyledText {
  text: string;
  masks: Uint8Array;
}

export function styledOf(block: Pick<Block, "text" | "styles">): StyledText {
  return { text: block.text, masks: styleMask(block.text.length, block.styles) };
}

export function plain(text: string): StyledText {
  return { text, masks: new Uint8Array(text.length) };
}

export function sliceStyled(s: StyledText, start: number, end = s.text.length): StyledText {
  return { text: s.text.slice(start, end), masks: s.masks.slice(start, end) };
}

export function joinStyled(...parts: StyledText[]): StyledText {
  const masks = new Uint8Array(parts.reduce((n, p) => n + p.masks.length, 0));
  let at = 0;
  for (const p of parts) {
    masks.set(p.masks, at);
    at += p.masks.length;
  }
  return { text: parts.map((p) => p.text).join(""), masks };
}

/** The text and styles fields of a block holding this text (styles absent when none). */
export function styledFields(s: StyledText): { text: string; styles: TextStyle[] | undefined } {
  const styles = rangesFromMasks(s.masks);
  return { text: s.text, styles: styles.length > 0 ? styles : undefined };
}

/** The text wrapped in parentheses, after dropping one leading "(" and one trailing ")". */
export function wrapParenthetical(s: StyledText): StyledText {
  let inner = s;
  if (inner.text.startsWith("(")) inner = sliceStyled(inner, 1);
  if (inner.text.endsWith(")")) inner = sliceStyled(inner, 0, inner.text.length - 1);
  return joinStyled(plain("("), inner, plain(")"));
}

export function isWrapped(text: string): boolean {
  return text.length >= 2 && text.startsWith("(") && text.endsWith(")");
}
