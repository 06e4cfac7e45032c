// Where the project was last saved; the status bar tells it.

/** Where the project was last saved. */
export interface SaveState {
  state: "saved" | "saving" | "error";
  at: number;
  where: "mac" | "browser";
}

export const initialSaveState = (native: boolean, now: number = Date.now()): SaveState => ({
  state: "saved",
  at: now,
  where: native ? "mac" : "browser",
});
