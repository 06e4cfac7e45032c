// The editor's side of the menus' and the application's commands (sent as window events).
import type { Command } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { useEffect, type RefObject } from "react";
import { editorCommandEvent, type EditorCommand } from "../app/editorCommand";
import { caseCommand, cycleCommand, dualCommand, insertCommand, noteCommand, styleCommand, typeCommand, type CommandHost } from "./elementCommands";
import { revealPage } from "./editorView";

export interface EditorFindCommands {
  openFind(replace: boolean): void;
  findSelection(): void;
  stepFind(back: boolean): void;
}

export function useEditorCommands(
  viewRef: RefObject<EditorView | null>,
  host: CommandHost,
  run: (command: Command, focus: boolean) => void,
  { openFind, findSelection, stepFind }: EditorFindCommands,
): void {
  useEffect(() => {
    const onCommand = (event: Event) => {
      const command = (event as CustomEvent<EditorCommand>).detail;
      if (!command || !viewRef.current) return;
      revealPage(viewRef.current);
      switch (command.cmd) {
        case "type":
          return run(typeCommand(command.type, host), true);
        case "cycle":
          return run(cycleCommand(command.back === true, host), true);
        case "dual":
          return run(dualCommand(host), true);
        case "style":
          return run(styleCommand(command.mark), true);
        case "case":
          return run(caseCommand(command.to), true);
        case "insert":
          return run(insertCommand(command.type, host), true);
        case "note":
          return run(noteCommand(host), false);
        case "find":
          return openFind(command.replace === true);
        case "find-selection":
          return findSelection();
        case "find-next":
          return stepFind(command.back === true);
      }
    };
    window.addEventListener(editorCommandEvent, onCommand);
    return () => window.removeEventListener(editorCommandEvent, onCommand);
  }, [viewRef, host, run, openFind, findSelection, stepFind]);
}
