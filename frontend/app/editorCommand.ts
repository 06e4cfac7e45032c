// The commands the menus and the application send to the editor, and the caret it reports.
import type { BlockType } from "../model";

/** The inline styles the editor knows. */
export type MarkName = "strong" | "em" | "underline";

export type EditorCommand =
  | { cmd: "type"; type: BlockType }
  | { cmd: "cycle"; back?: boolean }
  | { cmd: "dual" }
  | { cmd: "style"; mark: MarkName }
  | { cmd: "case"; to: "upper" | "lower" | "title" }
  | { cmd: "insert"; type: BlockType }
  | { cmd: "note" }
  | { cmd: "find"; replace?: boolean }
  | { cmd: "find-selection" }
  | { cmd: "find-next"; back?: boolean };

export const editorCommandEvent = "quillary:editor";
export const noticeEvent = "quillary:notice";

export function sendEditorCommand(command: EditorCommand): void {
  window.dispatchEvent(new CustomEvent<EditorCommand>(editorCommandEvent, { detail: command }));
}

/** Shows a notice through the application. */
export function sendNotice(message: string): void {
  window.dispatchEvent(new CustomEvent<string>(noticeEvent, { detail: message }));
}

/** Where the caret is: the block, the selection's start within it, and its end when not empty. */
export interface CaretPosition {
  blockId: string;
  offset: number;
  end?: number;
}
