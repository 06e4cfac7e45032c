// Starting scripts for a new project, one builder per template.
import { makeBlock, makeDocument, type Block, type FormatId, type ScriptDocument } from "./document";

export interface ScriptTemplate {
  id: string;
  name: string;
  hint: string;
  format: FormatId;
  /** A fresh document with fresh ids on every call. */
  build: () => ScriptDocument;
}

const heading = (text = ""): Block => makeBlock("scene_heading", text);

/** An act of the television templates: its header, synopsis, an empty scene and its close. */
function act(name: string, synopsis?: string): Block[] {
  return [
    makeBlock("act_break", name),
    ...(synopsis === undefined ? [] : [makeBlock("synopsis", synopsis)]),
    heading(),
    makeBlock("act_end", `END OF ${name}`),
  ];
}

function template(id: string, name: string, hint: string, format: FormatId, blocks: () => Block[]): ScriptTemplate {
  return { id, name, hint, format, build: () => makeDocument(format, blocks()) };
}

export const scriptTemplates: readonly ScriptTemplate[] = [
  template("feature-three-act", "Feature, three acts", "Setup, confrontation and resolution, with the turning points marked", "feature", () => [
    makeBlock("transition", "FADE IN:"),
    makeBlock("section", "Act One: the world, the want, the push"),
    makeBlock("synopsis", "Who is this, what do they want, and what happens that they can't ignore? (About the first quarter.)"),
    heading(),
    makeBlock("section", "Act Two: the long road"),
    makeBlock("synopsis", "Plans meet resistance. Around the middle something changes the stakes. It gets worse until it can't."),
    heading(),
    makeBlock("section", "Act Three: the choice"),
    makeBlock("synopsis", "The hardest choice, the final push, and the world after."),
    heading(),
    makeBlock("transition", "FADE OUT."),
  ]),
  template("tv-half-hour", "TV half-hour", "Cold open, two acts and a tag, single camera", "tv-single-cam", () => [
    makeBlock("act_break", "COLD OPEN"),
    makeBlock("synopsis", "A quick hook that sets the tone. Two or three pages."),
    heading(),
    makeBlock("act_end", "END OF COLD OPEN"),
    ...act("ACT ONE", "The A-story problem arrives; the B-story starts."),
    ...act("ACT TWO", "It all comes to a head, then settles into a new normal."),
    makeBlock("act_break", "TAG"),
    makeBlock("synopsis", "A last laugh or a turn. A page or so."),
    heading(),
    makeBlock("act_end", "END OF EPISODE"),
  ]),
  template("tv-hour", "TV hour", "Teaser and five acts, each ending on a turn", "tv-single-cam", () => [
    makeBlock("act_break", "TEASER"),
    makeBlock("synopsis", "Open on the question the episode answers."),
    heading(),
    makeBlock("act_end", "END OF TEASER"),
    ...act("ACT ONE", "The case or problem lands."),
    ...act("ACT TWO", "First attempt; it goes wrong."),
    ...act("ACT THREE", "The midpoint turn."),
    ...act("ACT FOUR", "Lowest point."),
    ...act("ACT FIVE", "Resolution, and what it costs."),
  ]),
  template("multi-cam", "Multi-camera sitcom", "Two acts with lettered scenes, sitcom layout", "tv-multi-cam", () => [
    makeBlock("act_break", "ACT ONE"),
    heading("INT. LIVING ROOM - DAY"),
    makeBlock("synopsis", "Scene A"),
    makeBlock("action", "(Cast in the scene)"),
    makeBlock("act_end", "END OF ACT ONE"),
    makeBlock("act_break", "ACT TWO"),
    heading("INT. LIVING ROOM - NIGHT"),
    makeBlock("synopsis", "Scene B"),
    makeBlock("act_end", "END OF SHOW"),
  ]),
  template("stage-play", "Stage play", "Two acts, a setting for each scene, the cast list on the first page", "stage-play", () => [
    makeBlock("centered", "CHARACTERS"),
    makeBlock("synopsis", "List the characters with a line each: NAME, age, who they are."),
    makeBlock("centered", "SETTING"),
    makeBlock("synopsis", "Where and when."),
    makeBlock("act_break", "ACT ONE"),
    heading("SCENE 1"),
    makeBlock("action", "(The stage. Light comes up on\u2026)"),
    makeBlock("act_break", "ACT TWO"),
    heading("SCENE 1"),
  ]),
  template("audio-drama", "Audio drama or podcast", "Scenes for the ear, with sound and music cues", "audio-drama", () => [
    makeBlock("transition", "MUSIC: THEME IN, THEN UNDER"),
    heading("SCENE 1. "),
    makeBlock("synopsis", "Where are we, by sound alone? The first lines should tell the listener."),
    makeBlock("action", "SFX: "),
    makeBlock("transition", "MUSIC: STING"),
  ]),
  template("short", "Short film", "One clear turn, ten pages or fewer", "short", () => [
    makeBlock("transition", "FADE IN:"),
    makeBlock("synopsis", "One character, one want, one change. Start late, leave early."),
    heading(),
    makeBlock("transition", "FADE OUT."),
  ]),
  {
    id: "spot-30",
    name: "Commercial, :30",
    hint: "Open, product, call to action, timed",
    format: "commercial",
    build: () => {
      const row = (video: string, audio: string, seconds: number) => makeBlock("av_row", video, { audio, seconds });
      const blocks = [
        row("OPEN ON: ", "", 5),
        row("", "", 15),
        row("PRODUCT SHOT. ", "", 7),
        row("END CARD: logo and call to action.", "VO: ", 3),
      ];
      return { ...makeDocument("commercial", blocks, { title: "Untitled spot" }), spot: { length: 30 } };
    },
  },
  template("novel", "Novel", "Manuscript format, chapter one ready", "novel", () => [
    makeBlock("chapter_heading", "Chapter One"),
    makeBlock("paragraph", ""),
  ]),
];

const isLetter = (ch: string): boolean => /\p{L}/u.test(ch);
const isWordChar = (ch: string): boolean => /[\p{L}\p{N}]/u.test(ch);

/**
 * All lower case, then capitals at the start of each word: "BAYOU ROAD" is "Bayou Road", and so
 * after "(", a hyphen or an opening quote. A letter after an apostrophe inside a word does not
 * start one: "DON'T" is "Don't", "JOE'S" is "Joe's"; after a lone initial it does: "O'BRIEN" is
 * "O'Brien". `before` is the text just before, for a piece cut from a longer line.
 */
export function titleCase(text: string, before = ""): string {
  const context = [...before.slice(-3)].slice(-3).map((ch) => ch.toLowerCase());
  const at = (k: number) => context[context.length - k] ?? "";
  let out = "";
  for (const original of text) {
    const ch = original.toLowerCase();
    const prev = at(1);
    const initial = isLetter(at(2)) && !isWordChar(at(3));
    const apostrophe = (prev === "'" || prev === "\u2019") && isWordChar(at(2)) && !initial;
    out += isLetter(ch) && !isWordChar(prev) && !apostrophe ? original.toUpperCase() : ch;
    context.push(ch);
    if (context.length > 3) context.shift();
  }
  return out;
}
