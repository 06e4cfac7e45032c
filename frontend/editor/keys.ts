// The editor's key map, tried before the base keys, and the key-map plugin every editor key map is
// made with: keys are read by `shortcutKey`, as everywhere in the app.
import { Plugin, Selection, TextSelection, type Command } from "prosemirror-state";
import {
  cycleCommand,
  dualCommand,
  enterCommand,
  noteCommand,
  paletteCommand,
  styleCommand,
  type CommandHost,
} from "./elementCommands";
import { bindingName, shortcutName } from "../ui/shortcutKey";

/** A key-map plugin: a key event runs the binding of its shortcut name when there is one. */
export function shortcutKeymap(bindings: Readonly<Record<string, Command>>): Plugin {
  const byName = new Map<string, Command>();
  for (const [binding, command] of Object.entries(bindings)) byName.set(bindingName(binding), command);
  return new Plugin({
    props: {
      handleKeyDown(view, event) {
        const name = shortcutName(event);
        const command = name === null ? undefined : byName.get(name);
        return command !== undefined && command(view.state, view.dispatch, view);
      },
    },
  });
}

const lineBreak: Command = (state, dispatch) => {
  if (dispatch) dispatch(state.tr.insertText("\n").scrollIntoView());
  return true;
};

/** A key of the editor's that does nothing where it is pressed is still kept from the browser (Ctrl+D bookmarks the page). */
const keepKey = (command: Command): Command => (state, dispatch, view) => (command(state, dispatch, view), true);

/** Undo and redo belong to the application's whole-document history; the page keeps none. */
const leaveToApplication: Command = () => true;

/**
 * The caret to the script's start or end, extending the selection with `extend`. The browser's own
 * stops at the edge of the chunks it has not laid out (out of view, styles/script-page.css).
 */
const toEdge =
  (end: boolean, extend: boolean): Command =>
  (state, dispatch) => {
    const edge = end ? Selection.atEnd(state.doc) : Selection.atStart(state.doc);
    const selection = extend ? TextSelection.between(state.selection.$anchor, edge.$head) : edge;
    dispatch?.(state.tr.setSelection(selection).scrollIntoView());
    return true;
  };

export function editorKeymap(host: CommandHost): Plugin {
  const bindings: Record<string, Command> = {
    Tab: cycleCommand(false, host),
    "Shift-Tab": cycleCommand(true, host),
    Enter: enterCommand(host),
    "Shift-Enter": lineBreak,
    "Mod-d": keepKey(dualCommand(host)),
    "Mod-b": styleCommand("strong"),
    "Mod-i": styleCommand("em"),
    "Mod-u": styleCommand("underline"),
    "Mod-Alt-m": noteCommand(host),
    "Mod-z": leaveToApplication,
    "Shift-Mod-z": leaveToApplication,
    "Mod-y": leaveToApplication,
    "Mod-Home": toEdge(false, false),
    "Mod-End": toEdge(true, false),
    "Shift-Mod-Home": toEdge(false, true),
    "Shift-Mod-End": toEdge(true, true),
  };
  for (let n = 1; n <= 9; n++) bindings[`Mod-${n}`] = paletteCommand(n, host);
  return shortcutKeymap(bindings);
}
