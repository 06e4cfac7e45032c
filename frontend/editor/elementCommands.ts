// The editor's operations as commands: the ones that change a block in place dispatch their own
// transaction; those that compute a new document hand it to the host as one change.
import { toggleMark } from "prosemirror-commands";
import type { Command, EditorState } from "prosemirror-state";
import { DocumentError, applyEdits, makeBlock, type BlockType, type ScriptDocument, type ScriptFormat } from "../model";
import { toggleDualEdits } from "../script-logic/dialogueTools";
import { changeCase, type CaseChange } from "./caseChange";
import { blocksOfEditorDoc } from "./conversion";
import { enterChange, type ComputedChange } from "./enterFlow";
import { cycleType, setBlockType } from "./elementType";
import { scriptSchema, type MarkName } from "./schema";
import { currentBlock } from "./selection";

/** What the commands need from the editor that runs them. */
export interface CommandHost {
  format(): ScriptFormat;
  /** The document shown, for the fields other than the blocks. */
  doc(): ScriptDocument;
  /** Applies a document the editor computed as one change and reports it. */
  commit(change: ComputedChange): void;
  notice(message: string): void;
  comment?(range: { blockId: string; start: number; end: number }): void;
}

function computed(host: CommandHost, make: (state: EditorState) => ComputedChange | null): Command {
  return (state, dispatch) => {
    let change: ComputedChange | null;
    try {
      change = make(state);
    } catch (e) {
      if (!(e instanceof DocumentError)) throw e;
      host.notice(e.message);
      return true;
    }
    if (!change) return false;
    if (dispatch) host.commit(change);
    return true;
  };
}

function editorDocument(host: CommandHost, state: EditorState): ScriptDocument {
  return { ...host.doc(), blocks: blocksOfEditorDoc(state.doc) };
}

export const enterCommand = (host: CommandHost): Command => computed(host, (state) => enterChange(state, host.format(), host.doc()));

export function typeCommand(type: BlockType, host: CommandHost): Command {
  return (state, dispatch) => {
    const cur = currentBlock(state);
    if (!cur || !host.format().palette.includes(type)) return false;
    const tr = setBlockType(state, type);
    if (tr && dispatch) dispatch(tr);
    return true;
  };
}

export function paletteCommand(position: number, host: CommandHost): Command {
  return (state, dispatch) => {
    const type = host.format().palette[position - 1];
    if (type === undefined) return true;
    return typeCommand(type, host)(state, dispatch);
  };
}

export function cycleCommand(back: boolean, host: CommandHost): Command {
  return (state, dispatch) => {
    if (!currentBlock(state)) return true;
    const tr = cycleType(state, host.format(), back);
    if (tr && dispatch) dispatch(tr);
    return true;
  };
}

export const dualCommand = (host: CommandHost): Command =>
  computed(host, (state) => {
    const cur = currentBlock(state);
    if (!cur) return null;
    const doc = editorDocument(host, state);
    const edits = toggleDualEdits(doc, cur.index);
    if (!edits) return null;
    return { doc: applyEdits(doc, edits) };
  });

export const insertCommand = (type: BlockType, host: CommandHost): Command =>
  computed(host, (state) => {
    const doc = editorDocument(host, state);
    const cur = currentBlock(state);
    const after = cur ? doc.blocks[cur.index].id : doc.blocks[doc.blocks.length - 1].id;
    const added = makeBlock(type);
    const edits = [{ kind: "insert" as const, afterId: after, block: added }];
    let caret = added.id;
    if (type === "page_break") {
      const follow = makeBlock(host.format().kind === "prose" ? "paragraph" : "action");
      edits.push({ kind: "insert", afterId: added.id, block: follow });
      caret = follow.id;
    }
    return { doc: applyEdits(doc, edits), caret: { blockId: caret, from: 0 } };
  });

export function caseCommand(to: CaseChange): Command {
  return (state, dispatch) => {
    const tr = changeCase(state, to);
    if (tr && dispatch) dispatch(tr);
    return true;
  };
}

export function styleCommand(mark: MarkName): Command {
  return toggleMark(scriptSchema.marks[mark]);
}

export function noteCommand(host: CommandHost): Command {
  return (state) => {
    const cur = currentBlock(state);
    if (!cur || cur.from === cur.to || !host.comment) return false;
    host.comment({ blockId: cur.node.attrs.id as string, start: cur.from, end: cur.to });
    return true;
  };
}

/** Typing ")" right before the closing one of a parenthetical steps over it. */
export function overtypeParenthesis(state: EditorState, from: number, to: number, text: string): boolean {
  if (text !== ")" || from !== to) return false;
  const cur = currentBlock(state);
  if (!cur || cur.node.attrs.type !== "parenthetical") return false;
  return cur.node.textContent[cur.from] === ")";
}
