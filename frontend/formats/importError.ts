// The error of the readers of other programs' files, and what they build at most.
import { documentLimits } from "../model";

/** A file that cannot be read as a script; the message is a sentence for the user. */
export class ImportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ImportError";
  }
}

export const tooLargeMessage = "That file is too large to be a script.";

/**
 * What a reader builds at most before it refuses a file as too large, counted before the parts
 * are built, so a small file that unpacks to a great many of them is refused quickly.
 */
export const readerLimits = {
  /** XML elements of one part. */
  xmlElements: documentLimits.blocks * 40,
  /** XML elements of a Word document, whose paragraphs are bounded apart. */
  wordElements: documentLimits.blocks * 20,
  /** Word paragraphs, blank ones included. */
  paragraphs: documentLimits.blocks * 2,
  /** Laid-out lines with text. */
  lines: documentLimits.blocks * 4,
  /** RTF groups open at once whose state is kept; deeper groups are read without their own state. */
  rtfDepth: 1_000,
} as const;

/** Pushes each item onto a list, for lists too long to spread into one call. */
export function pushAll<T>(list: T[], items: readonly T[]): void {
  for (const item of items) list.push(item);
}

/** A piece of a laid-out line, as a reader collects them. */
interface CollectedLine {
  text: string;
}

/**
 * Collects a reader's lines: a blank line right after a blank line is left out (the classifier
 * reads a run of them as one gap), and more lines with text than a script may hold refuse the file.
 */
export class LineCollector<T extends CollectedLine> {
  readonly lines: T[] = [];
  private filled = 0;
  /** True when the last line collected is blank, so another blank one would add nothing. */
  get afterBlank(): boolean {
    return this.lines.length > 0 && this.lines[this.lines.length - 1].text.trim() === "";
  }
  add(line: T): void {
    const blank = line.text.trim() === "";
    if (blank && this.afterBlank) return;
    if (!blank && ++this.filled > readerLimits.lines) throw new ImportError(tooLargeMessage);
    this.lines.push(line);
  }
}
