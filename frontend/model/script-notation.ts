// A compact way to write small scripts, for tests: "H:INT. HOUSE - DAY", "C:BOB|V.O.", "D:Hello.".
import type { Block, BlockType, FormatId, ScriptDocument } from "./document";

const codes: Record<string, BlockType> = {
  H: "scene_heading",
  A: "action",
  C: "character",
  P: "parenthetical",
  D: "dialogue",
  T: "transition",
  S: "shot",
  CE: "centered",
  L: "lyric",
  PB: "page_break",
  AB: "act_break",
  AE: "act_end",
  SE: "section",
  SY: "synopsis",
  N: "note",
  CH: "chapter_heading",
  PA: "paragraph",
  SB: "scene_break",
  AV: "av_row",
};

/**
 * Blocks with ids b1, b2, ... from specs "CODE:text". A cue may carry "|extension" and a "*" after its
 * code for a dual cue ("C*:ANN"); an AV row is "AV:video|audio".
 */
export function scriptOf(format: FormatId, ...specs: string[]): ScriptDocument {
  const blocks = specs.map((spec, i): Block => {
    const colon = spec.indexOf(":");
    let code = colon < 0 ? spec : spec.slice(0, colon);
    const text = colon < 0 ? "" : spec.slice(colon + 1);
    const dual = code.endsWith("*");
    if (dual) code = code.slice(0, -1);
    const type = codes[code];
    if (!type) throw new Error(`unknown code ${code}`);
    const block: Block = { id: `b${i + 1}`, type, text };
    if (type === "character" && text.includes("|")) {
      block.text = text.slice(0, text.indexOf("|"));
      block.extension = text.slice(text.indexOf("|") + 1);
    }
    if (dual) block.dual = true;
    if (type === "av_row") {
      const [video, audio] = text.split("|");
      block.text = video;
      if (audio !== undefined) block.audio = audio;
    }
    return block;
  });
  return { id: "doc_t", format, titlePage: {}, blocks };
}

/** `n` one-line action blocks: together they take 2n - 1 rows at the top of a page. */
export function fillers(n: number, prefix = "Filler"): string[] {
  return Array.from({ length: n }, (_, i) => `A:${prefix} ${i + 1}`);
}
