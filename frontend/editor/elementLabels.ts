// Names of the element types as the element bar and the hint line show them.
import type { BlockType } from "../model";
import { onMac as onMacPlatform } from "../model/platformWords";

export const editorElementLabels: Partial<Record<BlockType, string>> = {
  scene_heading: "Scene Heading",
  action: "Action",
  character: "Character",
  parenthetical: "Parenthetical",
  dialogue: "Dialogue",
  transition: "Transition",
  shot: "Shot",
  act_break: "Act Break",
  act_end: "End of Act",
  chapter_heading: "Chapter",
  paragraph: "Paragraph",
  scene_break: "Scene Break",
  centered: "Centered",
  section: "Section",
  synopsis: "Synopsis",
  note: "Hidden Note",
  lyric: "Lyric",
  page_break: "Page Break",
};

export function elementLabel(type: BlockType): string {
  return editorElementLabels[type] ?? type;
}

/** Whether the page runs on a Mac, where the command key is shown as ⌘. */
export function onMac(): boolean {
  return onMacPlatform();
}

/** A shortcut hint: the Mac's glyphs there, Ctrl and Shift written out elsewhere. */
export function keyHint(key: string, shift = false): string {
  if (onMac()) return `${shift ? "⇧" : ""}⌘${key}`;
  return `${shift ? "Shift+" : ""}Ctrl+${key}`;
}
