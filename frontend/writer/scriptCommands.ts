// The commands that change the script as a whole: undo and redo, the editor's own commands, the
// format, scene numbers, locked pages, revisions and fixing the format checks' problems.
import { clearRevisionMarks, lockPages, numberScenes, omitScene, startRevision, unlockPages, type FormatId, type ScriptDocument } from "../model";
import { sendEditorCommand, type EditorCommand } from "../app/editorCommand";
import type { MenuHandlers } from "../app/appMenus";
import type { ProjectStore } from "../app/projectStore";
import { autoFixIssues } from "../script-logic/checks";
import { localDateText } from "../production/clock";
import type { PlaceId } from "../app/places";
import type { ToastSpec } from "../ui/Toast";

/** A focused input, text area or selection list outside the script page keeps its own undo. */
export function isTypingInField(): boolean {
  const el = document.activeElement;
  if (!(el instanceof HTMLElement)) return false;
  return el.matches("input, textarea, select") && el.closest(".pm-paper") === null;
}

export interface ScriptCommandsHost {
  store: ProjectStore;
  /** The place shown now. */
  place(): PlaceId;
  setPlace(place: PlaceId): void;
  setNotice(text: string | null): void;
  setToast(toast: ToastSpec | null): void;
  /** The editor road, for changes that go through it. */
  edit(next: ScriptDocument): void;
  /** The heading id of the scene the caret is in, or null. */
  caretScene(): string | null;
}

export const omittedToast = "Scene omitted: its pages are gone and its number stays reserved. Undo brings it back.";

/** One change of the newest document as an undo step; a change the limits refuse gives its notice. */
export function changeScript(store: ProjectStore, setNotice: (text: string) => void, fn: (d: ScriptDocument) => ScriptDocument): void {
  try {
    store.commit(fn(store.get().document));
  } catch (error) {
    setNotice(error instanceof Error ? error.message : String(error));
  }
}

/** A change of the newest document on the editor road (notes moved, revision marks, counted words); a change the limits refuse gives its notice. */
export function editScript(store: ProjectStore, setNotice: (text: string) => void, edit: (next: ScriptDocument) => void, fn: (d: ScriptDocument) => ScriptDocument): void {
  const current = store.get().document;
  let next: ScriptDocument;
  try {
    next = fn(current);
  } catch (error) {
    setNotice(error instanceof Error ? error.message : String(error));
    return;
  }
  if (next !== current) edit(next);
}

export function scriptCommands(host: ScriptCommandsHost): MenuHandlers {
  const { store, setNotice, setToast } = host;
  const undo = store.undo;
  const change = (fn: (d: ScriptDocument) => ScriptDocument) => changeScript(store, setNotice, fn);
  return {
    undo: () => (isTypingInField() ? document.execCommand("undo") : undo()),
    redo: () => (isTypingInField() ? document.execCommand("redo") : store.redo()),
    editor: (command: EditorCommand) => {
      // A note is sent at once; other commands after the current event, or once the script shows.
      if (host.place() !== "script") {
        host.setPlace("script");
        setTimeout(() => sendEditorCommand(command), 60);
      } else if (command.cmd === "note") sendEditorCommand(command);
      else setTimeout(() => sendEditorCommand(command), 0);
    },
    setFormat: (format: FormatId) => change((d) => (d.format === format ? d : { ...d, format })),
    numberScenes: (keep) => change((d) => numberScenes(d, keep)),
    // scenes are numbered first, keeping the numbers there are when any heading has one
    lockPages: () => change((d) => lockPages(numberScenes(d, d.blocks.some((b) => b.type === "scene_heading" && b.sceneNumber)))),
    unlockPages: () => change(unlockPages),
    omitScene: () => {
      const heading = host.caretScene();
      if (heading === null) return;
      const before = store.get().document;
      changeScript(store, setNotice, (d) => omitScene(d, heading));
      if (store.get().document !== before) setToast({ message: omittedToast, undo });
    },
    startRevision: () => change((d) => startRevision(d, localDateText())),
    clearRevisionMarks: () => {
      const before = store.get().document;
      const after = clearRevisionMarks(before);
      if (after === before) return;
      store.commit(after);
      setToast({ message: "Revision marks cleared.", undo });
    },
    fixAll: () => {
      let result: ReturnType<typeof autoFixIssues>;
      try {
        result = autoFixIssues(store.get().document);
      } catch (error) {
        // a fix that would break the document's limits changes nothing
        setNotice(error instanceof Error ? error.message : String(error));
        return;
      }
      const { doc: fixed, fixed: list } = result;
      if (list.length === 0) return;
      host.edit(fixed);
      const n = list.length;
      setToast({ message: `Fixed ${n} formatting ${n === 1 ? "problem" : "problems"}.`, undo });
    },
  };
}
