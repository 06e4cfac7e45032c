// The script's typeface, loaded at start-up beside the encrypted storage so that the first page
// is drawn in it: Courier Prime in its four styles, from the app's own files (styles/script-page.css).

/** The four faces, as CSS font shorthands. */
export const scriptFaces = [
  '400 16px "Courier Prime"',
  '700 16px "Courier Prime"',
  'italic 400 16px "Courier Prime"',
  'italic 700 16px "Courier Prime"',
] as const;

/** How long start-up waits for them: a face that does not come is drawn when it does, or never. */
export const scriptFontsWaitMs = 2_000;

export interface FontLoading {
  /** The fonts of the page (`document.fonts`), when it has any. */
  fonts?: Pick<FontFaceSet, "load">;
  waitMs?: number;
  setTimer?: (run: () => void, ms: number) => unknown;
}

/**
 * Loads the four faces; answers true when all came in time, false when the wait ran out or a face
 * failed. Never rejects.
 */
export function loadScriptFonts({ fonts = globalThis.document?.fonts, waitMs = scriptFontsWaitMs, setTimer = setTimeout }: FontLoading = {}): Promise<boolean> {
  if (!fonts) return Promise.resolve(false);
  const all = Promise.all(scriptFaces.map((face) => fonts.load(face))).then(
    (lists) => lists.every((faces) => faces.length > 0),
    () => false,
  );
  const timeout = new Promise<boolean>((done) => setTimer(() => done(false), waitMs));
  return Promise.race([all, timeout]);
}
