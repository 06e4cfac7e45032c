// The editor's key map, tried before the base keys.
import { keymap } from "prosemirror-keymap";
import type { Command, Plugin } from "prosemirror-state";
import {
  cycleCommand,
  dualCommand,
  enterCommand,
  noteCommand,
  paletteCommand,
  styleCommand,
  type CommandHost,
} from "./elementCommands";

const lineBreak: Command = (state, dispatch) => {
  if (dispatch) dispatch(state.tr.insertText("\n").scrollIntoView());
  return true;
};

/** Undo and redo belong to the application's whole-document history; the page keeps none. */
const leaveToApplication: Command = () => true;

export function editorKeymap(host: CommandHost): Plugin {
  const bindings: Record<string, Command> = {
    Tab: cycleCommand(false, host),
    "Shift-Tab": cycleCommand(true, host),
    Enter: enterCommand(host),
    "Shift-Enter": lineBreak,
    "Mod-d": dualCommand(host),
    "Mod-b": styleCommand("strong"),
    "Mod-i": styleCommand("em"),
    "Mod-u": styleCommand("underline"),
    "Mod-Alt-m": noteCommand(host),
    "Mod-z": leaveToApplication,
    "Shift-Mod-z": leaveToApplication,
    "Mod-y": leaveToApplication,
  };
  for (let n = 1; n <= 9; n++) bindings[`Mod-${n}`] = paletteCommand(n, host);
  return keymap(bindings);
}
