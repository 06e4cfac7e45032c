// A short screenplay to try the editor on.
import { makeBlock, makeDocument, type Block, type BlockType, type ScriptDocument } from "../model";

const lines: [BlockType, string, Partial<Block>?][] = [
  ["transition", "FADE IN:"],
  ["scene_heading", "EXT. BAYOU ROAD - NIGHT", { sceneNumber: "1" }],
  ["action", "Headlights cut through fog. A rusted pickup crawls along the levee."],
  ["scene_heading", "INT. PICKUP TRUCK - CONTINUOUS", { sceneNumber: "2" }],
  ["action", "MARCUS (40s, tired eyes) grips the wheel. Beside him, LENA (30s) studies a map by flashlight."],
  ["character", "MARCUS"],
  ["dialogue", "We should've turned back an hour ago."],
  ["character", "LENA"],
  ["parenthetical", "(not looking up)"],
  ["dialogue", "We're close. I can feel it."],
  ["character", "MARCUS"],
  ["dialogue", "You said that in Lafayette."],
  ["character", "LENA", { extension: "O.S." }],
  ["dialogue", "And I was right in Lafayette."],
  ["transition", "CUT TO:"],
  ["scene_heading", "EXT. FISHING CAMP - NIGHT", { sceneNumber: "3" }],
  ["action", "A single bulb burns over a screen door. Somebody is awake."],
];

export function demoScript(): ScriptDocument {
  const doc = makeDocument(
    "feature",
    lines.map(([type, text, extra]) => makeBlock(type, text, extra)),
    { title: "The Long Night", credit: "Written by", authors: ["Your Name"] },
  );
  // Some inline styles to see them move with the text.
  doc.blocks[2] = { ...doc.blocks[2], styles: [{ start: 0, end: 10, bold: true }] };
  return doc;
}
