// The script's typeface, loaded at start-up beside the encrypted storage so that the first page
// is drawn in it: Courier Prime in its four styles, from the app's own files (styles/script-page.css);
// the frame's faces beside them, so the first layout has its type and is not done again when they come.

/** The four faces, as CSS font shorthands. */
export const scriptFaces = [
  '400 16px "Courier Prime"',
  '700 16px "Courier Prime"',
  'italic 400 16px "Courier Prime"',
  'italic 700 16px "Courier Prime"',
] as const;

/** The frame's faces the first frame draws (styles/themes.css): the sans in its three weights, the serif. */
export const frameFaces = ["400 14px Figtree", "500 14px Figtree", "600 14px Figtree", "400 15px Literata"] as const;

/** Every face start-up waits for. */
export const startFaces = [...scriptFaces, ...frameFaces] as const;

/** How long start-up waits for them: a face that does not come is drawn when it does, or never. */
export const scriptFontsWaitMs = 2_000;

export interface FontLoading {
  /** The fonts of the page (`document.fonts`), when it has any. */
  fonts?: Pick<FontFaceSet, "load">;
  waitMs?: number;
  setTimer?: (run: () => void, ms: number) => unknown;
}

/**
 * Loads the faces start-up waits for; answers true when all came in time, false when the wait ran out or a face
 * failed. Never rejects.
 */
export function loadScriptFonts({ fonts = globalThis.document?.fonts, waitMs = scriptFontsWaitMs, setTimer = setTimeout }: FontLoading = {}): Promise<boolean> {
  if (!fonts) return Promise.resolve(false);
  const all = Promise.all(startFaces.map((face) => fonts.load(face))).then(
    (lists) => lists.every((faces) => faces.length > 0),
    () => false,
  );
  const timeout = new Promise<boolean>((done) => setTimer(() => done(false), waitMs));
  return Promise.race([all, timeout]);
}
