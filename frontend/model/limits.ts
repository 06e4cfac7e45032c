// What a loadable document may hold, and the one error of the document model.

export const documentLimits = {
  blocks: 50_000,
  blockText: 100_000,
  lockPages: 5_000,
  revisions: 64,
  idLength: 128,
  extension: 64,
  sceneNumber: 16,
  styleRanges: 2_000,
  depthMin: 1,
  depthMax: 6,
  secondsMax: 3_600,
  titleField: 2_000,
  authors: 20,
  authorLength: 200,
  extraEntries: 50,
  spotLengthMax: 3_600,
  spotField: 200,
  lockedAt: 64,
  pageLabel: 16,
  revisionDate: 32,
  dictionaryWords: 5_000,
  dictionaryWord: 64,
  notes: 2_000,
  noteText: 4_000,
  noteQuote: 400,
  noteAuthor: 80,
  noteAt: 40,
  noteReplies: 200,
  noteOffsetMax: 100_000,
  beats: 1_000,
  beatText: 1_000,
  beatCoordMax: 20_000,
} as const;

/** A document that breaks a rule; the message is the sentence shown to the user. */
export class DocumentError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "DocumentError";
  }
}

// Sentences of operations that would make a document the loader refuses.
export const limitMessages = {
  blocks: "A script can hold at most 50,000 blocks.",
  text: "A block can hold at most 100,000 characters.",
  styles: "A block can hold at most 2,000 text styles.",
  revisions: "A script can hold at most 64 revisions.",
  sceneNumber: "A scene number can be at most 16 characters.",
} as const;

interface SizedBlock {
  text: string;
  audio?: string;
  styles?: readonly unknown[];
}

/** Refuses a block that an operation made and loading would refuse for its size. */
export function checkBlockSize(block: SizedBlock): void {
  if (block.text.length > documentLimits.blockText) throw new DocumentError(limitMessages.text);
  if (block.audio !== undefined && block.audio.length > documentLimits.blockText) {
    throw new DocumentError(limitMessages.text);
  }
  if (block.styles !== undefined && block.styles.length > documentLimits.styleRanges) {
    throw new DocumentError(limitMessages.styles);
  }
}

/** Refuses a block list that grew past the limit. */
export function checkBlockCount(count: number, before: number): void {
  if (count > documentLimits.blocks && count > before) throw new DocumentError(limitMessages.blocks);
}
