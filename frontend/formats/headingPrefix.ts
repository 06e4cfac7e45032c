// The scene heading prefixes every reader of other programs' scripts knows.

/** "INT.", "EXT", "INT./EXT", "EXT/INT", "I/E", "EST" and the like, followed by a dot or white space. */
export const headingPrefixSource = String.raw`(?:INT\.?\/EXT|EXT\.?\/INT|I\/E|INT|EXT|EST)[.\s]`;

/** A text that opens with a scene heading prefix, in any case. */
export const sceneHeadingPrefix = new RegExp(`^${headingPrefixSource}`, "i");
