// What Enter does: the next element the way scripts flow, computed as a whole new document.
import type { EditorState } from "prosemirror-state";
import {
  applyEdits,
  enterElementType,
  makeBlock,
  replaceBlockText,
  type Block,
  type Edit,
  type ScriptDocument,
  type ScriptFormat,
} from "../model";
import { otherSpeaker, parseInlineDialogue, splitInlineDialogue } from "../script-logic/dialogueTools";
import { completionOffer } from "./completion";
import { blocksOfEditorDoc } from "./conversion";
import { currentBlock, type CaretTarget } from "./selection";
import { plain, sliceStyled, styledFields, styledOf, wrapParenthetical, type StyledText } from "./styledText";

export interface ComputedChange {
  doc: ScriptDocument;
  caret?: CaretTarget;
}

const proseOrAction = (format: ScriptFormat) => (format.kind === "prose" ? "paragraph" : "action");

/** The cue and dialogue of an inline "NAME: line", each keeping the styles of its own words. */
function inlineDialogueEdits(block: Block): { edits: Edit[]; dialogueId: string } | null {
  const split = splitInlineDialogue(block);
  const parsed = parseInlineDialogue(block.text);
  if (!split || !parsed) return null;
  if (!block.styles) return split;
  const whole = styledOf(block);
  const dialogueEnd = block.text.trimEnd().length;
  const cue = styledFields(sliceStyled(whole, 0, parsed.name.length));
  const line = styledFields(sliceStyled(whole, dialogueEnd - parsed.dialogue.length, dialogueEnd));
  const edits = split.edits.map((edit): Edit => {
    if (edit.kind === "update") return { ...edit, changes: { ...edit.changes, styles: cue.styles } };
    if (edit.kind === "insert") return { ...edit, block: { ...edit.block, ...(line.styles ? { styles: line.styles } : {}) } };
    return edit;
  });
  return { edits, dialogueId: split.dialogueId };
}

/** The document and caret after Enter, or null when the selection is not in the script. */
export function enterChange(state: EditorState, format: ScriptFormat, base: ScriptDocument): ComputedChange | null {
  let work = state;
  if (!currentBlock(work)) {
    if (work.selection.empty) return null;
    work = work.apply(work.tr.deleteSelection());
  }
  const cur = currentBlock(work);
  if (!cur) return null;
  const blocks = blocksOfEditorDoc(work.doc);
  const doc: ScriptDocument = { ...base, blocks };
  let block = blocks[cur.index];
  const atEnd = cur.to === block.text.length;

  const offer = atEnd && cur.from === cur.to ? completionOffer(work) : null;
  if (offer !== null) {
    block = replaceBlockText(block, offer);
    blocks[cur.index] = block;
  }
  const text = block.text;

  if (text === "" && block.type !== "action" && block.type !== "paragraph") {
    const next = applyEdits(doc, [{ kind: "update", blockId: block.id, changes: { type: proseOrAction(format) } }]);
    return { doc: next, caret: { blockId: block.id, from: 0 } };
  }

  if (block.type === "action" && atEnd) {
    const inline = inlineDialogueEdits(block);
    if (inline) {
      const after = makeBlock(proseOrAction(format));
      const next = applyEdits(doc, [...inline.edits, { kind: "insert", afterId: inline.dialogueId, block: after }]);
      return { doc: next, caret: { blockId: after.id, from: 0 } };
    }
  }

  const type = enterElementType(format, block.type);
  const whole = styledOf(block);
  const split = atEnd ? text.length : cur.from;

  if (split === 0 && text !== "") {
    // Enter at the very start pushes the whole block down, id and type included.
    const rest = styledFields(sliceStyled(whole, cur.to));
    const before = makeBlock(type);
    const at = cur.index === 0 ? null : blocks[cur.index - 1].id;
    const next = applyEdits(doc, [
      { kind: "update", blockId: block.id, changes: rest },
      { kind: "insert", afterId: at, block: before },
    ]);
    return { doc: next, caret: { blockId: block.id, from: 0 } };
  }

  let kept: StyledText = sliceStyled(whole, 0, split);
  let moved: StyledText = atEnd ? plain("") : sliceStyled(whole, cur.to);
  if (block.type === "parenthetical") {
    kept = wrapParenthetical(kept);
    if (moved.text.startsWith(")")) moved = sliceStyled(moved, 1);
  }
  let caretTo: number | undefined;
  if (type === "character" && block.type === "dialogue" && moved.text === "") {
    const name = otherSpeaker(doc, cur.index);
    if (name !== null) {
      moved = plain(name);
      caretTo = name.length;
    }
  }
  const added = makeBlock(type, moved.text, { styles: styledFields(moved).styles });
  const next = applyEdits(doc, [
    { kind: "update", blockId: block.id, changes: styledFields(kept) },
    { kind: "insert", afterId: block.id, block: added },
  ]);
  return { doc: next, caret: { blockId: added.id, from: 0, to: caretTo } };
}
