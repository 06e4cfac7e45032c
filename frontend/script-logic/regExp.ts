// Literal text inside a regular expression.

/** The text with every character that a pattern reads specially escaped. */
export const escapeRegExp = (text: string): string => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
