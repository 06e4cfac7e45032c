// Where the project was last saved, and how the status line tells it.
import { relativeTime } from "../writer/relativeTime";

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

export function saveStatusText(save: SaveState, now: number): string {
  if (save.state === "saving") return "Saving…";
  if (save.state === "error") return "Not saved yet. Your work is still here.";
  return `Saved ${relativeTime(save.at, now)}`;
}

export function saveStatusHint(save: SaveState): string {
  return save.where === "mac" ? "Saved to your Mac, with earlier versions kept" : "Saved in this browser";
}
