// Where the project was last saved; the status bar tells it.
import type { SaveState } from "../writer/StatusBar";

export { saveStatusHint, saveStatusText, type SaveState } from "../writer/StatusBar";

export const initialSaveState = (native: boolean, now: number = Date.now()): SaveState => ({
  state: "saved",
  at: now,
  where: native ? "mac" : "browser",
});
