// Completion of character cues and scene locations from the rest of the script.
import type { Node as PMNode } from "prosemirror-model";
import type { EditorState } from "prosemirror-state";
import { headingLocation } from "../production/sceneSummary";
import { forEachBlock } from "./chunks";
import { currentBlock } from "./selection";

export interface CompletionLists {
  characters: string[];
  locations: string[];
}

const listsOf = new WeakMap<PMNode, CompletionLists>();

/** The sorted distinct cue names and heading locations of an editor document, in upper case. */
export function completionLists(doc: PMNode): CompletionLists {
  const cached = listsOf.get(doc);
  if (cached) return cached;
  const characters = new Set<string>();
  const locations = new Set<string>();
  forEachBlock(doc, (node) => {
    const type = node.attrs.type;
    if (type === "character") characters.add(node.textContent.toUpperCase());
    else if (type === "scene_heading") {
      const upper = node.textContent.toUpperCase();
      const cut = upper.indexOf(" - ");
      const entry = cut >= 0 ? upper.slice(0, cut) : upper;
      if (headingLocation(entry) !== null) locations.add(entry);
    }
  });
  const lists = { characters: [...characters].sort(), locations: [...locations].sort() };
  listsOf.set(doc, lists);
  return lists;
}

/** The completion offered in the current block, or null. */
export function completionOffer(state: EditorState): string | null {
  const cur = currentBlock(state);
  if (!cur) return null;
  const type = cur.node.attrs.type;
  if (type !== "character" && type !== "scene_heading") return null;
  const text = cur.node.textContent;
  if (text === "") return null;
  const lists = completionLists(state.doc);
  const upper = text.toUpperCase();
  const list = type === "character" ? lists.characters : lists.locations;
  return list.find((entry) => entry !== upper && entry.startsWith(upper)) ?? null;
}
