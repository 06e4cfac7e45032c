// The find bar's state and its matches over the editor's document.
import type { Node as PMNode } from "prosemirror-model";
import { findMatches, type FindOptions } from "../model";
import { forEachBlock } from "./chunks";

export interface FindBarState {
  open: boolean;
  replace: boolean;
  query: string;
  with: string;
  matchCase: boolean;
  wholeWord: boolean;
}

export const closedFind: FindBarState = { open: false, replace: false, query: "", with: "", matchCase: false, wholeWord: false };

export const maxFindHits = 2000;

export interface FindHit {
  from: number;
  to: number;
}

export interface FindHits {
  hits: FindHit[];
  /** More matches exist than are shown. */
  capped: boolean;
}

const noHits: FindHits = { hits: [], capped: false };

/** The first 2,000 matches over the texts of all blocks, as document ranges. */
export function findHits(doc: PMNode, state: FindBarState): FindHits {
  if (!state.open || state.query === "") return noHits;
  const texts: string[] = [];
  const starts: number[] = [];
  forEachBlock(doc, (node, pos) => {
    texts.push(node.textContent);
    starts.push(pos + 1);
  });
  const options: FindOptions = { matchCase: state.matchCase, wholeWord: state.wholeWord };
  const matches = findMatches(texts, state.query, options);
  const hits = matches.slice(0, maxFindHits).map((m) => ({ from: starts[m.index] + m.start, to: starts[m.index] + m.end }));
  return { hits, capped: matches.length > maxFindHits };
}

export function countLabel(state: FindBarState, found: FindHits): string {
  if (state.query === "") return "";
  const n = found.hits.length;
  if (found.capped) return `${maxFindHits}+`;
  if (n === 0) return "No matches";
  return n === 1 ? "1 match" : `${n} matches`;
}

/** The next match from a selection (the previous one with `back`), wrapping round; null without matches. */
export function stepMatch(hits: readonly FindHit[], selection: FindHit, back: boolean): FindHit | null {
  if (hits.length === 0) return null;
  const isSelection = (h: FindHit) => h.from === selection.from && h.to === selection.to;
  if (!back) return hits.find((h) => h.from >= selection.to && !isSelection(h)) ?? hits[0];
  for (let i = hits.length - 1; i >= 0; i--) {
    if (hits[i].to <= selection.from && !isSelection(hits[i])) return hits[i];
  }
  return hits[hits.length - 1];
}

export function replaceNotice(count: number): string {
  if (count === 0) return "Nothing to replace.";
  return count === 1 ? "Replaced 1 match." : `Replaced ${count} matches.`;
}
