// The error of the readers of other programs' files.

/** A file that cannot be read as a script; the message is a sentence for the user. */
export class ImportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ImportError";
  }
}
