// The sample script a first start opens, and the empty documents of each format.
import { getFormat, makeBlock, makeDocument, type FormatId, type ScriptDocument } from "../model";
import { makeAvRow, makeSpotDocument } from "../script-logic/spotTiming";
import { parseFountain } from "../formats/fountain";

export const sampleScript = [
  "Title: The Long Night",
  "Credit: Written by",
  "Author: Your Name",
  "Draft date: First Draft",
  "",
  "FADE IN:",
  "",
  "EXT. BAYOU ROAD - NIGHT",
  "",
  "Headlights cut through fog. A rusted pickup crawls along the levee.",
  "",
  "int pickup truck -- continuous",
  "",
  "Marcus (40s, tired eyes) grips the wheel. Beside him, LENA (30s) studies a map by flashlight. We see the needle on the gas gauge touching E.",
  "",
  "MARCUS",
  "We should've turned back an hour ago.",
  "",
  "LENA",
  "(Not looking up.)",
  "We're close. I can feel it.",
  "",
  "MARKUS",
  "You said that in Lafayette.",
  "",
  "LENA (os)",
  "And I was right in Lafayette.",
  "",
  "CUT TO:",
  "",
  "EXT. FISHING CAMP - NIGHT",
  "",
  "A single bulb burns over a screen door. Somebody is awake.",
].map((line) => line + "\n").join("");

/** The sample script, read anew each time. */
export const sampleDocument = (): ScriptDocument => parseFountain(sampleScript, "feature");

/** An empty document of a format. */
export function newDocument(format: FormatId): ScriptDocument {
  const kind = getFormat(format)?.kind;
  if (kind === "av") return makeSpotDocument({ length: 30 }, [makeAvRow("")]);
  if (kind === "prose") return makeDocument(format, [makeBlock("chapter_heading")]);
  return makeDocument(format, [makeBlock("scene_heading")]);
}
